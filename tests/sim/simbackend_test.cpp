// The simulated adapter as the kit sees it: arrival and removal, description, faults, time.
#include "simfixture.h"

using namespace simtest;
using usbkit::BackendEvent;
using usbkit::DWORD;

namespace {

// Plays the host's part against the simulated backend: start it with a match table, poll for
// attach and detach events, then use the reported device id for transfers. Each new arrival gets
// the next id, and an old id stays dead after an unplug or a stop. The arrival tests start the
// backend themselves, so they can set it up beforehand; the fault and timing tests use the shared
// fixture, which is already attached. All waiting happens on the fake clock, which makes exact
// costs in microseconds testable.
std::vector<BackendEvent> pollOnce(sim::SimBackend& b) {
    std::vector<BackendEvent> events;
    b.poll(events);
    return events;
}

// The size assertion protects the index below, but it returns from this helper only; the calling
// test goes on after a failure.
void expectEvent(const std::vector<BackendEvent>& events, BackendEvent::Kind kind, uint32_t id) {
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, kind);
    EXPECT_EQ(events[0].deviceId, id);
}

// Leaves start and the first poll to the test, unlike SimFixture, because several cases depend on
// settings made before them.
class Arrival : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetClock(&clock);
        backend.setTransferTimeUs(0);
    }
    // The clock is a member of the fixture, so the global pointer to it must be cleared before it
    // is destroyed.
    void TearDown() override { platform::SetClock(nullptr); }
    static usbkit::WDU_MATCH_TABLE match(uint16_t vendor = kVendor, uint16_t product = 0x2005) {
        usbkit::WDU_MATCH_TABLE m;
        m.wVendorId = vendor;
        m.wProductId = product;
        return m;
    }
    // Takes the id as an argument so a test can try one that is not yet reported or already gone.
    // The request itself is well formed, so a failure comes from the device's state.
    DWORD transferTo(uint32_t id) {
        uint8_t req[] = {0xFF, 0xFF, 0, 0};
        DWORD n = 0;
        return backend.transfer(id, sim::kGpioOutPipe, false, req, 4, &n, 1000);
    }

    platform::FakeClock clock;
    sim::SimBackend backend{kVendor};
};

// The attach event comes once, on the first poll after start; the id stays readable afterwards
// through attachedId().
TEST_F(Arrival, AttachOnFirstPollAndDescription) {
    EXPECT_TRUE(pollOnce(backend).empty()) << "nothing before start";
    ASSERT_EQ(backend.start(match()), usbkit::WD_STATUS_SUCCESS);
    expectEvent(pollOnce(backend), BackendEvent::Attach, 1);
    EXPECT_TRUE(pollOnce(backend).empty());
    EXPECT_EQ(backend.attachedId(), 1u);

    usbkit::BackendDevice dev;
    ASSERT_TRUE(backend.describe(1, dev));
    EXPECT_EQ(dev.descriptor.idVendor, kVendor);
    EXPECT_EQ(dev.descriptor.idProduct, 0x2005);
    ASSERT_EQ(dev.pipes.size(), 4u);
    // Pipes come in out and in pairs, where bit 0x80 marks the in direction.
    const DWORD numbers[] = {0x01, 0x81, 0x02, 0x82};
    const DWORD dirs[] = {usbkit::WDU_DIR_OUT, usbkit::WDU_DIR_IN, usbkit::WDU_DIR_OUT, usbkit::WDU_DIR_IN};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(dev.pipes[i].dwNumber, numbers[i]);
        EXPECT_EQ(dev.pipes[i].direction, dirs[i]);
        EXPECT_EQ(dev.pipes[i].type, usbkit::PIPE_TYPE_BULK);
        EXPECT_EQ(dev.pipes[i].dwMaximumPacketSize, 64u);
    }
    EXPECT_FALSE(backend.describe(2, dev));
    EXPECT_EQ(backend.setInterface(1, 0, 0), usbkit::WD_STATUS_SUCCESS);
    EXPECT_EQ(backend.setInterface(1, 1, 0), usbkit::WD_INVALID_PARAMETER);
    EXPECT_EQ(backend.reset(1), usbkit::WD_STATUS_SUCCESS);
    EXPECT_EQ(transferTo(1), usbkit::WD_STATUS_SUCCESS) << "usable after reset";
}

// One match differs in the vendor and the other in the product only. Five polls rule out a late
// arrival. The rejected starts use up no id, so the first real match still gets 1.
TEST_F(Arrival, OtherAdapterIsNeverReported) {
    for (auto m : {match(kVendor + 1), match(kVendor, 0x2006)}) {
        backend.start(m);
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(pollOnce(backend).empty());
        backend.stop();
    }
    backend.setVendorId(kVendor + 1);
    backend.start(match(kVendor + 1));
    expectEvent(pollOnce(backend), BackendEvent::Attach, 1);
}

// The count includes the reporting poll: two stay empty and the third brings the event. An id not
// yet reported gives WD_DEVICE_NOT_FOUND, whereas one that has left gives WD_DEVICE_DISCONNECTED.
TEST_F(Arrival, AttachAfterPolls) {
    backend.setAttachAfterPolls(3);
    backend.start(match());
    EXPECT_TRUE(pollOnce(backend).empty());
    EXPECT_TRUE(pollOnce(backend).empty());
    EXPECT_EQ(transferTo(1), usbkit::WD_DEVICE_NOT_FOUND) << "not there before it is reported";
    expectEvent(pollOnce(backend), BackendEvent::Attach, 1);
}

// Starting without a board is a wait, not a failure: plugging in later needs no second start.
TEST_F(Arrival, UnpluggedBoardUntilPluggedIn) {
    backend.unplug();
    backend.start(match());
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(pollOnce(backend).empty());
    backend.plugIn();
    expectEvent(pollOnce(backend), BackendEvent::Attach, 1);
}

TEST_F(Arrival, DetachAndReattach) {
    backend.start(match());
    pollOnce(backend);
    uint8_t req[] = {1, 0x89, 0x00};
    DWORD n = 0;
    // Leaves a read reply pending on purpose, for the check after the board is back. The transfers
    // in between use the GPIO pipe and so do not disturb it.
    backend.transfer(1, sim::kI2cOutPipe, false, req, 3, &n, 1000);

    backend.unplug();
    // The device is unusable from the moment of unplugging, before the detach event has been
    // polled.
    EXPECT_EQ(transferTo(1), usbkit::WD_DEVICE_DISCONNECTED);
    usbkit::BackendDevice dev;
    EXPECT_FALSE(backend.describe(1, dev));
    EXPECT_EQ(backend.setInterface(1, 0, 0), usbkit::WD_DEVICE_DISCONNECTED);
    expectEvent(pollOnce(backend), BackendEvent::Detach, 1);
    EXPECT_TRUE(pollOnce(backend).empty());

    backend.plugIn();
    expectEvent(pollOnce(backend), BackendEvent::Attach, 2);
    EXPECT_EQ(transferTo(1), usbkit::WD_DEVICE_DISCONNECTED) << "the old id stays gone";
    EXPECT_FALSE(backend.board()->replyPending(sim::kI2cInPipe)) << "a board pulled out forgets its replies";
    EXPECT_EQ(transferTo(2), usbkit::WD_STATUS_SUCCESS);
}

// Unplugging and plugging in while stopped leaves no events behind. The restart then reports the
// same board as a new device, so callers must not keep id 1.
TEST_F(Arrival, StopEndsEventsAndRestartIsANewArrival) {
    backend.start(match());
    pollOnce(backend);
    backend.stop();
    EXPECT_EQ(transferTo(1), usbkit::WD_DEVICE_DISCONNECTED);
    backend.unplug();
    backend.plugIn();
    EXPECT_TRUE(pollOnce(backend).empty());
    backend.start(match());
    expectEvent(pollOnce(backend), BackendEvent::Attach, 2);
}

TEST_F(Arrival, StartBeforeAttachThenUnplugReportsNothing) {
    backend.start(match());
    backend.unplug();
    EXPECT_TRUE(pollOnce(backend).empty()) << "it never arrived, so it cannot leave";
}

// The fault does not hide the device: it still attaches, and the error appears only when the
// interface is selected. Setting the success status turns the fault off.
TEST_F(Arrival, InterfaceSelectionFailure) {
    backend.setInterfaceFailure(usbkit::WD_OPERATION_FAILED);
    backend.start(match());
    expectEvent(pollOnce(backend), BackendEvent::Attach, 1);
    EXPECT_EQ(backend.setInterface(1, 0, 0), usbkit::WD_OPERATION_FAILED);
    backend.setInterfaceFailure(usbkit::WD_STATUS_SUCCESS);
    EXPECT_EQ(backend.setInterface(1, 0, 0), usbkit::WD_STATUS_SUCCESS);
}

// The descriptor stays intact while the pipe list is empty, so a transfer fails for want of a pipe
// and not for want of a device.
TEST_F(Arrival, NoEndpoints) {
    backend.setNoEndpoints(true);
    backend.start(match());
    pollOnce(backend);
    usbkit::BackendDevice dev;
    ASSERT_TRUE(backend.describe(1, dev));
    EXPECT_TRUE(dev.pipes.empty());
    EXPECT_EQ(dev.descriptor.idProduct, 0x2005);
    EXPECT_EQ(transferTo(1), usbkit::WD_PIPE_NOT_FOUND);
}

class Faults : public SimFixture {};

// Two faults are used up by the next two transfers, whichever pipe they name: one I2C, one GPIO.
// The requests never reach the board, so neither its counter nor the chip's register changes, and
// the third transfer works normally.
TEST_F(Faults, InjectedTimeOutsMissTheBoard) {
    backend.injectTimeOuts(2);
    EXPECT_EQ(send(sim::kI2cOutPipe, {0, 0x88, 0x10, 0x42}), usbkit::WD_TIME_OUT_EXPIRED);
    EXPECT_EQ(backend.board()->requestCount(sim::kI2cOutPipe), 0);
    EXPECT_EQ(chip().reg(0x10), 0x00);
    EXPECT_EQ(send(sim::kGpioOutPipe, {0xFF, 0xFF, 0, 0}), usbkit::WD_TIME_OUT_EXPIRED);
    EXPECT_EQ(send(sim::kI2cOutPipe, {0, 0x88, 0x10, 0x42}), usbkit::WD_STATUS_SUCCESS);
    EXPECT_EQ(reply(sim::kI2cInPipe), (Bytes{3}));
    EXPECT_EQ(backend.board()->lastRequest(sim::kI2cOutPipe), (Bytes{0, 0x88, 0x10, 0x42}));
}

// Without an argument one fault is injected. It strikes before the reply is taken, so a retry of
// the read still gets it, unlike a read into a short buffer, which uses the reply up.
TEST_F(Faults, InjectedTimeOutOnReadKeepsTheReply) {
    send(sim::kI2cOutPipe, {0, 0x88, 0x10});
    backend.injectTimeOuts();
    Received r = receive(sim::kI2cInPipe);
    EXPECT_EQ(r.status, usbkit::WD_TIME_OUT_EXPIRED);
    EXPECT_EQ(r.transferred, 0u);
    EXPECT_EQ(reply(sim::kI2cInPipe), (Bytes{2}));
}

class Timing : public SimFixture {};

TEST_F(Timing, TransfersCostAboutOneMillisecond) {
    // The fixture sets the cost to zero, so the default has to be put back first.
    backend.setTransferTimeUs(sim::SimBackend::kDefaultTransferTimeUs);
    const uint64_t t0 = clock.nowUs();
    send(sim::kI2cOutPipe, {1, 0x89, 0x00});
    EXPECT_EQ(clock.nowUs() - t0, 1000u);
    receive(sim::kI2cInPipe);
    // The read costs as much as the write: 1000 us each.
    EXPECT_EQ(clock.nowUs() - t0, 2000u);
}

// A failed transfer costs its whole time-out with no transfer time added: 1000 ms in the fixture's
// receive, 250 ms in the direct call below.
TEST_F(Timing, TimeOutsCostTheirTimeOut) {
    backend.setTransferTimeUs(1000);
    uint64_t t0 = clock.nowUs();
    EXPECT_EQ(receive(sim::kGpioInPipe).status, usbkit::WD_TIME_OUT_EXPIRED);
    EXPECT_EQ(clock.nowUs() - t0, 1'000'000u) << "no reply pending";

    t0 = clock.nowUs();
    backend.injectTimeOuts();
    DWORD n = 0;
    uint8_t req[] = {0xFF, 0xFF, 0, 0};
    EXPECT_EQ(backend.transfer(id, sim::kGpioOutPipe, false, req, 4, &n, 250), usbkit::WD_TIME_OUT_EXPIRED);
    EXPECT_EQ(clock.nowUs() - t0, 250'000u) << "injected";
}

// Zero also removes the cost of time-outs, both for a missing reply and for an injected fault;
// otherwise each would add 1000 ms here.
TEST_F(Timing, ZeroTransferTimeMakesEverythingInstant) {
    const uint64_t t0 = clock.nowUs();
    send(sim::kI2cOutPipe, {1, 0x89, 0x00});
    receive(sim::kI2cInPipe);
    EXPECT_EQ(receive(sim::kI2cInPipe).status, usbkit::WD_TIME_OUT_EXPIRED);
    backend.injectTimeOuts();
    send(sim::kI2cOutPipe, {1, 0x89, 0x00});
    EXPECT_EQ(clock.nowUs(), t0);
}

// No reply is pending, so an attached board would have used up the full time-out; a missing one
// must answer without waiting.
TEST_F(Timing, DisconnectedTransfersFailAtOnce) {
    backend.setTransferTimeUs(1000);
    backend.unplug();
    const uint64_t t0 = clock.nowUs();
    EXPECT_EQ(receive(sim::kI2cInPipe).status, usbkit::WD_DEVICE_DISCONNECTED);
    EXPECT_EQ(clock.nowUs(), t0);
}

}  // namespace
