// A real adapter board through libusb-1.0, behind the kit's backend interface.
//
// start() opens a libusb context and watches hot-plug for the match table's vendor and
// product id. libusb's hot-plug callback only queues arrivals and removals; the kit gets them
// from poll(), which its pump calls on the UI thread, and poll() never blocks (libusb handles
// its events with a zero time-out there). The board is opened and its interface claimed by
// setInterface, or by the first transfer. reset() releases the interface and closes the
// handle without a USB port reset: the program "resets" the board on every close, and a real
// port reset would make the board re-enumerate each time.
//
// No libusb types here, so users of the kit need not see libusb's header.
#pragma once

#include <memory>

#include "platform/usbkit/usbkit.h"

namespace usbkit {

// The udev rule that lets a normal user open the board (packaging/udev/).
inline constexpr const char* kUdevRuleFile = "70-luxbench.rules";

// The backend for `--adapter usb`. Vendor and product id come from the match table that
// WDU_VB_Init receives.
std::shared_ptr<Backend> MakeLibusbBackend();

}  // namespace usbkit
