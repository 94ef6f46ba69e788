#include "link/pipes.h"

#include <QString>

#include "link/adapter_link.h"
#include "link/hexutil.h"
#include "link/link_state.h"
#include "link/log.h"
#include "platform/forms/doevents.h"

namespace lnk {

namespace {

uint32_t kitTransfer(bool read) {
    PipeTransferRec& t = PipeTransfer();
    if (t.Buffer.size() < t.Count) t.Buffer.resize(t.Count, 0);  // never hand the kit a short buffer
    uint8_t* buf = t.Count > 0 ? t.Buffer.data() : nullptr;
    return usbkit::WDU_Transfer(Link().DeviceHandle, t.PipeNum, read ? 1 : 0, 0, buf, t.Count, &t.BytesTransferred,
                                nullptr, kTransferTimeoutMs);
}

QString statusPart(uint32_t status) {
    return HexU(status) + QStringLiteral(" (") + QString::fromStdString(usbkit::VB_Stat2Str(status)) +
           QStringLiteral(")");
}

void guarded(bool read) {
    LinkState& L = Link();
    const QString name = read ? QStringLiteral("ReadPipe") : QStringLiteral("WritePipe");
    if (!L.UsbOpened) {
        if (read) {
            LogMsg(QStringLiteral("ReadPipe .. USB Not opened"), kCrLf);
            forms::DoEvents();
        } else {
            LogMsg(QStringLiteral("Write GPIOPipe .. USB Not opened"), kCrLf);
        }
        return;
    }
    forms::TransferScope inFlight;
    L.DeviceHandle = L.AttachContext.Device;
    const usbkit::WDU_DEVICE* info = nullptr;
    L.LastUsbStatus = usbkit::WDU_GetDeviceInfo(L.DeviceHandle, &info);
    if (L.LastUsbStatus != 0) {
        LogError(name + QStringLiteral(": WDU_GetDeviceInfo() failed:") + kCrLf + QStringLiteral("error &H") +
                 statusPart(L.LastUsbStatus) + kCrLf);
        return;
    }
    L.UsbError = false;
    // The record copies of the old program: the active alternate setting of the active interface.
    const usbkit::WDU_ALTERNATE_SETTING* alt =
        info && info->pActiveInterface ? info->pActiveInterface->pActiveAltSetting : nullptr;
    L.ActiveAltSetting = alt ? *alt : usbkit::WDU_ALTERNATE_SETTING{};
    if (!LoadPipesInfo(L.ActiveAltSetting, L.PipeList)) return;
    if (!read) forms::DoEventsInTransfer();
    L.LastUsbStatus = kitTransfer(read);
    if (L.LastUsbStatus != 0) {
        LogError(name + QStringLiteral(": WDU_Transfer() failed: error &H") + statusPart(L.LastUsbStatus));
        return;
    }
    L.UsbError = false;
}

void quick(bool read) {
    forms::TransferScope inFlight;
    forms::DoEventsInTransfer();
    Link().LastUsbStatus = kitTransfer(read);
    int colour;
    if (Link().LastUsbStatus != 0) {
        Shared().CollectRunning = false;
        colour = ColorIndex(StatusColors().ColorFail);
    } else {
        colour = ColorIndex(StatusColors().ColorGood);
    }
    PaintActiveAttach(colour);
    forms::DoEventsInTransfer();
}

}  // namespace

void GuardedWritePipe() { guarded(false); }
void GuardedReadPipe() { guarded(true); }
void QuickWritePipe() { quick(false); }
void QuickReadPipe() { quick(true); }

}  // namespace lnk
