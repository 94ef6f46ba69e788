// The rigs of this test program: the simulated backend, and the libusb backend on a umockdev
// test bed (which needs the umockdev preload).
#pragma once

#include <memory>

#include "board_rig.h"
#include "mock_adapter.h"

namespace usbtest {

inline constexpr uint16_t kTestVendor = 0x1234;

std::unique_ptr<BoardRig> MakeSimRig();
std::unique_ptr<BoardRig> MakeUmockdevRig();

}  // namespace usbtest
