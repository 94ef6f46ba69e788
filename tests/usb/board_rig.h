// What the kit transfer tests need of a board: a backend to install, and where it can, a hand
// that plugs the board in and out and takes the user's access away. Three rigs: the simulated
// backend, the libusb backend on a umockdev test bed, a real board on the bench (tests/hw).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/usbkit/usbkit.h"

namespace usbtest {

using Bytes = std::vector<uint8_t>;

class BoardRig {
public:
    virtual ~BoardRig() = default;
    virtual std::shared_ptr<usbkit::Backend> backend() = 0;
    virtual uint16_t vendorId() const = 0;

    // Plugging and access: only where the rig controls the board (not on the bench).
    virtual bool canPlug() const { return false; }
    virtual void plugIn() {}
    virtual void unplug() {}
    virtual bool canDenyAccess() const { return false; }
    virtual void denyAccess() {}
    virtual void allowAccess() {}

    // What the simulated board answers to a request on output pipe 1 or 2, to compare a reply
    // byte for byte; nothing on real hardware.
    virtual std::optional<Bytes> modelReply(usbkit::DWORD, const Bytes&) { return std::nullopt; }
    // The bus holds the register-file chip at 0x44 and nothing else.
    virtual bool knownBus() const { return false; }

    // The device and the two registers (first, first + 1) the register cases may write; nullopt
    // (with the reason in whyNot) skips them. The simulated buses hold a register file there.
    struct WritableRegisters {
        uint8_t addr7 = 0x44;
        uint8_t first = 0x10;
    };
    virtual std::optional<WritableRegisters> writableRegisters(std::string* /*whyNot*/) const {
        return WritableRegisters{};
    }

    // The time-out the tests hand the kit.
    virtual usbkit::DWORD timeoutMs() const { return 1000; }
    // Notifications that come from another thread need real time: pump up to maxPumps()
    // times, calling idle() in between.
    virtual int maxPumps() const { return 20; }
    virtual int quietPumps() const { return 10; }
    virtual void idle() {}
};

struct RigMaker {
    const char* name;
    std::unique_ptr<BoardRig> (*make)();
};

inline std::string RigName(const ::testing::TestParamInfo<RigMaker>& info) {
    return info.param.name;
}

}  // namespace usbtest
