// The window-owned pair, the raw exchange and the replies of every kind on the simulated board:
// failure table with its log lines and flags, the write's one ordinary yield, the raw exchange
// held across its yield, and the status a reply carries.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <functional>

#include "link/adapter_link.h"
#include "link/exchange.h"
#include "link/link_state.h"
#include "link/log.h"
#include "link/pipes.h"
#include "pipes_fixture.h"
#include "platform/forms/shape.h"
#include "sim/registerfilechip.h"
#include "support/sim_fixture.h"

using namespace pipetest;
using namespace testsupport;
using lnk::Link;
using lnk::PipeTransfer;
using lnk::Shared;

namespace {

constexpr int kBlue = 9;  // a colour no transfer routine paints

class TransferKindsTest : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        lnk::InitColors();
    }
    void openLink() {
        lnk::Open_Usb();
        ASSERT_TRUE(Link().UsbOpened);
        lnk::ClearLogForTests();
        clearTrace();
    }
    // A loop is running and nothing has failed yet.
    static void loopRunning() {
        Shared().CollectRunning = true;
        Shared().AbortRequested = false;
        Link().UsbError = false;
    }
    static void fillWrite(uint8_t reg, uint8_t value) {
        PipeTransfer().Prepare(2, 4);
        PipeTransfer().Buffer = {0, 0x88, reg, value};
    }
};

// One row of the failure table: how the link is spoilt, and what each routine leaves.
struct FailureCase {
    const char* name;
    std::function<void(sim::SimBackend&)> spoil;  // run after the link is open; null: link closed
    bool beforeOpen;                              // the spoiling is in the board as it attaches
    uint32_t pipeOut = 2, pipeIn = 130;           // a pipe the board lacks makes the transfer fail
    QString writeLog, readLog;
    bool readStopsTheLoop;
    std::vector<std::string> trace;
};

const QString kNoPipes = Entry(
    QStringLiteral("  No pipes are defined for this device \r\nother than the default pipe (number 0)"));

std::vector<FailureCase> failureCases() {
    const QString infoFailed =
        QStringLiteral("WritePipe: WDU_GetDeviceInfo() failed:\r\nerror &H20000004 (Operation failed)\r\n");
    return {
        {"LinkClosed", nullptr, false, 2, 130, {}, {}, false, {}},
        {"DeviceInformationFails",
         [](sim::SimBackend& b) { b.setDeviceInfoFailure(usbkit::WD_OPERATION_FAILED); },
         false,
         2,
         130,
         Entry(infoFailed),
         {},
         true,
         {}},
        {"NoPipes",
         [](sim::SimBackend& b) { b.setNoEndpoints(true); },
         true,
         2,
         130,
         kNoPipes + Entry("Write Pipe failed"),
         kNoPipes + Entry("Read Pipe failed"),
         false,
         {}},
        {"TransfersTimeOut",
         [](sim::SimBackend& b) { b.injectTimeOuts(2); },
         false,
         2,
         130,
         Entry("WritePipe: WDU_Transfer() failed: error &H20000005 (Time-out expired)") +
             Entry("Write Pipe failed"),
         Entry("Read Pipe failed"),
         true,
         {"TIMEOUT 2", "TIMEOUT 130"}},
        {"TransfersFail",
         [](sim::SimBackend&) {},
         false,
         3,
         131,
         Entry("WritePipe: WDU_Transfer() failed: error &H20000008 (Pipe not found)") +
             Entry("Write Pipe failed"),
         Entry("Read Pipe failed"),
         true,
         {}},
    };
}

class WindowPipeFailureTest : public TransferKindsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WindowPipeFailureTest, LogsAndFlagsAsTheTableSays) {
    const FailureCase& c = GetParam();
    AttachForm w(kBlue);
    if (c.spoil && c.beforeOpen) c.spoil(*backend);
    if (c.spoil) openLink();
    if (c.spoil && !c.beforeOpen) c.spoil(*backend);
    loopRunning();
    const bool logged = !c.writeLog.isEmpty();

    PipeTransfer().Prepare(c.pipeOut, 4);
    PipeTransfer().Buffer = {0, 0x88, 0, 0x12};
    lnk::WindowWritePipe();
    EXPECT_EQ(log(), c.writeLog);
    // The write never touches a loop flag; only its log sets UsbError.
    EXPECT_TRUE(Shared().CollectRunning);
    EXPECT_FALSE(Shared().AbortRequested);
    EXPECT_EQ(Link().UsbError, logged);

    lnk::ClearLogForTests();
    Link().UsbError = false;
    PipeTransfer().Prepare(c.pipeIn, 2);
    lnk::WindowReadPipe();
    EXPECT_EQ(log(), c.readLog);
    EXPECT_EQ(Shared().CollectRunning, !c.readStopsTheLoop);
    EXPECT_EQ(Shared().AbortRequested, c.readStopsTheLoop);
    EXPECT_EQ(Link().UsbError, !c.readLog.isEmpty());
    EXPECT_EQ(PipeTransfer().Buffer, std::vector<uint8_t>(2, 0));  // the caller's fresh buffer

    EXPECT_EQ(trace(), c.trace);
    EXPECT_EQ(w.shape->fillColorIndex(), kBlue);  // never painted
}

INSTANTIATE_TEST_SUITE_P(FailureTable, WindowPipeFailureTest, ::testing::ValuesIn(failureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferKindsTest, WindowPairMovesBytesAndChangesNoFlagOnSuccess) {
    AttachForm w(kBlue);
    openLink();
    loopRunning();
    Link().UsbError = true;  // never cleared by the pair
    Link().PipeList.clear();
    fillWrite(5, 0xA7);
    EXPECT_EQ(lnk::WindowWritePipe(), 0u);
    PipeTransfer().Prepare(2, 3);
    PipeTransfer().Buffer = {1, 0x89, 5};
    lnk::WindowWritePipe();
    PipeTransfer().Prepare(130, 2);
    EXPECT_EQ(lnk::WindowReadPipe(), 0u);
    EXPECT_EQ(PipeTransfer().Buffer, (std::vector<uint8_t>{1, 0xA7}));
    EXPECT_EQ(PipeTransfer().BytesTransferred, 2u);
    EXPECT_EQ(trace(), (std::vector<std::string>{"OUT 2 00 88 05 A7", "OUT 2 01 89 05", "IN 130 01 A7"}));
    EXPECT_EQ(Link().DeviceHandle, Link().AttachContext.Device);
    EXPECT_EQ(Link().PipeList.size(), 4u);
    EXPECT_EQ(Link().LastUsbStatus, 0u);
    EXPECT_TRUE(log().isEmpty());
    EXPECT_TRUE(Link().UsbError);
    EXPECT_TRUE(Shared().CollectRunning);
    EXPECT_FALSE(Shared().AbortRequested);
    EXPECT_EQ(w.shape->fillColorIndex(), kBlue);
}

// Only the read's failure stops a loop: a failed write shows in the log, and the read after it
// goes on with the loop still running.
TEST_F(TransferKindsTest, AFailedWriteThenAGoodReadLeavesTheLoopRunning) {
    openLink();
    lnk::Send(lnk::TransferKind::Quick, 2, lnk::I2cRequest(0, 0x88, {0, 0x12}));  // its reply waits on 130
    loopRunning();
    PipeTransfer().Prepare(3, 3);  // no such pipe
    PipeTransfer().Buffer = {0, 0x88, 1};
    EXPECT_EQ(lnk::WindowWritePipe(), usbkit::WD_PIPE_NOT_FOUND);
    PipeTransfer().Prepare(130, 2);
    EXPECT_EQ(lnk::WindowReadPipe(), 0u);
    EXPECT_EQ(PipeTransfer().Buffer, (std::vector<uint8_t>{3, 0}));
    EXPECT_EQ(log(), Entry("WritePipe: WDU_Transfer() failed: error &H20000008 (Pipe not found)") +
                         Entry("Write Pipe failed"));
    EXPECT_TRUE(Shared().CollectRunning);
    EXPECT_FALSE(Shared().AbortRequested);
}

TEST_F(TransferKindsTest, WindowPairWithCountZeroPassesNoBuffer) {
    openLink();
    PipeTransfer().Prepare(2, 0);
    EXPECT_EQ(lnk::WindowWritePipe(), 0u);
    EXPECT_TRUE(PipeTransfer().Buffer.empty());
    EXPECT_EQ(trace(), (std::vector<std::string>{"OUT 2"}));
}

// The write yields once, after its checks and before its transfer, as an ordinary yield: a
// click runs there and may make an exchange of its own, and the caller's request still goes
// out as the caller prepared it. The read never yields.
TEST_F(TransferKindsTest, WindowWriteYieldsOnceBeforeItsTransferAndKeepsTheCallersBytes) {
    openLink();
    ClickTarget target;
    target.onPress = [] {
        fillWrite(9, 0x55);
        lnk::WindowWritePipe();
        PipeTransfer().Prepare(130, 2);  // and leaves its read buffer in the record
    };
    std::vector<bool> inFlight;
    std::vector<size_t> traceAtYield;
    forms::SetYieldHook([&] {
        inFlight.push_back(forms::TransferInFlight());
        traceAtYield.push_back(trace().size());
        if (inFlight.size() == 1) postClick(target);
    });
    fillWrite(0, 0x12);
    lnk::WindowWritePipe();
    forms::SetYieldHook(nullptr);
    // Two yields: the caller's, and the one inside the click's own write.
    ASSERT_EQ(inFlight.size(), 2u);
    EXPECT_FALSE(inFlight[0]);
    EXPECT_EQ(traceAtYield[0], 0u);  // nothing sent before the yield
    EXPECT_EQ(trace(), (std::vector<std::string>{"OUT 2 00 88 09 55", "OUT 2 00 88 00 12"}));
    EXPECT_EQ(PipeTransfer().Buffer, (std::vector<uint8_t>{0, 0x88, 0, 0x12}));

    const long long before = forms::YieldCount();
    PipeTransfer().Prepare(130, 2);
    lnk::WindowReadPipe();
    EXPECT_EQ(forms::YieldCount(), before);
}

// The raw exchange: kit write, one yield, kit read, nothing else; a click posted in its yield
// runs after the read.
TEST_F(TransferKindsTest, RawExchangeTouchesNoShapeOrFlagAndHoldsTheExchangeAcrossItsYield) {
    AttachForm w(kBlue);
    openLink();
    ClickTarget target;
    target.onPress = [] { lnk::Send(lnk::TransferKind::Quick, 2, {0, 0x88, 9, 0x55}); };
    int yields = 0;
    forms::SetYieldHook([&] {
        if (yields++ == 0) {
            EXPECT_TRUE(forms::TransferInFlight());
            postClick(target);
        }
    });
    loopRunning();
    Link().UsbError = true;
    const lnk::Reply r = lnk::RawExchange({2, 0x88, 0, 0x20, 0x76}, 3);
    forms::SetYieldHook(nullptr);
    EXPECT_EQ(yields, 1);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.bytes, (std::vector<uint8_t>{4, 0, 0}));
    EXPECT_EQ(trace(), (std::vector<std::string>{"OUT 2 02 88 00 20 76", "IN 130 04"}));
    forms::DoEvents();
    EXPECT_EQ(trace().back(), "OUT 2 00 88 09 55");
    EXPECT_EQ(trace().size(), 3u);

    // A failure only leaves its status; no log, no shape, no flag.
    w.shape->setFillColorIndex(kBlue);
    loopRunning();
    backend->injectTimeOuts(2);
    const lnk::Reply failed = lnk::RawExchange({2, 0x89, 2}, 3);
    EXPECT_EQ(failed.status, usbkit::WD_TIME_OUT_EXPIRED);
    EXPECT_EQ(failed.bytes, (std::vector<uint8_t>{0, 0, 0}));  // the reply of nothing asked for
    EXPECT_EQ(w.shape->fillColorIndex(), kBlue);
    EXPECT_TRUE(Shared().CollectRunning);
    EXPECT_FALSE(Shared().AbortRequested);
    EXPECT_FALSE(Link().UsbError);
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(TransferKindsTest, RawExchangeDoesNotAskWhetherTheLinkIsOpen) {
    openLink();
    Link().UsbOpened = false;  // the sequence window opens with Open_Usb and never looks
    const lnk::Reply r = lnk::RawExchange({2, 0x88, 0, 0, 0}, 3);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(Link().LastUsbStatus, 0u);
    EXPECT_EQ(trace(), (std::vector<std::string>{"OUT 2 02 88 00 00 00", "IN 130 04"}));
}

// What a reply says, by kind and outcome.
struct ReplyCase {
    const char* name;
    lnk::TransferKind kind;
    std::function<void(sim::SimBackend&)> before;  // run before the open; null: link left closed
    uint32_t status;
    std::vector<uint8_t> bytes;
    uint32_t transferred;
};

std::vector<ReplyCase> replyCases() {
    using K = lnk::TransferKind;
    auto none = [](sim::SimBackend&) {};
    return {
        {"QuickSuccess", K::Quick, none, 0, {1, 0x24, 0}, 2},
        {"GuardedSuccess", K::Guarded, none, 0, {1, 0x24, 0}, 2},
        {"WindowSuccess", K::Window, none, 0, {1, 0x24, 0}, 2},
        {"RawSuccess", K::Raw, none, 0, {1, 0x24, 0}, 2},
        {"QuickShortReply",
         K::Quick,
         [](sim::SimBackend& b) { b.board()->shortenNextReply(1); },
         0,
         {1, 0, 0},
         1},
        {"QuickTimeOut",
         K::Quick,
         [](sim::SimBackend& b) { b.injectTimeOuts(2); },
         usbkit::WD_TIME_OUT_EXPIRED,
         {0, 0, 0},
         0},
        {"GuardedClosed", K::Guarded, nullptr, lnk::kNotOpened, {0, 0, 0}, 0},
        {"WindowClosed", K::Window, nullptr, lnk::kNotOpened, {0, 0, 0}, 0},
        {"WindowNoPipes",
         K::Window,
         [](sim::SimBackend& b) { b.setNoEndpoints(true); },
         usbkit::WD_PIPE_NOT_FOUND,
         {0, 0, 0},
         0},
        {"GuardedDeviceInformationFails",
         K::Guarded,
         [](sim::SimBackend& b) { b.setDeviceInfoFailure(usbkit::WD_DEVICE_NOT_FOUND); },
         usbkit::WD_DEVICE_NOT_FOUND,
         {0, 0, 0},
         0},
    };
}

class ReplyStatusTest : public TransferKindsTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyStatusTest, CarriesTheStatusAndTheBytesAskedFor) {
    const ReplyCase& c = GetParam();
    if (c.before) {
        c.before(*backend);
        openLink();
        std::dynamic_pointer_cast<sim::RegisterFileChip>(backend->board()->device(0x44))->setReg(0, 0x24);
    }
    const lnk::Reply r = lnk::Exchange(c.kind, lnk::I2cRequest(1, 0x89, {0}), 3);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.ok(), c.status == 0);
    EXPECT_EQ(r.bytes, c.bytes);
    EXPECT_EQ(r.transferred, c.transferred);
    EXPECT_EQ(r[7], 0);  // past the reply
    // The record holds the same reply for the old readers.
    EXPECT_EQ(PipeTransfer().Buffer, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReplyStatusTest, ::testing::ValuesIn(replyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
