// The guarded and quick transfer routines on the simulated board: closed link, detach,
// time-out, Count 0, the status shapes, and one transfer at a time.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "link/adapter_link.h"
#include "link/link_state.h"
#include "link/log.h"
#include "link/pipes.h"
#include "pipes_fixture.h"
#include "support/sim_fixture.h"

using namespace pipetest;
using namespace testsupport;
using lnk::Link;
using lnk::PipeTransfer;
using lnk::Shared;

namespace {

class PipesTest : public SimFixture {
protected:
    void SetUp() override {
        // An override replaces the fixture's SetUp, so the base has to be called by hand, and
        // first, before anything here builds on it.
        SimFixture::SetUp();
        lnk::InitColors();
    }
    // The log and trace are emptied after the open, so the tests can compare them whole and see
    // only what their own transfers left.
    void openLink() {
        lnk::Open_Usb();
        lnk::ClearLogForTests();
        clearTrace();
    }
    // Sensor-window register write: 0, address byte, register, value.
    static void fillWrite(uint8_t reg, uint8_t value) {
        // Prepare takes the pipe number and the byte count. The buffer assigned next must have
        // exactly that many bytes, here four.
        PipeTransfer().Prepare(2, 4);
        PipeTransfer().Buffer = {0, 0x88, reg, value};
    }
    // The first byte is the number of registers to read, and 0x89 is the write's 0x88 with its
    // lowest bit set. This only sends the request; the values come with a later read from pipe
    // 130.
    static void fillRead(uint8_t reg, uint8_t n) {
        PipeTransfer().Prepare(2, 3);
        PipeTransfer().Buffer = {n, 0x89, reg};
    }
};

TEST_F(PipesTest, GuardedRoutinesOnAClosedLinkLogAndTransferNothing) {
    PipeTransfer().Prepare(130, 3);
    lnk::GuardedReadPipe();
    // Prepare leaves the buffer zeroed, and a refused read does not touch it.
    EXPECT_EQ(PipeTransfer().Buffer, std::vector<uint8_t>(3, 0));
    fillWrite(0, 1);
    lnk::GuardedWritePipe();
    EXPECT_EQ(log(), Entry("ReadPipe .. USB Not opened") + Entry("Write GPIOPipe .. USB Not opened"));
    EXPECT_TRUE(trace().empty());
}

TEST_F(PipesTest, GuardedWriteAndReadReachTheChip) {
    openLink();
    fillWrite(5, 0xA7);
    lnk::GuardedWritePipe();
    // 130 is 0x82, the IN side of endpoint 2. Eight bytes are asked for but the board sends one,
    // the count 3, so the other seven keep their zeros.
    PipeTransfer().Prepare(130, 8);
    lnk::GuardedReadPipe();
    EXPECT_EQ(PipeTransfer().Buffer, (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0}));  // address, register, value
    fillRead(5, 1);
    lnk::GuardedWritePipe();
    // A register read answers with the count first and the values after it, so one register needs
    // room for two bytes.
    PipeTransfer().Prepare(130, 2);
    lnk::GuardedReadPipe();
    EXPECT_EQ(PipeTransfer().Buffer, (std::vector<uint8_t>{1, 0xA7}));
    EXPECT_EQ(trace(), (std::vector<std::string>{"OUT 2 00 88 05 A7", "IN 130 03", "OUT 2 01 89 05", "IN 130 01 A7"}));
    EXPECT_TRUE(log().isEmpty());
    EXPECT_FALSE(Link().UsbError);
    EXPECT_FALSE(Link().PipeList.empty());
}

TEST_F(PipesTest, GuardedReadAfterDetachLogsTheDeviceInfoFailure) {
    openLink();
    backend->unplug();
    // The yield delivers the detach, and the log is cleared afterwards so that the detach entry
    // does not mix with the read's. UsbOpened is still set, so the read gets past the closed-link
    // check and fails at the device query.
    forms::DoEvents();
    lnk::ClearLogForTests();
    PipeTransfer().Prepare(130, 3);
    lnk::GuardedReadPipe();
    EXPECT_EQ(log(), Entry("ReadPipe: WDU_GetDeviceInfo() failed:\r\nerror &H20000001 (Invalid handle)\r\n"));
    EXPECT_TRUE(Link().UsbError);
    EXPECT_EQ(PipeTransfer().Buffer, std::vector<uint8_t>(3, 0));
}

TEST_F(PipesTest, GuardedTimeOutAndNoEndpointsAreLogged) {
    openLink();
    PipeTransfer().Prepare(130, 3);
    lnk::GuardedReadPipe();  // nothing pending: the board times out
    EXPECT_EQ(log(), Entry("ReadPipe: WDU_Transfer() failed: error &H20000005 (Time-out expired)"));
    EXPECT_EQ(trace(), (std::vector<std::string>{"TIMEOUT 130"}));

    // The link has to be closed first, because opening an open link only logs and would not start
    // afresh with the changed board.
    lnk::Close_Usb();
    backend->setNoEndpoints(true);
    openLink();
    fillWrite(0, 0);
    // A guarded routine loads the pipe list before it transfers, so a device without endpoints is
    // refused there and nothing reaches the trace.
    lnk::GuardedWritePipe();
    EXPECT_EQ(log(), Entry("  No pipes are defined for this device \r\nother than the default pipe (number 0)"));
    EXPECT_TRUE(trace().empty());
}

TEST_F(PipesTest, CountZeroPassesNoBuffer) {
    openLink();
    PipeTransfer().Prepare(2, 0);
    lnk::GuardedWritePipe();
    lnk::QuickWritePipe();
    // The trace lines carry no data bytes: an empty transfer is still sent, by both routines.
    EXPECT_EQ(trace(), (std::vector<std::string>{"OUT 2", "OUT 2"}));
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(PipesTest, QuickRoutinesPaintTheActiveFormAndStopALoopOnFailure) {
    AttachForm w;
    openLink();
    // The flag is set beforehand to show that a successful quick transfer does not clear it, which
    // a guarded caller's error state relies on.
    Link().UsbError = true;  // the quick routines leave it alone
    Shared().CollectRunning = true;
    fillRead(0, 2);
    lnk::QuickWritePipe();
    // Two registers were asked for, so the reply is a count and two values, three bytes.
    PipeTransfer().Prepare(130, 3);
    lnk::QuickReadPipe();
    EXPECT_EQ(w.shape->fillColorIndex(), 10);
    EXPECT_TRUE(Shared().CollectRunning);

    // The one pending reply has been taken, so this read times out. The only signs of it are the
    // colour 12 and the stopped loop, since quick routines log nothing.
    PipeTransfer().Prepare(130, 3);
    lnk::QuickReadPipe();  // nothing pending any more: time-out
    EXPECT_EQ(w.shape->fillColorIndex(), 12);
    EXPECT_FALSE(Shared().CollectRunning);
    EXPECT_EQ(PipeTransfer().Buffer, std::vector<uint8_t>(3, 0));
    EXPECT_TRUE(Link().UsbError);
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(PipesTest, QuickRoutinesOnAClosedLinkOrAfterDetachFailQuietly) {
    AttachForm w;
    // The order matters: the first round needs a link that was never opened, the second opens it
    // and pulls the device.
    for (bool detach : {false, true}) {
        SCOPED_TRACE(detach ? "after detach" : "never opened");
        if (detach) {
            openLink();
            backend->unplug();
            forms::DoEvents();
        }
        // Colour and loop flag are reset each round, so the second cannot pass on what the first
        // left behind.
        w.shape->setFillColorIndex(0);
        Shared().CollectRunning = true;
        fillWrite(0, 1);
        lnk::QuickWritePipe();
        EXPECT_EQ(w.shape->fillColorIndex(), detach ? 12 : 12);
        EXPECT_FALSE(Shared().CollectRunning);
        // The log is not expected to be empty here, because in the second round it holds the
        // detach entry.
        EXPECT_FALSE(log().contains("QuickWrite"));
    }
}

TEST_F(PipesTest, QuickRoutinesSkipThePaintingWithoutShpAttach) {
    QWidget plain;
    Link().ActiveDeviceForm = &plain;
    openLink();
    fillWrite(0, 1);
    lnk::QuickWritePipe();  // must not crash
    // This covers having no active window at all, and also drops the pointer before the local
    // widget goes away.
    Link().ActiveDeviceForm = nullptr;
    lnk::QuickWritePipe();
    // Both writes went out: a missing shape skips the painting, not the transfer.
    EXPECT_EQ(trace().size(), 2u);
}

// A click that arrives while an exchange is on its way waits until the exchange is done.
TEST_F(PipesTest, UserInputDuringATransferWaitsForTheNextOrdinaryYield) {
    AttachForm w;
    openLink();
    ClickTarget target;
    // The request object is shared, so a handler run in the middle of an exchange would replace
    // the pipe, count and bytes the first operation is still using.
    target.onPress = [] {
        // A second operation with its own request: it must not run inside the first.
        PipeTransfer().Prepare(2, 4);
        PipeTransfer().Buffer = {0, 0x88, 9, 0x55};
        lnk::QuickWritePipe();
    };
    bool posted = false;
    forms::SetYieldHook([&] {
        // The hook acts once, at the first yield with a transfer in flight, the moment a real
        // click would do harm.
        if (posted || !forms::TransferInFlight()) return;
        posted = true;
        const QPointF at(1, 1);
        QCoreApplication::postEvent(&target, new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                             Qt::LeftButton, Qt::NoModifier));
        // Delivered directly as well: the hold must catch this one too.
        QMouseEvent direct(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &direct);
    });
    {
        // The scope spans both calls, so input is held between the write and its reply too, not
        // only inside each transfer.
        forms::TransferScope exchange;  // one exchange: the write and its reply
        fillRead(0, 1);
        lnk::QuickWritePipe();
        PipeTransfer().Prepare(130, 2);
        lnk::QuickReadPipe();
        EXPECT_EQ(PipeTransfer().Buffer, (std::vector<uint8_t>{1, 0}));
    }
    forms::SetYieldHook(nullptr);
    // Leaving the scope does not run the held clicks by itself; they wait for the next ordinary
    // yield below.
    EXPECT_EQ(trace(), (std::vector<std::string>{"OUT 2 01 89 00", "IN 130 01 00"}));
    // Both clicks, posted and sent directly, are delivered now, which gives two equal writes: held
    // input is delayed, not dropped or merged.
    forms::DoEvents();
    EXPECT_EQ(trace(), (std::vector<std::string>{"OUT 2 01 89 00", "IN 130 01 00", "OUT 2 00 88 09 55",
                                                 "OUT 2 00 88 09 55"}));
}

}  // namespace
