/*
 * Moves bytes through USB pipes in several kinds that differ in their checks, yields, logging and
 * painting, yet all end in kitTransfer. The guarded and window-owned kinds first refresh the
 * handle with fetchDeviceInfo and the pipe list with loadPipes, in that order; the quick and raw
 * kinds use the handle as it stands. Apart from the raw kind, a failure passes through noteFailure
 * into gFailure, which LastTransferFailure exposes. The no-argument routines wrap the others by
 * way of onCopy, and their reply comes back through the shared record.
 */
#include "link/pipes.h"

#include <QString>

#include "link/adapter_link.h"
#include "link/hexutil.h"
#include "link/log.h"
#include "platform/forms/doevents.h"

namespace lnk {

namespace {

uint32_t kitTransfer(PipeTransferRec& rec, bool read) {
    // The size check serves reads too, where the reply needs the room: a Count of 8 with 3 bytes
    // present adds five zeros.
    if (rec.Buffer.size() < rec.Count) rec.Buffer.resize(rec.Count, 0);  // never hand the kit a short buffer
    uint8_t* buf = rec.Count > 0 ? rec.Buffer.data() : nullptr;
    const uint32_t status =
        usbkit::WDU_Transfer(Link().DeviceHandle, rec.PipeNum, read ? 1 : 0, 0, buf, rec.Count,
                             &rec.BytesTransferred, nullptr, kTransferTimeoutMs);
    Link().LastUsbStatus = status;
    // Copied back on failure as well. The no-argument routines drop their local record, so this
    // line is the only way their reply and BytesTransferred reach the caller.
    PipeTransfer() = rec;
    return status;
}

QString statusPart(uint32_t status) {
    return HexU(status) + QStringLiteral(" (") + QString::fromStdString(usbkit::VB_Stat2Str(status)) +
           QStringLiteral(")");
}

QString deviceInfoFailure(const QString& name, uint32_t status) {
    return name + QStringLiteral(": WDU_GetDeviceInfo() failed:") + kCrLf + QStringLiteral("error &H") +
           statusPart(status) + kCrLf;
}

QString transferFailure(const QString& name, uint32_t status) {
    return name + QStringLiteral(": WDU_Transfer() failed: error &H") + statusPart(status);
}

// The device handle from the attach record and the device information for it; the status of
// WDU_GetDeviceInfo stays in LastUsbStatus.
uint32_t fetchDeviceInfo(const usbkit::WDU_DEVICE*& info) {
    LinkState& L = Link();
    L.DeviceHandle = L.AttachContext.Device;
    info = nullptr;
    L.LastUsbStatus = usbkit::WDU_GetDeviceInfo(L.DeviceHandle, &info);
    return L.LastUsbStatus;
}

// The copy of the active alternate setting and the pipe list filled from it; false (logged by
// LoadPipesInfo) when the adapter offers no pipe besides pipe 0.
bool loadPipes(const usbkit::WDU_DEVICE* info) {
    LinkState& L = Link();
    const usbkit::WDU_ALTERNATE_SETTING* alt =
        info && info->pActiveInterface ? info->pActiveInterface->pActiveAltSetting : nullptr;
    // A null pointer anywhere on the way gives a default setting, so LoadPipesInfo still runs and
    // its result decides.
    L.ActiveAltSetting = alt ? *alt : usbkit::WDU_ALTERNATE_SETTING{};
    return LoadPipesInfo(L.ActiveAltSetting, L.PipeList);
}

TransferFailure gFailure;

// Every failed or refused transfer is noted, logged by its routine or not.
uint32_t noteFailure(uint32_t status, const QString& line, bool logged) {
    // A success does not reset the record, so only a changed serial shows a new failure: 4 before
    // a call and 5 after it means one was noted, even if the line reads the same.
    ++gFailure.serial;
    gFailure.line = line;
    gFailure.logged = logged;
    return status;
}

void stopTheLoop() {
    Shared().CollectRunning = false;
    Shared().AbortRequested = true;
}

}  // namespace

uint32_t GuardedTransfer(PipeTransferRec& rec, bool read) {
    LinkState& L = Link();
    const QString name = read ? QStringLiteral("ReadPipe") : QStringLiteral("WritePipe");
    if (!L.UsbOpened) {
        const QString line = read ? QStringLiteral("ReadPipe .. USB Not opened")
                                  : QStringLiteral("Write GPIOPipe .. USB Not opened");
        // LogMsg rather than LogError, so a refusal leaves UsbError as it was.
        LogMsg(line, kCrLf);
        noteFailure(kNotOpened, line, true);
        // Only the refused read yields; a loop polling a closed link still lets the windows handle
        // events.
        if (read) forms::DoEvents();
        return kNotOpened;
    }
    // Opened after the refusal, so the yield above is an ordinary one; it lasts until the routine
    // returns.
    forms::TransferScope inFlight;
    const usbkit::WDU_DEVICE* info = nullptr;
    if (const uint32_t status = fetchDeviceInfo(info); status != 0) {
        LogError(deviceInfoFailure(name, status));
        return noteFailure(status, deviceInfoFailure(name, status), true);
    }
    L.UsbError = false;
    if (!loadPipes(info))
        return noteFailure(usbkit::WD_PIPE_NOT_FOUND, name + QStringLiteral(" failed"), true);
    if (!read) forms::DoEventsInTransfer();
    if (const uint32_t status = kitTransfer(rec, read); status != 0) {
        LogError(transferFailure(name, status));
        return noteFailure(status, transferFailure(name, status), true);
    }
    // Cleared a second time because a handler run by the write's yield may have raised it through
    // LogError since.
    L.UsbError = false;
    return 0;
}

// Works on the handle set by an earlier attach or transfer. The status is kept in a local, so what
// handlers do in the second yield cannot change the returned outcome, though they may change
// LastUsbStatus.
uint32_t QuickTransfer(PipeTransferRec& rec, bool read) {
    forms::TransferScope inFlight;
    forms::DoEventsInTransfer();
    const uint32_t status = kitTransfer(rec, read);
    int colour;
    if (status != 0) {
        // Only CollectRunning is cleared; unlike stopTheLoop, this leaves AbortRequested alone.
        Shared().CollectRunning = false;
        noteFailure(status,
                    transferFailure(read ? QStringLiteral("QuickReadPipe") : QStringLiteral("QuickWritePipe"),
                                    status),
                    false);
        colour = ColorIndex(StatusColors().ColorFail);
    } else {
        colour = ColorIndex(StatusColors().ColorGood);
    }
    PaintActiveAttach(colour);
    forms::DoEventsInTransfer();
    return status;
}

uint32_t WindowWriteTransfer(PipeTransferRec& rec) {
    // Refused without a word; a loop that meets it says so itself.
    if (!Link().UsbOpened)
        return noteFailure(kNotOpened, QStringLiteral("WritePipe .. USB Not opened"), false);
    const usbkit::WDU_DEVICE* info = nullptr;
    if (const uint32_t status = fetchDeviceInfo(info); status != 0) {
        LogError(deviceInfoFailure(QStringLiteral("WritePipe"), status));
        return noteFailure(status, deviceInfoFailure(QStringLiteral("WritePipe"), status), true);
    }
    if (!loadPipes(info)) {
        LogError(QStringLiteral("Write Pipe failed"));
        return noteFailure(usbkit::WD_PIPE_NOT_FOUND, QStringLiteral("Write Pipe failed"), true);
    }
    // An ordinary yield: clicks and ticks of the window run here, before the transfer.
    forms::DoEvents();
    if (const uint32_t status = kitTransfer(rec, false); status != 0) {
        LogError(transferFailure(QStringLiteral("WritePipe"), status));
        // A failed transfer makes two log entries, first the one with the status and then this
        // fixed line; gFailure keeps the detailed one.
        LogError(QStringLiteral("Write Pipe failed"));
        return noteFailure(status, transferFailure(QStringLiteral("WritePipe"), status), true);
    }
    return 0;
}

// The three failures after the open test end differently: missing device information stops the
// loop without a log entry, a missing pipe is logged but lets the loop go on, and a failed
// transfer does both.
uint32_t WindowReadTransfer(PipeTransferRec& rec) {
    if (!Link().UsbOpened)
        return noteFailure(kNotOpened, QStringLiteral("ReadPipe .. USB Not opened"), false);
    const usbkit::WDU_DEVICE* info = nullptr;
    if (const uint32_t status = fetchDeviceInfo(info); status != 0) {
        stopTheLoop();
        return noteFailure(status, deviceInfoFailure(QStringLiteral("ReadPipe"), status), false);
    }
    if (!loadPipes(info)) {
        LogError(QStringLiteral("Read Pipe failed"));
        return noteFailure(usbkit::WD_PIPE_NOT_FOUND, QStringLiteral("Read Pipe failed"), true);
    }
    if (const uint32_t status = kitTransfer(rec, true); status != 0) {
        stopTheLoop();
        LogError(QStringLiteral("Read Pipe failed"));
        return noteFailure(status, QStringLiteral("Read Pipe failed"), true);
    }
    return 0;
}

uint32_t RawTransfer(PipeTransferRec& rec, bool read) {
    // Failures are not entered in gFailure, so the caller has to test the returned status; the
    // shared record is still overwritten.
    return kitTransfer(rec, read);
}

const TransferFailure& LastTransferFailure() {
    // This refers to the live record, which the next failure changes in place; copy serial before
    // a transfer to compare it afterwards.
    return gFailure;
}

namespace {
// The no-argument routines work on a copy of the record as the caller left it.
template <typename F>
uint32_t onCopy(F transfer) {
    // If the routine ends before reaching the kit, this copy is dropped and the shared record
    // stays as it is, including changes made by handlers in a yield.
    PipeTransferRec rec = PipeTransfer();
    return transfer(rec);
}
}  // namespace

uint32_t GuardedWritePipe() {
    return onCopy([](PipeTransferRec& r) { return GuardedTransfer(r, false); });
}
uint32_t GuardedReadPipe() {
    return onCopy([](PipeTransferRec& r) { return GuardedTransfer(r, true); });
}
uint32_t QuickWritePipe() {
    return onCopy([](PipeTransferRec& r) { return QuickTransfer(r, false); });
}
uint32_t QuickReadPipe() {
    return onCopy([](PipeTransferRec& r) { return QuickTransfer(r, true); });
}
uint32_t WindowWritePipe() {
    return onCopy(WindowWriteTransfer);
}
uint32_t WindowReadPipe() {
    return onCopy(WindowReadTransfer);
}

}  // namespace lnk
