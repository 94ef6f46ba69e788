// The two rigs without hardware: the simulated backend, and the libusb backend in front of a
// umockdev test bed whose board runs the same sim::Board protocol code.
#include "rigs.h"

#include <chrono>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/usbkit/libusb_backend.h"
#include "sim/simbackend.h"
#include "transfer_cases.h"

namespace usbtest {

namespace {

// What a fresh simulated board answers to one request (stateless requests only).
std::optional<Bytes> freshBoardReply(usbkit::DWORD outPipe, const Bytes& request) {
    sim::Board board;
    if (board.write(outPipe, request.data(), request.size()) != usbkit::WD_STATUS_SUCCESS)
        return std::nullopt;
    Bytes reply(64, 0);
    size_t n = 0;
    if (board.read(outPipe + 128, reply.data(), reply.size(), &n) != usbkit::WD_STATUS_SUCCESS)
        return std::nullopt;
    reply.resize(n);
    return reply;
}

class SimRig : public BoardRig {
public:
    SimRig() {
        platform::SetClock(&clock_);
        backend_->setTransferTimeUs(0);
    }
    ~SimRig() override { platform::SetClock(nullptr); }

    std::shared_ptr<usbkit::Backend> backend() override { return backend_; }
    uint16_t vendorId() const override { return kTestVendor; }
    bool canPlug() const override { return true; }
    void plugIn() override { backend_->plugIn(); }
    void unplug() override { backend_->unplug(); }
    bool canDenyAccess() const override { return true; }
    void denyAccess() override { backend_->setInterfaceFailure(usbkit::WD_INSUFFICIENT_ACCESS); }
    void allowAccess() override { backend_->setInterfaceFailure(usbkit::WD_STATUS_SUCCESS); }
    std::optional<Bytes> modelReply(usbkit::DWORD pipe, const Bytes& request) override {
        return freshBoardReply(pipe, request);
    }
    bool knownBus() const override { return true; }

private:
    platform::FakeClock clock_{1'000'000};
    std::shared_ptr<sim::SimBackend> backend_ = std::make_shared<sim::SimBackend>(kTestVendor);
};

class UmockdevRig : public BoardRig {
public:
    UmockdevRig() {
        adapter_.plugInOtherModel();
        adapter_.plugIn();
    }

    std::shared_ptr<usbkit::Backend> backend() override { return backend_; }
    uint16_t vendorId() const override { return kTestVendor; }
    bool canPlug() const override { return true; }
    void plugIn() override { adapter_.plugIn(); }
    void unplug() override { adapter_.unplug(); }
    bool canDenyAccess() const override { return true; }
    void denyAccess() override { adapter_.denyAccess(); }
    void allowAccess() override { adapter_.allowAccess(); }
    std::optional<Bytes> modelReply(usbkit::DWORD pipe, const Bytes& request) override {
        return freshBoardReply(pipe, request);
    }
    bool knownBus() const override { return true; }
    // libusb really waits for its time-outs here; a short one keeps the tests quick.
    usbkit::DWORD timeoutMs() const override { return 250; }
    // Hot-plug events travel through libusb's udev thread.
    int maxPumps() const override { return 5000; }
    int quietPumps() const override { return 100; }
    void idle() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

private:
    MockAdapter adapter_{kTestVendor};  // outlives the backend: declared first
    std::shared_ptr<usbkit::Backend> backend_ = usbkit::MakeLibusbBackend();
};

}  // namespace

std::unique_ptr<BoardRig> MakeSimRig() {
    return std::make_unique<SimRig>();
}
std::unique_ptr<BoardRig> MakeUmockdevRig() {
    return std::make_unique<UmockdevRig>();
}

INSTANTIATE_TEST_SUITE_P(Sim, KitTransfers, ::testing::Values(RigMaker{"SimBackend", &MakeSimRig}), RigName);
INSTANTIATE_TEST_SUITE_P(Libusb, KitTransfers, ::testing::Values(RigMaker{"Umockdev", &MakeUmockdevRig}),
                         RigName);

}  // namespace usbtest
