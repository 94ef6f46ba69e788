// Transfers through the one shared record PipeTransfer().
#pragma once

namespace lnk {

// Time-out of every pipe transfer.
inline constexpr unsigned kTransferTimeoutMs = 1000;

// Guarded pair: refuse while the link is closed, refresh the device handle and pipe list,
// log failures. Used by the GPIO window, the script window and the console (writePipe/readPipe).
void GuardedWritePipe();
void GuardedReadPipe();

// Quick pair: transfer at once, paint ActiveDeviceForm's ShpAttach, clear CollectRunning on
// failure, log nothing. Used by the sensor windows.
void QuickWritePipe();
void QuickReadPipe();

}  // namespace lnk
