// The adapter board as libusb meets it on a real machine, without one: a umockdev test bed
// whose USB device node answers the usbfs ioctls, with the simulated board's protocol code
// (sim::Board) behind its bulk endpoints. Needs the umockdev preload (umockdev-wrapper).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/board.h"

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace usbtest {

class MockAdapter {
public:
    // The test bed starts with a USB root hub and no board.
    explicit MockAdapter(uint16_t vendorId);
    ~MockAdapter();
    MockAdapter(const MockAdapter&) = delete;
    MockAdapter& operator=(const MockAdapter&) = delete;

    const std::shared_ptr<sim::Board>& board() const { return board_; }

    // The board arrives with a new device address, as a board plugged in again does.
    void plugIn();
    // Pulled out: its node answers ENODEV from now on, then the kernel's "remove" event.
    void unplug();
    bool plugged() const { return current_ != nullptr; }
    // Another adapter model of the same vendor (product 0x2006), never ours.
    void plugInOtherModel();

    // Opening the board's node fails with EACCES, as without the udev rule. When the test
    // runs as root, the calling thread gives up its file-permission override until
    // allowAccess(); call both from the thread that opens the board.
    void denyAccess();
    void allowAccess();

    // The next URB submitted to the board completes with a stall.
    void stallNextUrb();

    // How many times the board's nodes saw an ioctl (USBDEVFS_*), all plug-ins together.
    int ioctls(unsigned long request) const;
    std::string nodePath() const;

    struct Node;

private:
    std::string addBoardDevice(uint16_t product, bool withHandler);

    uint16_t vendorId_;
    std::shared_ptr<sim::Board> board_ = std::make_shared<sim::Board>();
    UMockdevTestbed* testbed_ = nullptr;
    std::vector<std::unique_ptr<Node>> nodes_;  // kept until the end: libusb may still hold a node
    Node* current_ = nullptr;
    int nextPort_ = 1;

    mutable std::mutex countMutex_;
    std::map<unsigned long, int> counts_;

    bool capsDropped_ = false;
    uint32_t savedEffective_[2] = {0, 0};
    std::string deniedNode_;
};

// True when the umockdev preload is active, so a test bed can stand in for /sys and /dev.
bool InMockEnvironment();

}  // namespace usbtest
