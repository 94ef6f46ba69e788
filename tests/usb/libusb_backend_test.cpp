// What only the libusb backend has to get right, seen from the usbfs side of the test bed:
// the close never resets the port, a stall is cleared, unknown settings are refused. And the
// link itself on libusb: the texts it logs with a board, without one, without permission.
#include <gtest/gtest.h>

// <linux/usbdevice_fs.h> needs the ioctl macros first.
// clang-format off
#include <sys/ioctl.h>
#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
// clang-format on

#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/adapter_link.h"
#include "link/link_state.h"
#include "link/log.h"
#include "link/pipes.h"
#include "platform/forms/doevents.h"
#include "platform/usbkit/libusb_backend.h"
#include "platform/usbkit/usbkit.h"
#include "rigs.h"
#include "sim/registerfilechip.h"
#include "transfer_cases.h"

namespace usbtest {
namespace {

// The kit with the libusb backend in front of a test bed of our own making.
class LibusbKit : public KitTransfers {
protected:
    void SetUp() override {}  // the rig is built by each test
    void install(std::unique_ptr<BoardRig> r) {
        rig = std::move(r);
        ResetKitForTests();
        SetBackend(rig->backend());
        Trace::instance().clear();
        gNote = {};
    }
};

// A rig over an adapter the test holds on to, to count the ioctls the board sees.
class CountingRig : public BoardRig {
public:
    CountingRig() : adapter(kTestVendor) { adapter.plugIn(); }
    std::shared_ptr<usbkit::Backend> backend() override { return backend_; }
    uint16_t vendorId() const override { return kTestVendor; }
    usbkit::DWORD timeoutMs() const override { return 250; }
    int maxPumps() const override { return 5000; }
    int quietPumps() const override { return 100; }
    void idle() override { usleep(1000); }

    MockAdapter adapter;

private:
    std::shared_ptr<usbkit::Backend> backend_ = usbkit::MakeLibusbBackend();
};

TEST_F(LibusbKit, ResetReleasesTheBoardWithoutAPortReset) {
    auto owned = std::make_unique<CountingRig>();
    CountingRig& r = *owned;
    install(std::move(owned));
    attach();
    EXPECT_EQ(r.adapter.ioctls(USBDEVFS_CLAIMINTERFACE), 1);
    EXPECT_EQ(r.adapter.ioctls(USBDEVFS_SETINTERFACE), 1);
    EXPECT_EQ(exchange(kGpioOut, kGpioRequest, 25).transferred, 25u);

    EXPECT_EQ(WDU_ResetDevice(gNote.device, 0), WD_STATUS_SUCCESS);
    EXPECT_EQ(r.adapter.ioctls(USBDEVFS_RELEASEINTERFACE), 1);
    EXPECT_EQ(r.adapter.ioctls(USBDEVFS_RESET), 0) << "a port reset makes a real board re-enumerate";

    // Opened and claimed again on demand.
    EXPECT_EQ(exchange(kGpioOut, kGpioRequest, 25).transferred, 25u);
    EXPECT_EQ(r.adapter.ioctls(USBDEVFS_CLAIMINTERFACE), 2);
    close();
    EXPECT_EQ(r.adapter.ioctls(USBDEVFS_RELEASEINTERFACE), 2);
    EXPECT_EQ(r.adapter.ioctls(USBDEVFS_RESET), 0);
}

TEST_F(LibusbKit, StalledPipeIsReportedAndCleared) {
    auto owned = std::make_unique<CountingRig>();
    CountingRig& r = *owned;
    install(std::move(owned));
    attach();
    r.adapter.stallNextUrb();
    EXPECT_EQ(send(kI2cOut, {0, kChipWrite, 0x00}), WD_STALL);
    EXPECT_EQ(r.adapter.ioctls(USBDEVFS_CLEAR_HALT), 1);
    EXPECT_EQ(exchange(kI2cOut, {0, kChipWrite, 0x00}).reply(), (Bytes{2})) << "the pipe works again";
}

TEST_F(LibusbKit, UnknownInterfaceOrSettingIsRefused) {
    install(std::make_unique<CountingRig>());
    attach();
    EXPECT_EQ(WDU_SetInterface(gNote.device, 1, 0), WD_INVALID_PARAMETER);
    EXPECT_EQ(WDU_SetInterface(gNote.device, 0, 1), WD_INVALID_PARAMETER);
    EXPECT_EQ(WDU_SetInterface(gNote.device, 0, 0), WD_STATUS_SUCCESS);
}

// ---------------------------------------------------------------------------------------

const QString kStamp = QStringLiteral("12-17-2026 14:03:07");

class LinkOnLibusb : public ::testing::Test {
protected:
    void SetUp() override {
        usbkit::ResetKitForTests();
        adapter = std::make_unique<MockAdapter>(kTestVendor);
        backend = usbkit::MakeLibusbBackend();
        usbkit::SetBackend(backend);
        lnk::ResetLinkState();
        lnk::Link().VendorIdSetting = kTestVendor;
        lnk::SetLogClock([] { return kStamp; });
        lnk::ClearLogForTests();
        usbkit::Trace::instance().clear();
        forms::SetYieldHook(nullptr);
    }
    void TearDown() override {
        lnk::Close_Usb();
        usbkit::ResetKitForTests();
        usbkit::SetBackend(nullptr);
        backend.reset();
        adapter.reset();
        lnk::SetLogClock(nullptr);
    }

    static QString log() { return lnk::LogText(); }
    static void transfer(bool read, uint32_t pipe, std::vector<uint8_t> bytes) {
        lnk::PipeTransfer().Prepare(pipe, static_cast<uint32_t>(bytes.size()));
        if (!read) lnk::PipeTransfer().Buffer = bytes;
        read ? lnk::QuickReadPipe() : lnk::QuickWritePipe();
    }

    std::unique_ptr<MockAdapter> adapter;  // outlives the backend
    std::shared_ptr<usbkit::Backend> backend;
};

TEST_F(LinkOnLibusb, OpenTransferAndCloseWithABoard) {
    adapter->plugIn();
    lnk::Open_Usb();
    EXPECT_TRUE(lnk::Link().UsbOpened);
    EXPECT_TRUE(lnk::Link().DeviceAttached);
    EXPECT_FALSE(lnk::Link().UsbError);
    EXPECT_TRUE(
        log().contains(QStringLiteral("DeviceAttach: Received and accepted attach for \r\nvendor ID &H1234 "
                                      "product ID &H2005\r\ndevice handle &H")))
        << log().toStdString();
    EXPECT_FALSE(log().contains(QStringLiteral("failed"))) << log().toStdString();

    transfer(false, 2, {0, 0x88, 0x10, 0x42});
    EXPECT_EQ(lnk::Link().LastUsbStatus, 0u);
    transfer(true, 130, {0});
    EXPECT_EQ(lnk::PipeTransfer().Buffer, (std::vector<uint8_t>{3}));
    transfer(false, 2, {1, 0x89, 0x10});
    transfer(true, 130, {0, 0});
    EXPECT_EQ(lnk::PipeTransfer().Buffer, (std::vector<uint8_t>{1, 0x42}));

    lnk::Close_Usb();
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_EQ(adapter->ioctls(USBDEVFS_RESET), 0);
    EXPECT_GE(adapter->ioctls(USBDEVFS_RELEASEINTERFACE), 1);
}

TEST_F(LinkOnLibusb, NoBoardLogsTheDeviceInfoFailureAndStaysUsable) {
    lnk::Open_Usb();
    EXPECT_TRUE(lnk::Link().UsbOpened);
    EXPECT_EQ(lnk::Link().DeviceHandle, 0u);
    EXPECT_TRUE(
        log().contains(QStringLiteral("WriteGPIOPipe: WDU_GetDeviceInfo() failed:\r\nerror &H20000001 (")))
        << log().toStdString();
    transfer(true, 130, {0, 0, 0});
    EXPECT_NE(lnk::Link().LastUsbStatus, 0u);
    EXPECT_EQ(lnk::PipeTransfer().Buffer, (std::vector<uint8_t>{0, 0, 0}));
    lnk::Close_Usb();
    EXPECT_FALSE(lnk::Link().UsbOpened);

    // The board plugged in afterwards is found by the next open.
    adapter->plugIn();
    lnk::ClearLogForTests();
    lnk::Open_Usb();
    EXPECT_TRUE(log().contains(QStringLiteral("DeviceAttach: Received and accepted attach")))
        << log().toStdString();
    EXPECT_NE(lnk::Link().DeviceHandle, 0u);
}

TEST_F(LinkOnLibusb, PermissionDeniedNamesTheUdevRuleInTheLog) {
    adapter->plugIn();
    adapter->denyAccess();
    lnk::Open_Usb();
    adapter->allowAccess();
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("DeviceAttach: WDU_SetInterface failed"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("error &H2000000A\r\n(Insufficient access rights")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLatin1(usbkit::kUdevRuleFile))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("WriteGPIOPipe: WDU_GetDeviceInfo() failed:")))
        << text.toStdString();
    EXPECT_FALSE(lnk::Link().DeviceAttached);
}

// ---------------------------------------------------------------------------------------
// The engineers' bench binary, run as they would run it, against the mock board. The test bed
// and its ioctl handler live in this process; the child reaches them through the preload.

struct BenchRun {
    int exitCode = -1;
    std::string output;
};

// registers: the LUXBENCH_HW_REGISTERS the engineer gives, nullptr for none.
BenchRun runBenchBinary(const char* registers = "44:10,11") {
    BenchRun run;
    setenv("LUXBENCH_HW_VID", "1234", 1);
    if (registers) setenv("LUXBENCH_HW_REGISTERS", registers, 1);
    // The whole binary, whichever share of this program's cases ctest runs here.
    FILE* p = popen("env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS " LUXBENCH_HWTEST " 2>&1", "r");
    unsetenv("LUXBENCH_HW_VID");
    unsetenv("LUXBENCH_HW_REGISTERS");
    if (!p) return run;
    char chunk[4096];
    size_t n = 0;
    while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) run.output.append(chunk, n);
    const int status = pclose(p);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(BenchBinary, PassesAgainstTheMockBoard) {
    MockAdapter adapter(kTestVendor);
    adapter.plugIn();
    const BenchRun run = runBenchBinary();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(
        run.output.find("[       OK ] Board/KitTransfers.RegisterWriteAndReadBackOnPipesTwoAnd130/Bench"),
        std::string::npos)
        << run.output;
    EXPECT_GT(adapter.board()->requestCount(2), 0) << "the requests reached the mock board";
}

TEST(BenchBinary, SkipsTheRegisterCasesWithoutAChipAt44) {
    MockAdapter adapter(kTestVendor);
    adapter.board()->unmountAll();
    adapter.plugIn();
    const BenchRun run = runBenchBinary();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("no register-file device answers at 0x44"), std::string::npos) << run.output;
}

// Without the engineer naming registers that are safe to write, no register of the chip is
// written: the register cases skip and say why (which texts name them: tests/hw).
TEST(BenchBinary, WritesNoRegisterUnlessToldWhichAreSafe) {
    MockAdapter adapter(kTestVendor);
    adapter.plugIn();
    auto chip = std::dynamic_pointer_cast<sim::RegisterFileChip>(adapter.board()->device(0x44));
    ASSERT_TRUE(chip);
    const BenchRun run = runBenchBinary(nullptr);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("LUXBENCH_HW_REGISTERS is not set"), std::string::npos) << run.output;
    EXPECT_EQ(chip->reg(0x10), 0) << "register 0x10 untouched";
    EXPECT_EQ(chip->reg(0x11), 0) << "register 0x11 untouched";
}

TEST(BenchBinary, SkipsWithoutABoard) {
    MockAdapter adapter(kTestVendor);
    adapter.plugInOtherModel();
    const BenchRun run = runBenchBinary();
    EXPECT_EQ(run.exitCode, 77) << run.output;
    EXPECT_NE(run.output.find("no adapter board (vendor id 1234, product id 2005) attached: skipped"),
              std::string::npos)
        << run.output;
}

}  // namespace
}  // namespace usbtest
