// The start path as a user drives it: the chip list, the revision choice, the console loaded
// hidden as the link owner (its link test and GPIO write on the simulated board), the chip's
// window, and the end of the program when no window is left.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "sim/board.h"
#include "windows/frmAbout2.h"
#include "windows/frmGPIO.h"
#include "windows/frmI2C_General.h"
#include "windows/frmStartup.h"
#include "windows/program_end.h"
#include "windows_fixture.h"

using namespace testsupport;

namespace {

const QString kSetup = QStringLiteral("Setting eventable up,  verifing that the device is attached...\r\n");
const QString kAttach = QStringLiteral(
    "DeviceAttach: Received and accepted attach for \r\nvendor ID &H1234 product ID &H2005\r\n"
    "device handle &H");
const QString kRefusal =
    QStringLiteral("Form will not close until USB Connection is closed. Click USB Disconnect");

// A chip window standing in for a row's own, which would talk to its chip at its load.
class frmFakeChip : public forms::Form {
    Q_OBJECT
public:
    static frmFakeChip& Default() { return forms::Default<frmFakeChip>(); }
};

class StartPathTest : public WindowsFixture {
protected:
    // The row opens the stand-in: what reaches the board is the console's alone.
    static void withStandIn(int row) {
        auto rows = win::ChipTable();
        rows[row].preLoad = {};
        rows[row].open = [] { frmFakeChip::Default().Show(); };
        win::SetChipTable(rows);
    }
};

TEST_F(StartPathTest, StartWindowListsTheTenChipsWithRevisionBSelected) {
    frmStartup& start = frmStartup::Default();
    start.Show();
    EXPECT_EQ(start.windowTitle(), "Tessaron Light Sensor Demo with Script Execution");
    EXPECT_EQ(start.frmRevision->title(), "TSR631XX Temporary Revision Selection ");
    EXPECT_EQ(start.OptRev[0]->text(), "Revision A");
    EXPECT_EQ(start.OptRev[1]->text(), "Revision B");
    EXPECT_EQ(start.cmdAbout->text(), "About");
    EXPECT_EQ(start.cboDeviceSelect->placeholderText(), "Device Select");

    const QStringList expected = {"TSR63101/2", "TSR63103/4", "TSR63111", "TSR63113", "TSR63115",
                                  "TSR63118",   "TSR63120",   "TSR63121", "TSR63122", "TSR63123"};
    QStringList listed;
    for (int i = 0; i < start.cboDeviceSelect->count(); ++i) listed << start.cboDeviceSelect->itemText(i);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(start.cboDeviceSelect->currentIndex(), -1);
    EXPECT_FALSE(start.OptRev.Value(0));
    EXPECT_TRUE(start.OptRev.Value(1));
    EXPECT_EQ(lnk::Shared().ChipRevision, "B");
    // Nothing else is loaded before a chip is chosen.
    EXPECT_FALSE(forms::IsLoaded<frmI2C_General>());
    EXPECT_TRUE(trace().empty());
}

// The whole start path: the console loads hidden, tests the link and writes the GPIO state,
// and the chip's window takes the start window's place.
TEST_F(StartPathTest, ChoosingAChipLoadsTheConsoleHiddenAsLinkOwner) {
    withStandIn(8);
    frmStartup& start = frmStartup::Default();
    start.Show();
    start.OptRev[0]->click();
    EXPECT_EQ(lnk::Shared().ChipRevision, "A");
    const auto before = backend->board()->device(0x44);
    // The driver handle of the console's link test, the first open.
    long testOpenHandle = -1;
    forms::SetYieldHook([&] {
        if (testOpenHandle <= 0 && lnk::Link().OpenInProgress) testOpenHandle = lnk::Link().DriverHandle;
    });

    ChooseEntry(start.cboDeviceSelect, 8);  // TSR63122
    forms::SetYieldHook(nullptr);

    ASSERT_TRUE(forms::IsLoaded<frmI2C_General>());
    frmI2C_General& console = frmI2C_General::Default();
    EXPECT_FALSE(console.isVisible());
    EXPECT_EQ(console.windowTitle(), "Tessaron I2C Communications Software");
    EXPECT_EQ(trace(),
              (std::vector<std::string>{"ATTACH", "ATTACH", "OUT 1 FF FF 00 00", GpioReply("FF FF 00 00")}));
    // The chip's model went on the board before anything was sent.
    EXPECT_NE(backend->board()->device(0x44), before);
    EXPECT_EQ(lnk::Shared().ChipRevision, "A");

    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_FALSE(start.isVisible());
    EXPECT_TRUE(frmFakeChip::Default().isVisible());

    // The link owner's state after its load.
    const lnk::LinkState& L = lnk::Link();
    const lnk::SharedState& S = lnk::Shared();
    EXPECT_FALSE(L.UsbOpened);
    EXPECT_FALSE(L.UsbError);
    EXPECT_FALSE(S.KeepConnected);
    EXPECT_EQ(L.ActiveDeviceForm.data(), &console);
    EXPECT_EQ(S.GpioState, (std::array<uint8_t, 4>{0x00, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(S.I2cWriteAddr, 0x88);
    EXPECT_EQ(S.I2cReadAddr, 0x89);
    EXPECT_EQ(S.WriteCount, 4);
    EXPECT_EQ(console.txtActualWrtAddress->text(), "88");
    EXPECT_EQ(console.txtActualReadAddress->text(), "89");
    EXPECT_EQ(console.txthDriver->text(), " " + QString::number(testOpenHandle));
    EXPECT_NE(testOpenHandle, static_cast<long>(L.DriverHandle));  // not the GPIO window's open
    EXPECT_FALSE(console.cbNoc->isVisibleTo(&console));
    EXPECT_EQ(console.shpUSBCon[0]->fillColorIndex(), 0);
    EXPECT_EQ(console.shpUSBCon[1]->fillColorIndex(), 10);
    EXPECT_EQ(console.ShpHandleStatus->fillColorIndex(), 10);  // the close leaves it
    EXPECT_EQ(console.ShpAttach->fillColorIndex(), 0);
    EXPECT_EQ(console.shpLogStatus->fillColorIndex(), 10);
    EXPECT_TRUE(console.cmdexit->isVisibleTo(&console));
    EXPECT_FALSE(console.cbSend->isVisibleTo(&console));
    EXPECT_FALSE(console.cbReset->isVisibleTo(&console));
    EXPECT_EQ(lnk::ColorIndex(lnk::StatusColors().ColorFail), 12);

    // The GPIO window was loaded hidden for the write and shows the exchange.
    ASSERT_TRUE(forms::IsLoaded<frmGPIO>());
    frmGPIO& gpio = frmGPIO::Default();
    EXPECT_FALSE(gpio.isVisible());
    EXPECT_EQ(gpio.txtPCHexData[0]->text(), "FF");
    EXPECT_EQ(gpio.txtPCHexData[1]->text(), "FF");
    EXPECT_EQ(gpio.txtPCHex[0]->text(), "00");
    EXPECT_EQ(gpio.txtPCHex[1]->text(), "00");
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(gpio.shpGpioWr[i]->fillColorIndex(), 10) << i;

    // The log: the test open and the GPIO window's open, each with its attach.
    const QString log = lnk::LogText();
    EXPECT_EQ(log.count(Entry(kSetup)), 2);
    EXPECT_EQ(log.count(kAttach), 2);
    EXPECT_EQ(log.count(QStringLiteral("failed")), 0);
    EXPECT_TRUE(log.endsWith(Entry(QString())));

    // The register panel's rows as the load leaves them.
    for (int i = 0; i < frmI2C_General::kRows; ++i) {
        EXPECT_EQ(console.Reg_Adr[i]->text(), lnk::Hex2(i)) << i;
        EXPECT_EQ(console.Reg_Adr[i]->toolTip(), "Register Address 0x00 to 0xFF");
        EXPECT_EQ(console.txtBWrite[i]->toolTip(),
                  "Double click, or press ENTER key to write to single register");
        EXPECT_EQ(console.txtRdByte[i]->toolTip(), "Single click to read register");
        EXPECT_TRUE(console.Reg_Desc[i]->text().isEmpty());
        EXPECT_EQ(console.shpBwrite[i]->fillColorIndex(), 0);
        EXPECT_EQ(console.Shape1[i]->fillColorIndex(), 0);
    }
    EXPECT_EQ(console.Reg_Adr[31]->text(), "1F");
}

// While the link is open the console will not go; after USB Disconnect its Exit ends the
// program.
TEST_F(StartPathTest, ConsoleRefusesToCloseWhileTheLinkIsOpen) {
    frmI2C_General& console = frmI2C_General::Default();
    console.cmdUSBConnect->click();
    ASSERT_TRUE(lnk::Link().UsbOpened);
    EXPECT_FALSE(console.cmdexit->isVisibleTo(&console));

    lnk::ClearLogForTests();
    EXPECT_FALSE(console.Unload());
    EXPECT_EQ(lnk::LogText(), Entry(kRefusal));
    EXPECT_TRUE(console.IsLoaded());
    EXPECT_FALSE(forms::EndRequested());
    // A close from the window frame is refused alike.
    EXPECT_FALSE(console.close());
    EXPECT_TRUE(console.IsLoaded());

    console.cmdUSBDisconnect->click();
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_EQ(console.txthDriver->text(), "Closed");
    EXPECT_EQ(console.ShpHandleStatus->fillColorIndex(), 0);
    EXPECT_TRUE(console.cmdexit->isVisibleTo(&console));

    console.cmdexit->click();
    EXPECT_TRUE(forms::EndRequested());
}

// A chip whose window exists: the start order, one step after the other.
TEST_F(StartPathTest, ChoosingAChipWithAWindowRunsTheStartSequenceInOrder) {
    std::vector<std::string> steps;
    auto rows = win::ChipTable();
    rows[5].mount = [&, m = rows[5].mount] {
        steps.push_back("mount");
        m();
    };
    rows[5].preLoad = [&] {
        steps.push_back(std::string("preload console=") +
                        (forms::IsLoaded<frmI2C_General>() ? "loaded" : "no") +
                        " start=" + (frmStartup::Default().isVisible() ? "shown" : "hidden"));
    };
    rows[5].open = [&] {
        steps.push_back("open trace=" + std::to_string(trace().size()));
        frmFakeChip::Default().Show();
    };
    win::SetChipTable(rows);

    frmStartup& start = frmStartup::Default();
    start.Show();
    ChooseEntry(start.cboDeviceSelect, 5);

    EXPECT_EQ(steps,
              (std::vector<std::string>{"mount", "preload console=loaded start=hidden", "open trace=4"}));
    EXPECT_FALSE(start.isVisible());
    EXPECT_TRUE(start.IsLoaded());
    EXPECT_FALSE(frmI2C_General::Default().isVisible());
    EXPECT_TRUE(frmFakeChip::Default().isVisible());
    EXPECT_TRUE(dialogs.asked().empty());
    RunQueued();
    EXPECT_FALSE(forms::EndRequested());  // the chip's window is the program's window now
}

TEST_F(StartPathTest, NoEntryChosenDoesNothing) {
    frmStartup& start = frmStartup::Default();
    start.Show();
    start.cboDeviceSelect_Click();
    EXPECT_FALSE(forms::IsLoaded<frmI2C_General>());
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_TRUE(trace().empty());
}

TEST_F(StartPathTest, AboutButtonShowsTheAboutBox) {
    frmStartup& start = frmStartup::Default();
    start.Show();
    start.cmdAbout->click();
    EXPECT_TRUE(frmAbout2::Default().isVisible());
    EXPECT_FALSE(forms::IsLoaded<frmI2C_General>());
}

// Closing the last shown window while the console sits loaded and hidden must not leave an
// invisible program behind: it ends, the link closed first.
TEST_F(StartPathTest, ClosingTheLastWindowEndsTheProgramWithTheLinkClosed) {
    withStandIn(8);
    frmStartup& start = frmStartup::Default();
    start.Show();
    ChooseEntry(start.cboDeviceSelect, 8);
    ASSERT_TRUE(forms::IsLoaded<frmI2C_General>());
    frmAbout2::Default().Show();
    frmI2C_General::Default().cmdUSBConnect_Click();  // a link left open, as a manual connect would
    ASSERT_TRUE(lnk::Link().UsbOpened);

    EXPECT_TRUE(frmFakeChip::Default().close());
    RunQueued();
    EXPECT_FALSE(forms::EndRequested());  // the about box is still shown

    frmAbout2::Default().cmdOK->click();
    RunQueued();
    EXPECT_TRUE(forms::EndRequested());
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

TEST_F(StartPathTest, UnloadingTheLastShownWindowByCodeEndsTheProgramWithTheLinkClosed) {
    // The hook the program installs at its start.
    forms::SetUnloadedHook([] { win::EndIfNoWindowShown(); });
    frmI2C_General::Default().cmdUSBConnect_Click();
    ASSERT_TRUE(lnk::Link().UsbOpened);
    frmFakeChip& chip = frmFakeChip::Default();
    chip.Show();
    frmAbout2::Default().Show();

    // Another window is still shown: the program goes on.
    forms::Unload<frmFakeChip>();
    RunQueued();
    EXPECT_FALSE(forms::EndRequested());

    frmFakeChip::Default().Show();
    frmAbout2::Default().Hide();
    forms::Unload<frmFakeChip>();  // hidden by code, not closed: Qt sees no last window
    RunQueued();
    EXPECT_TRUE(forms::EndRequested());
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

TEST_F(StartPathTest, ClosingTheStartWindowBeforeAnyChoiceEndsTheProgram) {
    frmStartup& start = frmStartup::Default();
    start.Show();
    EXPECT_TRUE(start.close());
    RunQueued();
    EXPECT_TRUE(forms::EndRequested());
    EXPECT_TRUE(trace().empty());
}

// Loads of the console on a board that misbehaves: the load goes on to the GPIO write.
struct LoadFault {
    const char* name;
    bool noBackend;  // the kit cannot initialise
    bool unplugged;  // initialises, but no attach arrives during the wait
};

class ConsoleLoadFaultTest : public WindowsFixture, public ::testing::WithParamInterface<LoadFault> {};

TEST_P(ConsoleLoadFaultTest, LoadGoesOnAndLeavesTheLinkClosed) {
    const LoadFault& f = GetParam();
    if (f.noBackend) usbkit::SetBackend(nullptr);
    if (f.unplugged) backend->unplug();

    frmI2C_General& console = frmI2C_General::Default();
    const QString log = lnk::LogText();
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(lnk::Link().UsbError);
    EXPECT_EQ(lnk::Shared().GpioState, (std::array<uint8_t, 4>{0x00, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(console.shpLogStatus->fillColorIndex(), 12);
    ASSERT_TRUE(forms::IsLoaded<frmGPIO>());
    // Nothing came back, so the echoes read zeros.
    EXPECT_EQ(frmGPIO::Default().txtPCHexData[1]->text(), "00");
    if (f.noBackend) {
        EXPECT_EQ(console.cbNoc->text(), "USB Board won't intialize");
        EXPECT_TRUE(console.cbNoc->isVisibleTo(&console));
        EXPECT_EQ(console.txthDriver->text(), " 0");
        EXPECT_EQ(console.shpUSBCon[0]->fillColorIndex(), 0);
        EXPECT_EQ(console.shpUSBCon[1]->fillColorIndex(), 0);
        EXPECT_TRUE(log.contains("Form_Activate(): Failed to initialize USB driver: error &H"));
        EXPECT_TRUE(log.contains(Entry("Write GPIOPipe .. USB Not opened")));
        EXPECT_TRUE(log.contains(Entry("ReadPipe .. USB Not opened")));
    } else {
        EXPECT_FALSE(console.cbNoc->isVisibleTo(&console));
        EXPECT_EQ(console.shpUSBCon[1]->fillColorIndex(), 10);
        EXPECT_EQ(log.count("WriteGPIOPipe: WDU_GetDeviceInfo() failed:"), 2);
        EXPECT_TRUE(log.contains("WritePipe: WDU_GetDeviceInfo() failed:"));
        EXPECT_TRUE(log.contains("ReadPipe: WDU_GetDeviceInfo() failed:"));
        EXPECT_TRUE(trace().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ConsoleLoadFaultTest,
                         ::testing::Values(LoadFault{"NoKit", true, false},
                                           LoadFault{"NoAttach", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#include "startup_test.moc"
