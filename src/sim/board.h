// The adapter board's side of the wire: GPIO exchange on pipe 1 (reply on 129) and I2C
// requests on pipe 2 (reply on 130), over a bus of chip models. Transport-free, so the same
// board answers the simulated backend directly and the libusb backend through umockdev.
//
// Thread-safe: every call takes the board's lock (the umockdev handler runs on its own
// thread while the test thread mounts chips and injects faults).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/usbkit/usbkit.h"
#include "sim/i2cdevice.h"

namespace sim {

inline constexpr usbkit::DWORD kGpioOutPipe = 1;
inline constexpr usbkit::DWORD kI2cOutPipe = 2;
inline constexpr usbkit::DWORD kGpioInPipe = 129;  // 0x81
inline constexpr usbkit::DWORD kI2cInPipe = 130;   // 0x82
inline constexpr size_t kGpioReplySize = 25;
inline constexpr uint8_t kDefaultChipAddress = 0x44;  // address bytes 0x88 / 0x89

class Board {
public:
    // A fresh board carries a RegisterFileChip at kDefaultChipAddress.
    Board();

    // A request on an output pipe (1 or 2); it replaces the pending reply of that pipe's
    // input pipe. WD_PIPE_NOT_FOUND for any other pipe.
    usbkit::DWORD write(usbkit::DWORD pipe, const uint8_t* data, size_t size);

    // Takes the pending reply of input pipe 129 or 130: copies up to size bytes into buf and
    // leaves the rest of buf alone. WD_TIME_OUT_EXPIRED when nothing is pending,
    // WD_PIPE_NOT_FOUND for any other pipe.
    usbkit::DWORD read(usbkit::DWORD pipe, uint8_t* buf, size_t size, size_t* delivered);

    bool replyPending(usbkit::DWORD inPipe) const;
    // Forgets the pending replies (a board that was powered off).
    void clearReplies();

    // The I2C bus, by 7-bit address. mount replaces whatever sits at the address.
    void mount(uint8_t addr7, std::shared_ptr<I2cDevice> device);
    void unmount(uint8_t addr7);
    void unmountAll();
    std::shared_ptr<I2cDevice> device(uint8_t addr7) const;

    // PB7 as the board sees it: true while any mounted chip asserts its interrupt.
    bool interruptLine() const;

    // Runs fn with the board's lock held: for changing a mounted chip from another thread.
    void withLock(const std::function<void()>& fn) const;

    // Faults, for tests.
    // The chip at addr7 stops acknowledging (status 0, no data) until cleared.
    void setNak(uint8_t addr7, bool nak);
    // The next reply taken from either input pipe delivers at most k bytes.
    void shortenNextReply(size_t k);

    // The last request received on output pipe 1 or 2 (empty when none), and how many came.
    std::vector<uint8_t> lastRequest(usbkit::DWORD outPipe) const;
    int requestCount(usbkit::DWORD outPipe) const;

private:
    struct PipePair {
        std::optional<std::vector<uint8_t>> reply;
        std::vector<uint8_t> lastRequest;
        int requests = 0;
    };

    PipePair* pairFor(usbkit::DWORD pipe);
    const PipePair* pairFor(usbkit::DWORD pipe) const;
    std::vector<uint8_t> i2cExchange(const uint8_t* data, size_t size);
    // The board keeps no output state, so the light-only windows' pin sample (0, 0, 0, 0, 2:
    // five bytes) is an exchange like any other: it drives nothing, and byte 0 of its reply
    // holds the port-B levels with PB7 from the chips' interrupt.
    std::vector<uint8_t> gpioExchange(const uint8_t* data, size_t size);
    bool interruptLineLocked() const;

    mutable std::mutex mutex_;
    PipePair gpio_;
    PipePair i2c_;
    std::map<uint8_t, std::shared_ptr<I2cDevice>> bus_;
    std::set<uint8_t> nak_;
    std::optional<size_t> shortReply_;
};

}  // namespace sim
