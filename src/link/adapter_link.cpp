/*
 * Opens and closes the adapter through the USB kit and keeps the outcome in the single LinkState
 * behind Link(). OpenLink registers DeviceAttach and DeviceDetach, yields so that the attach can
 * come in, then takes over the device handle that DeviceAttach left in AttachContext. CloseLink
 * resets the device, closes the driver handle and gives the kit back, with a yield after each
 * step. Other handlers can run in those yields, so UsbOpened and OpenInProgress must be right
 * before each one.
 */
#include "link/adapter_link.h"

#include <QString>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "link/log.h"
#include "platform/forms/doevents.h"
#include "platform/forms/form.h"
#include "platform/forms/timer.h"

namespace lnk {

namespace {
QString statusText(uint32_t status) {
    return QString::fromStdString(usbkit::VB_Stat2Str(status));
}
// Decimal with the leading blank of a non-negative number.
QString strNum(long long v) {
    return v < 0 ? QString::number(v) : QStringLiteral(" ") + QString::number(v);
}
uintptr_t activeWindowHandle() {
    // ActiveDeviceForm is a QPointer, so a destroyed window gives null here and the handle becomes
    // 0.
    QWidget* w = Link().ActiveDeviceForm.data();
    // The kit ignores the window handle; the widget address stands for it.
    return reinterpret_cast<uintptr_t>(w);
}
}  // namespace

// Writes the two callbacks only; pUserData keeps its old value, so OpenLink sets it separately.
void SetEventTable(usbkit::WDU_EVENT_TABLE& table, usbkit::WDU_ATTACH_CALLBACK attach,
                   usbkit::WDU_DETACH_CALLBACK detach) {
    table.pfDeviceAttach = attach;
    table.pfDeviceDetach = detach;
}

void OpenLink(ConsoleSteps* console) {
    LinkState& L = Link();
    // After Exit the adapter hears nothing more, whoever asks.
    if (forms::EndRequested()) return;
    // OpenInProgress covers a second open started by a handler inside one of the yields below,
    // when UsbOpened is still false.
    if (L.UsbOpened || L.OpenInProgress) {
        LogMsg(QStringLiteral("Already Opened"), kCrLf);
        return;
    }
    // A timer's tick opening the link yields thousands of times below: a click landing there
    // would start its operation inside the tick, where its own open only finds this one in
    // progress and the link stays closed for its whole run. It waits until the tick has returned
    // and then opens the link itself.
    forms::HoldInputUntilTickReturns();
    // Must be up before the first yield, and every return from here on must clear it, or all later
    // opens would stop at the test above.
    L.OpenInProgress = true;
    L.MatchTable.wVendorId = L.VendorIdSetting;
    L.MatchTable.wProductId = 0x2005;
    L.AttachContext.InterfaceNumber = 0;
    L.AttachContext.AlternateSetting = 0;
    SetEventTable(L.EventTable, &DeviceAttach, &DeviceDetach);
    // The kit hands this record back to DeviceAttach, which stores the device handle in it for the
    // code after the wait.
    L.EventTable.pUserData = &L.AttachContext;

    L.UsbError = false;
    LogMsg(QStringLiteral("Setting eventable up,  verifing that the device is attached...") + kCrLf, kCrLf);
    forms::DoEvents();

    const uintptr_t hwnd = console ? console->windowHandle() : activeWindowHandle();
    L.LastUsbStatus = usbkit::WDU_VB_Init(&L.DriverHandle, &L.MatchTable, 1, &L.EventTable, 1, hwnd);
    if (console) console->showDriverHandle(L.DriverHandle);
    if (L.LastUsbStatus != 0) {
        if (console) console->showInitFailure();
        LogError(QStringLiteral("Form_Activate(): Failed to initialize USB driver: error &H") +
                 HexU(L.LastUsbStatus) + kCrLf + QStringLiteral("(") + statusText(L.LastUsbStatus) +
                 QStringLiteral(")"));
        // UsbOpened is still false, so with this flag cleared the next call can try the open
        // again.
        L.OpenInProgress = false;
        return;
    }
    if (console) console->initSucceeded();

    L.UsbError = false;
    // The only wait for the attach notification: a fixed number of yields, nothing else.
    for (int i = 1; i <= kAttachWaitYields; ++i) forms::DoEvents();

    // An Exit pressed during the wait has ended the program: the open gives the kit back instead.
    auto endedMeanwhile = [&L] {
        // Tested after each stretch of yields until UsbOpened is set. An Exit during the last
        // yield finds UsbOpened true, and the close at the end of app::Run gives the kit back.
        if (!forms::EndRequested()) return false;
        usbkit::WDU_VB_Uninit(L.DriverHandle);
        L.OpenInProgress = false;
        return true;
    };
    if (endedMeanwhile()) return;
    // DeviceAttach stored this handle during the wait; when WDU_SetInterface failed it left 0
    // here.
    L.DeviceHandle = L.AttachContext.Device;
    L.LastUsbStatus = usbkit::WDU_GetDeviceInfo(L.DeviceHandle, &L.DeviceInfoPtr);
    // A failure is logged and stays in LastUsbStatus, but the open still runs to its end.
    // UsbOpened therefore means that the sequence finished, not that the device information was
    // read.
    if (L.LastUsbStatus != 0) {
        LogError(QStringLiteral("WriteGPIOPipe: WDU_GetDeviceInfo() failed:") + kCrLf +
                 QStringLiteral("error &H") + HexU(L.LastUsbStatus) + QStringLiteral(" (") +
                 statusText(L.LastUsbStatus) + QStringLiteral(")") + kCrLf);
    } else {
        L.UsbError = false;
    }
    if (console) console->connectionShapesOpen();
    forms::DoEvents();
    if (endedMeanwhile()) return;
    // Set before OpenInProgress falls and before the next yield, so a handler running there finds
    // the link open.
    L.UsbOpened = true;
    L.OpenInProgress = false;
    forms::DoEvents();
    if (console) console->openCompleted();
}

void CloseLink(ConsoleSteps* console) {
    LinkState& L = Link();
    // Makes a close without an open, or during one, do nothing.
    if (!L.UsbOpened || L.DriverHandle <= 0) return;
    usbkit::WDU_ResetDevice(L.DeviceHandle, 0);
    forms::DoEvents();
    usbkit::CloseHandle(L.DriverHandle);
    forms::DoEvents();
    usbkit::WDU_VB_Uninit(L.DriverHandle);
    forms::DoEvents();
    // Stays true through the yields above, so an open asked for during the teardown is turned away
    // as already open.
    L.UsbOpened = false;
    forms::DoEvents();
    if (console) {
        console->connectionShapesClosed();
        // Only the console's close clears this flag; after Close_Usb it keeps its value until
        // DeviceDetach or another attach changes it.
        L.DeviceAttached = false;
    } else {
        // Matches the yield that connectionShapesClosed makes itself, so both variants yield
        // equally often.
        forms::DoEvents();
    }
}

void Open_Usb() {
    OpenLink(nullptr);
}
void Close_Usb() {
    CloseLink(nullptr);
}

bool DeviceAttach(usbkit::WDU_DEVICE_HANDLE hDevice, const usbkit::WDU_DEVICE* pDeviceInfo, void* pUserData) {
    LinkState& L = Link();
    auto* ctx = static_cast<AttachContextRec*>(pUserData);
    // Without user data the shared context is used, which is where OpenLink looks for the handle.
    if (!ctx) ctx = &L.AttachContext;
    // Any other interface is refused before the context's handle is touched.
    if (ctx->InterfaceNumber != 0) {
        L.DeviceAttached = false;
        return false;
    }
    ctx->Device = hDevice;
    ctx->AttachError = usbkit::WDU_SetInterface(hDevice, ctx->InterfaceNumber, ctx->AlternateSetting);
    bool result;
    if (ctx->AttachError != 0) {
        // strNum adds its own blank, so interface 0 with alternate 0 reads "(num.  0 alternate
        // 0)", with two blanks before each number.
        LogError(QStringLiteral("DeviceAttach: WDU_SetInterface failed") + kCrLf + QStringLiteral("(num. ") +
                 strNum(ctx->InterfaceNumber) + QStringLiteral(" alternate ") +
                 strNum(ctx->AlternateSetting) + QStringLiteral(")") + kCrLf + QStringLiteral("device &H") +
                 HexU(ctx->Device) + QStringLiteral(": error &H") + HexU(ctx->AttachError) + kCrLf +
                 QStringLiteral("(") + statusText(ctx->AttachError) + QStringLiteral(")"));
        // Cleared only after the message has printed the handle, so that OpenLink does not take
        // over a device whose interface could not be set.
        ctx->Device = 0;
        L.DeviceAttached = false;
        result = false;
    } else {
        // A missing device record only makes the logged IDs 0; the attach is still accepted.
        const uint16_t vid = pDeviceInfo ? pDeviceInfo->Descriptor.idVendor : 0;
        const uint16_t pid = pDeviceInfo ? pDeviceInfo->Descriptor.idProduct : 0;
        LogInfo(QStringLiteral("DeviceAttach: Received and accepted attach for ") + kCrLf +
                QStringLiteral("vendor ID &H") + HexU(vid) + QStringLiteral(" product ID &H") + HexU(pid) +
                kCrLf + QStringLiteral("device handle &H") + HexU(ctx->Device));
        result = true;
        L.DeviceAttached = true;
    }
    LogMsg(QString(), kCrLf);
    AttachHook(true);
    return result;
}

void DeviceDetach(usbkit::WDU_DEVICE_HANDLE hDevice, void* pUserData) {
    LinkState& L = Link();
    auto* ctx = static_cast<AttachContextRec*>(pUserData);
    if (!ctx) ctx = &L.AttachContext;
    // UsbOpened and DeviceHandle stay as they are, so the link counts as open until CloseLink
    // runs.
    L.DeviceAttached = false;
    ctx->Device = 0;
    LogInfo(QStringLiteral("DeviceDetach: Received detach for device handle &H") + HexU(hDevice));
}

bool LoadPipesInfo(const usbkit::WDU_ALTERNATE_SETTING& alt, std::vector<usbkit::WDU_PIPE_INFO>& pipes) {
    const int n = alt.bNumEndpoints;
    if (n == 0 || !alt.pPipes) {
        LogMsg(QStringLiteral("  No pipes are defined for this device ") + kCrLf +
                   QStringLiteral("other than the default pipe (number 0)"),
               kCrLf);
        // The caller's list keeps its old contents in this case.
        return false;
    }
    // Replaces the list with copies, so it does not depend on the kit's array afterwards.
    pipes.assign(alt.pPipes, alt.pPipes + n);
    return true;
}

void AttachHook(bool) {}
void PipeHook(const usbkit::WDU_PIPE_INFO&) {}

}  // namespace lnk
