// Opening and closing the link against the simulated board: log texts, flags, the attach
// wait, and the failures of init, attach and interface selection.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "link/adapter_link.h"
#include "link/link_state.h"
#include "link/log.h"
#include "support/sim_fixture.h"

using namespace testsupport;
using lnk::Link;

namespace {

// The tests match log text letter for letter, double space included. Counting this text in the log
// also tells how often the kit was initialised.
const QString kSetup = QStringLiteral("Setting eventable up,  verifing that the device is attached...\r\n");
// The handle is logged in hex, so &H1001 here is the 0x1001 that the tests expect in DeviceHandle.
const QString kAttach = QStringLiteral(
    "DeviceAttach: Received and accepted attach for \r\nvendor ID &H1234 product ID &H2005\r\n"
    "device handle &H1001");

class AdapterLinkTest : public SimFixture {};

TEST_F(AdapterLinkTest, OpenAndCloseLogExactlyAndTrackTheLink) {
    lnk::Open_Usb();
    EXPECT_TRUE(Link().UsbOpened);
    EXPECT_FALSE(Link().UsbError);
    EXPECT_TRUE(Link().DeviceAttached);
    EXPECT_EQ(Link().DeviceHandle, 0x1001u);
    EXPECT_GT(Link().DriverHandle, 0);
    // A successful open writes three entries. The third has an empty text, so only its stamp
    // shows.
    EXPECT_EQ(log(), Entry(kSetup) + Entry(kAttach) + Entry(QString()));
    EXPECT_EQ(trace(), (std::vector<std::string>{"ATTACH"}));

    lnk::Close_Usb();
    EXPECT_FALSE(Link().UsbOpened);
    // Close_Usb leaves DeviceAttached as it was; handles keep their values.
    EXPECT_TRUE(Link().DeviceAttached);
    // A kept handle value does not mean an open link. After a close, only UsbOpened among these
    // fields tells the two states apart.
    EXPECT_EQ(Link().DeviceHandle, 0x1001u);
    EXPECT_EQ(log(), Entry(kSetup) + Entry(kAttach) + Entry(QString()));

    // A close while closed does nothing at all.
    lnk::Close_Usb();
    EXPECT_EQ(log(), Entry(kSetup) + Entry(kAttach) + Entry(QString()));
}

TEST_F(AdapterLinkTest, AttachArrivesLateInsideTheWait) {
    // 9000 polls is less than the 10000 yields Open_Usb spends waiting, so the attach still
    // arrives in time and UsbError stays clear.
    backend->setAttachAfterPolls(9000);
    lnk::Open_Usb();
    EXPECT_EQ(Link().DeviceHandle, 0x1001u);
    EXPECT_FALSE(Link().UsbError);
}

TEST_F(AdapterLinkTest, OpenYieldsOnceBeforeInitTenThousandTimesForTheAttachAndTwiceAfter) {
    // Where the attach arrives among the yields: the pump runs inside each of them, in order.
    backend->setAttachAfterPolls(9000);
    // -1 stands for "not seen yet"; the hook tests for it so that only the first yield with a
    // device handle is recorded.
    long long attachedAt = -1;
    const long long before = forms::YieldCount();
    // The hook captures locals by reference, so it has to be taken out again before the test
    // returns.
    forms::SetYieldHook([&] {
        if (attachedAt < 0 && Link().AttachContext.Device != 0) attachedAt = forms::YieldCount() - before;
    });
    lnk::Open_Usb();
    forms::SetYieldHook(nullptr);
    // The total is 10003 although the device is there after about 9000 yields: the wait does not
    // end early when the attach comes.
    EXPECT_EQ(forms::YieldCount() - before, 1 + 10000 + 2);
    // The board answers its 9000th poll after the init; the hook sees the handle one yield later.
    EXPECT_EQ(attachedAt, 1 + 9000 + 1);
    EXPECT_EQ(Link().DeviceHandle, 0x1001u);
}

TEST_F(AdapterLinkTest, TraceIsKeptInMemoryOnlyWhenAskedAndAlwaysReachesItsFile) {
    usbkit::Trace& t = usbkit::Trace::instance();
    // The trace is one instance for the whole process, so keeping lines is switched back on below
    // for the tests that compare trace().
    t.setKeepLines(false);
    // Named per process: test runs side by side must not share the file.
    const std::string path =
        ::testing::TempDir() + "luxbench_trace_test_" + std::to_string(::getpid()) + ".txt";
    std::string why;
    ASSERT_TRUE(t.setFile(path, false, &why)) << why;
    lnk::Open_Usb();
    lnk::Close_Usb();
    // Closing comes before reading back, so that no line can still sit in a buffer when the file
    // is opened.
    t.closeFile();
    t.setKeepLines(true);
    EXPECT_TRUE(trace().empty());
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    std::remove(path.c_str());
    // fgets keeps the line end, so the comparison also proves that the attach has a line of its
    // own.
    EXPECT_STREQ(line, "ATTACH\n");
}

TEST_F(AdapterLinkTest, OpenWhileOpenOnlyLogsAlreadyOpened) {
    lnk::Open_Usb();
    const QString before = log();
    lnk::Open_Usb();
    EXPECT_EQ(log(), before + Entry(QStringLiteral("Already Opened")));
    // The trace still holds the single ATTACH of the first open: the second call did not start the
    // device again.
    EXPECT_EQ(trace().size(), 1u);
}

TEST_F(AdapterLinkTest, OpenAskedForDuringTheAttachWaitCountsAsOpen) {
    // The counter starts with the yield before the init, so 500 falls well inside the attach wait.
    // Testing for equality lets the nested open run once, even if that call yields and enters the
    // hook again.
    int nested = 0;
    forms::SetYieldHook([&] {
        // A click arriving inside the 10000 yields that opens the link again.
        if (++nested == 500) lnk::Open_Usb();
    });
    lnk::Open_Usb();
    forms::SetYieldHook(nullptr);
    EXPECT_TRUE(Link().UsbOpened);
    EXPECT_EQ(Link().DeviceHandle, 0x1001u);
    // The nested call finds the link already marked open while the outer call is still waiting.
    // Setting that mark only after the wait would initialise the kit twice.
    EXPECT_TRUE(log().contains(Entry(QStringLiteral("Already Opened"))));
    EXPECT_EQ(log().count(kSetup), 1);  // the kit was initialised once
    EXPECT_EQ(trace(), (std::vector<std::string>{"ATTACH"}));
}

TEST_F(AdapterLinkTest, NoAttachLeavesTheLinkOpenWithoutDevice) {
    // With the board unplugged first, no attach ever arrives: the wait runs out and the device
    // query fails on handle 0. The link stays open all the same, so UsbOpened alone does not
    // promise a device.
    backend->unplug();
    lnk::Open_Usb();
    EXPECT_TRUE(Link().UsbOpened);
    EXPECT_TRUE(Link().UsbError);
    EXPECT_EQ(Link().DeviceHandle, 0u);
    EXPECT_EQ(log(), Entry(kSetup) + Entry(QStringLiteral("WriteGPIOPipe: WDU_GetDeviceInfo() failed:\r\n"
                                                          "error &H20000001 (Invalid handle)\r\n")));
}

TEST_F(AdapterLinkTest, FailedInitKeepsTheLinkClosed) {
    // Without a backend the kit's init fails, and Open_Usb has to undo its claim on the link, or
    // the second open below would only log "Already Opened".
    usbkit::SetBackend(nullptr);
    lnk::Open_Usb();
    EXPECT_FALSE(Link().UsbOpened);
    EXPECT_TRUE(Link().UsbError);
    EXPECT_EQ(log(), Entry(kSetup) + Entry(QStringLiteral("Form_Activate(): Failed to initialize USB driver: "
                                                          "error &H2000000C\r\n(USB backend unavailable)")));
    // The failed open does not block the next one.
    usbkit::SetBackend(backend);
    lnk::Open_Usb();
    EXPECT_TRUE(Link().UsbOpened);
}

TEST_F(AdapterLinkTest, FailedInterfaceSelectionRefusesTheDevice) {
    // The attach itself arrives, but selecting the interface fails, so the context keeps no
    // device. Open_Usb then ends as it does without a board, which is why the log closes with the
    // device query's error.
    backend->setInterfaceFailure(usbkit::WD_OPERATION_FAILED);
    lnk::Open_Usb();
    EXPECT_EQ(Link().AttachContext.Device, 0u);
    EXPECT_FALSE(Link().DeviceAttached);
    EXPECT_TRUE(
        log().contains(Entry(QStringLiteral("DeviceAttach: WDU_SetInterface failed\r\n"
                                            "(num.  0 alternate  0)\r\ndevice &H1001: error &H20000004\r\n"
                                            "(Operation failed)"))));
    EXPECT_TRUE(
        log().endsWith(Entry(QStringLiteral("WriteGPIOPipe: WDU_GetDeviceInfo() failed:\r\n"
                                            "error &H20000001 (Invalid handle)\r\n"))));
}

TEST_F(AdapterLinkTest, DetachWhileOpenClearsOnlyTheContext) {
    lnk::Open_Usb();
    backend->unplug();
    // The board reports the detach through the event pump, so nothing changes until something
    // yields.
    forms::DoEvents();
    EXPECT_EQ(Link().AttachContext.Device, 0u);
    // DeviceHandle is stale after a detach; AttachContext.Device is the field that goes to 0 when
    // the device leaves.
    EXPECT_EQ(Link().DeviceHandle, 0x1001u);
    EXPECT_TRUE(Link().UsbOpened);
    EXPECT_FALSE(Link().DeviceAttached);
    EXPECT_TRUE(
        log().endsWith(Entry(QStringLiteral("DeviceDetach: Received detach for device handle &H1001"))));
    EXPECT_EQ(trace().back(), "DETACH");
}

TEST_F(AdapterLinkTest, LoadPipesInfoWithoutEndpointsLogsAndKeepsTheList) {
    std::vector<usbkit::WDU_PIPE_INFO> pipes(2);
    // The 7 is a marker: together with the size of 2 it shows that a refused setting neither
    // resizes nor overwrites the caller's list.
    pipes[0].dwNumber = 7;
    usbkit::WDU_ALTERNATE_SETTING alt;
    EXPECT_FALSE(lnk::LoadPipesInfo(alt, pipes));
    EXPECT_EQ(pipes.size(), 2u);
    EXPECT_EQ(pipes[0].dwNumber, 7u);
    EXPECT_EQ(log(), Entry(QStringLiteral("  No pipes are defined for this device \r\n"
                                          "other than the default pipe (number 0)")));
}

}  // namespace
