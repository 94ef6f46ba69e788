// Transfers through the one shared record PipeTransfer(), in the kinds the windows use.
//
// The no-argument routines take the request from the record as it stands at the call and work
// on a copy of it, so a handler that runs inside one of their yields and prepares a transfer
// of its own cannot replace the caller's bytes; the record holds the caller's request or reply
// again when the kit is called and after it. Each returns the outcome of the call: 0 when the
// transfer was made and succeeded, else the kit's status of the step that failed,
// usbkit::WD_PIPE_NOT_FOUND when the adapter offers no pipe besides pipe 0, or kNotOpened when
// the routine refused because the link is closed.
#pragma once

#include <QString>
#include <cstdint>

#include "link/link_state.h"

namespace lnk {

// Time-out of every pipe transfer.
inline constexpr unsigned kTransferTimeoutMs = 1000;
// Outcome of a guarded transfer refused on a closed link; no kit status has this value.
inline constexpr uint32_t kNotOpened = 0xFFFFFFFFu;

// Guarded pair: refuse while the link is closed, refresh the device handle and pipe list,
// log failures. Used by the GPIO window, the script window and the console (writePipe/readPipe).
uint32_t GuardedWritePipe();
uint32_t GuardedReadPipe();

// Quick pair: yield, transfer, paint ActiveDeviceForm's ShpAttach, clear CollectRunning on
// failure, yield; log nothing, no UsbOpened test. Used by the sensor windows. Both yields are
// made inside the transfer (user input waits, timer-driven work skips its tick).
uint32_t QuickWritePipe();
uint32_t QuickReadPipe();

// Window-owned guarded pair of the sensor windows that own their transfers: refuse silently on
// a closed link, refresh the device handle and pipe list, never paint ShpAttach, never clear
// UsbError. The write yields once, as an ordinary yield, after its checks and before the
// transfer, and reports failures to the log only; the read never yields and stops the running
// loop (AbortRequested set, CollectRunning cleared) when the device information or the
// transfer fails.
uint32_t WindowWritePipe();
uint32_t WindowReadPipe();

// The same routines on a record of the caller's (a request held by value). The shared record
// mirrors it once the kit has been called.
uint32_t GuardedTransfer(PipeTransferRec& rec, bool read);
uint32_t QuickTransfer(PipeTransferRec& rec, bool read);
uint32_t WindowWriteTransfer(PipeTransferRec& rec);
uint32_t WindowReadTransfer(PipeTransferRec& rec);
// One bare kit transfer of the record on DeviceHandle (no setup packet, the 1000 ms time-out);
// its status goes to LastUsbStatus. Nothing else: no UsbOpened test, no painting, no flags.
uint32_t RawTransfer(PipeTransferRec& rec, bool read);

// The last transfer that failed or was refused (quick, guarded and window-owned kinds), so a
// loop can end at the first one and say which it was. `serial` grows with every such transfer;
// `line` is the log line that names it, and `logged` says whether its routine logged already.
struct TransferFailure {
    uint64_t serial = 0;
    QString line;
    bool logged = false;
};
const TransferFailure& LastTransferFailure();

}  // namespace lnk
