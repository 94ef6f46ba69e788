// The kit transfer tests against a real adapter board, for engineers with one on the bench.
// Self-contained: needs libusb at run time and nothing else (no Qt, no simulated board).
//
//   LUXBENCH_HW_VID=1234 ./luxbench_hwtest
//
// Without LUXBENCH_HW_VID, or with no board of that vendor id and product id 0x2005
// attached, it reports itself skipped (exit 77). The register cases write two registers and
// run only when LUXBENCH_HW_REGISTERS names a device and two registers that are safe to write:
//
//   LUXBENCH_HW_VID=1234 LUXBENCH_HW_REGISTERS=44:10,11 ./luxbench_hwtest
//
// (7-bit address 0x44, registers 0x10 and 0x11, which must follow each other: the first write
// goes through the chip's auto-incrementing pointer). They are skipped otherwise, and when
// nothing answers at that address.
#include <libusb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "board_rig.h"
#include "hw_registers.h"
#include "platform/usbkit/libusb_backend.h"
#include "transfer_cases.h"

namespace usbtest {
namespace {

uint16_t gVendor = 0;

class BenchRig : public BoardRig {
public:
    std::shared_ptr<usbkit::Backend> backend() override { return backend_; }
    uint16_t vendorId() const override { return gVendor; }
    std::optional<WritableRegisters> writableRegisters(std::string* whyNot) const override {
        return ParseHwRegisters(std::getenv("LUXBENCH_HW_REGISTERS"), whyNot);
    }
    int maxPumps() const override { return 3000; }
    int quietPumps() const override { return 300; }
    void idle() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

private:
    std::shared_ptr<usbkit::Backend> backend_ = usbkit::MakeLibusbBackend();
};

std::unique_ptr<BoardRig> MakeBenchRig() {
    return std::make_unique<BenchRig>();
}

INSTANTIATE_TEST_SUITE_P(Board, KitTransfers, ::testing::Values(RigMaker{"Bench", &MakeBenchRig}), RigName);

bool parseVendor(const char* text, uint16_t* out) {
    if (!text || !*text) return false;
    std::string s = text;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = s.substr(2);
    if (s.empty() || s.size() > 4) return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str(), &end, 16);
    if (*end != '\0') return false;
    *out = static_cast<uint16_t>(v);
    return true;
}

// Whether libusb sees the board at all (opening it is the tests' business).
bool boardPresent(uint16_t vendor) {
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != LIBUSB_SUCCESS) return false;
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx, &list);
    bool found = false;
    for (ssize_t i = 0; i < n && !found; ++i) {
        libusb_device_descriptor d{};
        found = libusb_get_device_descriptor(list[i], &d) == LIBUSB_SUCCESS && d.idVendor == vendor &&
                d.idProduct == 0x2005;
    }
    if (list) libusb_free_device_list(list, 1);
    libusb_exit(ctx);
    return found;
}

}  // namespace
}  // namespace usbtest

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* vid = std::getenv("LUXBENCH_HW_VID");
    if (!vid || !*vid) {
        std::printf("LUXBENCH_HW_VID is not set (the adapter board's vendor id, hex): skipped\n");
        return 77;
    }
    if (!usbtest::parseVendor(vid, &usbtest::gVendor)) {
        std::fprintf(stderr, "LUXBENCH_HW_VID=\"%s\": expected a hex number 0 to FFFF\n", vid);
        return 2;
    }
    if (!usbtest::boardPresent(usbtest::gVendor)) {
        std::printf("no adapter board (vendor id %04X, product id 2005) attached: skipped\n",
                    usbtest::gVendor);
        return 77;
    }
    usbkit::Trace::instance().setKeepLines(true);  // the cases read what reached the board
    return RUN_ALL_TESTS();
}
