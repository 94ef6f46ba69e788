// The console's link operations, its status controls, the manual-connection box, the log
// buttons and the scrolling frame. One loaded console serves the whole suite (each load opens
// the link twice); every case starts from a closed link and an empty log.
#include <gtest/gtest.h>

#include "link/link_state.h"
#include "windows/frmI2C_General.h"
#include "windows_fixture.h"

using namespace testsupport;

namespace {

// The spelling and the double blank are part of the expected text. Tidying them here would break
// the startsWith check on the log.
const QString kSetup = QStringLiteral("Setting eventable up,  verifing that the device is attached...\r\n");

// The console is the form's default instance and stays loaded from case to case, so anything a
// case changes in its controls is seen by the next one unless SetUp or TearDown puts it back.
class ConsoleTest : public SimFixture {
protected:
    // Runs once, after the last case. Queued events are run before the runtime is reset, and the
    // log sink goes last, so it is still in place during the reset.
    static void TearDownTestSuite() {
        RunQueued();
        forms::ResetRuntime();
        lnk::SetLogSink(nullptr);
    }
    // The base part goes first because the board handed to InstallWindows comes from the inherited
    // backend.
    void SetUp() override {
        SimFixture::SetUp();
        app::InstallWindows(backend->board());
        console = &frmI2C_General::Default();
        // The loaded console keeps its controls; the shared state starts afresh.
        lnk::InitColors();
        lnk::Link().ActiveDeviceForm = console;
        // Log and trace are cleared last, so that what the console's own load recorded in the
        // first case does not count in the exact comparisons.
        lnk::ClearLogForTests();
        clearTrace();
    }
    // Undoes what a case may leave behind: an open link, a checked manual box (unchecking it
    // clears KeepConnected) and a shown window. The queue is run before the base part is torn
    // down, so no event is carried into the next case.
    void TearDown() override {
        if (lnk::Link().UsbOpened) console->cmdUSBDisconnect_Click();
        console->ChKManUsbConn->setValue(0);
        console->Hide();
        RunQueued();
        SimFixture::TearDown();
    }

    // Borrowed from the forms runtime and never deleted here; each SetUp fetches it again.
    frmI2C_General* console = nullptr;
};

TEST_F(ConsoleTest, ConnectTwiceLogsAlreadyOpenedAndExitStaysHiddenUntilDisconnect) {
    console->cmdUSBConnect->click();
    EXPECT_TRUE(lnk::Link().UsbOpened);
    // A connect attaches and transfers nothing, so one entry is the whole trace.
    EXPECT_EQ(trace(), (std::vector<std::string>{"ATTACH"}));
    // Fill index 10 is lit and 0 is dark. Lamp 0 shows the open link and lamp 1 the closed one, so
    // they swap on disconnect.
    EXPECT_EQ(console->shpUSBCon[0]->fillColorIndex(), 10);
    EXPECT_EQ(console->shpUSBCon[1]->fillColorIndex(), 0);
    EXPECT_EQ(console->ShpHandleStatus->fillColorIndex(), 10);
    EXPECT_EQ(console->ShpAttach->fillColorIndex(), 10);  // the console is ActiveDeviceForm
    // The handle is shown in decimal after one leading blank.
    EXPECT_EQ(console->txthDriver->text(), " " + QString::number(lnk::Link().DriverHandle));
    // The console is not shown in this case, so isVisible() would be false for every control.
    // isVisibleTo() tells whether the button itself was hidden.
    EXPECT_FALSE(console->cmdexit->isVisibleTo(console));

    // The first connect's log is kept whole, so the check after the second click proves that
    // exactly one entry was added and nothing else.
    const QString afterFirst = lnk::LogText();
    EXPECT_TRUE(afterFirst.startsWith(Entry(kSetup)));
    console->cmdUSBConnect->click();
    EXPECT_EQ(lnk::LogText(), afterFirst + Entry("Already Opened"));
    EXPECT_FALSE(console->cmdexit->isVisibleTo(console));

    console->cmdUSBDisconnect->click();
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_FALSE(lnk::Link().DeviceAttached);
    EXPECT_EQ(console->shpUSBCon[0]->fillColorIndex(), 0);
    EXPECT_EQ(console->shpUSBCon[1]->fillColorIndex(), 10);
    EXPECT_EQ(console->ShpHandleStatus->fillColorIndex(), 0);
    EXPECT_EQ(console->txthDriver->text(), "Closed");
    EXPECT_TRUE(console->cmdexit->isVisibleTo(console));

    // A second disconnect finds nothing to close but still shows the closed state.
    console->cmdUSBDisconnect_Click();
    EXPECT_EQ(console->txthDriver->text(), "Closed");
}

TEST_F(ConsoleTest, AFailedInitShowsTheNoticeAndLogsTheError) {
    // Without a backend the kit cannot initialise, so the open fails before any attach.
    usbkit::SetBackend(nullptr);
    console->cmdUSBConnect_Click();
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(lnk::Link().UsbError);
    EXPECT_EQ(console->cbNoc->text(), "USB Board won't intialize");
    EXPECT_TRUE(console->cbNoc->isVisibleTo(console));
    // 12 is the index of ColorFail, the light red.
    EXPECT_EQ(console->shpLogStatus->fillColorIndex(), 12);
    // The match stops at "&H" because the error code after it is not pinned by this test.
    EXPECT_TRUE(lnk::LogText().contains("Form_Activate(): Failed to initialize USB driver: error &H"));
    // The next good open hides the notice again.
    usbkit::SetBackend(backend);
    console->cmdUSBConnect_Click();
    EXPECT_TRUE(lnk::Link().UsbOpened);
    EXPECT_FALSE(console->cbNoc->isVisibleTo(console));
}

TEST_F(ConsoleTest, ManualConnectionBoxOnlySetsKeepConnected) {
    EXPECT_EQ(console->ChKManUsbConn->text(), "Manual USB Connect / Disconnect");
    EXPECT_EQ(console->ChKManUsbConn->toolTip(),
              "Check to disable automatic open / closing of USB connection.");
    console->ChKManUsbConn->click();
    EXPECT_TRUE(lnk::Shared().KeepConnected);
    EXPECT_FALSE(lnk::Link().UsbOpened);  // checking opens nothing
    // The link is opened by hand between the two clicks, so that the second click has an open link
    // to leave alone.
    console->cmdUSBConnect_Click();
    console->ChKManUsbConn->click();
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_TRUE(lnk::Link().UsbOpened);  // unchecking closes nothing
    // A single attach proves that neither click on the box opened the link again.
    EXPECT_EQ(trace(), (std::vector<std::string>{"ATTACH"}));
}

TEST_F(ConsoleTest, LogButtonsClearAndLogTheResetRequest) {
    console->cbReset_Click();
    EXPECT_EQ(
        lnk::LogText(),
        Entry("Press Reset Button On Evaluation Board, Software Reseting Control Registers to Reset Status"));
    EXPECT_EQ(console->shpLogStatus->fillColorIndex(), 10);
    console->cmdClearLog->click();
    // The text box and the link layer's log are checked separately, since clearing one would not
    // prove the other empty.
    EXPECT_TRUE(console->Txtlog->toPlainText().isEmpty());
    EXPECT_TRUE(lnk::LogText().isEmpty());
}

TEST_F(ConsoleTest, CaptionsAndTooltipsOfTheLinkControls) {
    struct Case {
        QWidget* w;
        QString text, tip;
    } cases[] = {
        {console->cmdUSBConnect, "USB Connect", "Connect and leave USB connection open."},
        {console->cmdUSBDisconnect, "USB Disconnect", "Close USB Connection."},
        {console->cbSend, "Send All", "Updates all writable registers and samples internal registers."},
        {console->cbReset, "Reset", "Reset Procedure"},
        {console->cmdexit, "Exit", ""},
        {console->cmdClearLog, "Clear Log", ""},
        {console->cmdReadRegs, "Read All Active   Registers", "Performs Single Byte Reads on all Registers"},
        {console->Command7, "Set Write Data = Read Data ",
         "Moves Active Device Registers  Read Data Into Associated Write Boxes"},
        {console->cmdwriteAll, "Write All Active  Registers",
         "Performs Single Byte Writes  on all Registers"},
        {console->cmdTestComm, "Test", "Click to test Communications"},
        {console->cmdRead, "READ", "Reads Address in Device Register Address Text Box"},
        {console->cmdWrite1Byte[0], "WRITE",
         "Writes Data entered below to  Address in Device Register Address Text Box"},
        {console->cmdWrite1Byte[1], "WRITE",
         "Writes Data entered below to  Address in Device Register Address Text Box"},
    };
    // Texts are compared exactly, including the doubled and trailing blanks in some captions.
    for (const Case& c : cases) {
        auto* b = qobject_cast<QAbstractButton*>(c.w);
        // The table holds plain QWidget pointers; the assert stops the case before a null cast
        // result is used.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), c.text);
        EXPECT_EQ(b->toolTip(), c.tip);
    }
    EXPECT_EQ(console->lblUSBConnect->text(), "Manual User Connect");
    // These are the values from the load. As the console is not reloaded between cases, they hold
    // only while no other case edits these boxes.
    EXPECT_EQ(console->txtI2CAdr->text(), "88");
    EXPECT_EQ(console->txtI2CAdr->toolTip(), "Enter I2C Address");
    EXPECT_EQ(console->txtActualWrtAddress->toolTip(), "Actual I2C Write Address");
    EXPECT_EQ(console->txtActualReadAddress->toolTip(), "Actual I2C Read Address");
    EXPECT_EQ(console->txtUserRegAdr->text(), "00");
    EXPECT_EQ(console->txtsbwr[0]->text(), "AA");
    EXPECT_EQ(console->txtsbwr[1]->text(), "55");
    EXPECT_EQ(console->txtReadByte->text(), "--");
    EXPECT_EQ(console->FRGEN->title(), "Single Byte Transfer User Panel");
    EXPECT_EQ(console->Frame1[0]->title(), "Active Device Registers");
    EXPECT_EQ(console->Frame1[1]->title(), "Active Device Registers");
    EXPECT_EQ(console->Label2[4]->text(), "Adr");
    EXPECT_EQ(console->Label2[7]->text(), "Read");
    EXPECT_FALSE(console->Shape3->isVisibleTo(console));
    EXPECT_FALSE(console->lblNak->isVisibleTo(console));
    EXPECT_FALSE(console->lblReadCount->isVisibleTo(console));
    EXPECT_FALSE(console->TmrSample->Enabled());
}

// The scrolling frame: a window smaller than the panel gets working scroll bars (steps in
// twips, 15 to the pixel); a large one disables them and puts the panel back in view.
TEST_F(ConsoleTest, ResizeSetsUpTheScrollBars) {
    console->Show();
    const QSize panel = console->pbinner->size();
    console->resize(500, 300);
    RunQueued();
    // The menu bar sits above the client area.
    const QSize client = console->clientArea()->size();
    const int h = 300 - console->menuBar->height();
    // Every expected position below is worked out from this size, so a mismatch ends the case
    // here.
    ASSERT_EQ(client, QSize(500, h));
    const int bar = console->VScroll1->width();

    // The vertical bar takes the full height and the horizontal one stops short of it, leaving the
    // corner to the vertical bar.
    EXPECT_EQ(console->VScroll1->geometry(), QRect(500 - bar, 0, bar, h));
    EXPECT_EQ(console->HScroll1->geometry(),
              QRect(0, h - console->HScroll1->height(), 500 - bar, console->HScroll1->height()));
    // 400 / 15 is 26.67, cut down to 26 pixels.
    EXPECT_EQ(console->pbouter->geometry().top(), 26);  // 400 twips
    ASSERT_TRUE(console->VScroll1->isEnabled());
    // The range is the hidden part of the panel in twips: 200 pixels out of view would give a
    // maximum of 3000.
    EXPECT_EQ(console->VScroll1->maximum(), (panel.height() - console->pbouter->height()) * 15);
    EXPECT_EQ(console->VScroll1->pageStep(), 2500);
    EXPECT_EQ(console->VScroll1->singleStep(), 250);
    ASSERT_TRUE(console->HScroll1->isEnabled());
    EXPECT_EQ(console->HScroll1->maximum(), (panel.width() - console->pbouter->width()) * 15);

    // 1500 twips are 100 pixels, so the panel moves up by 100. A scroll bar clamps its value, so
    // the panel must overflow by at least that much.
    console->VScroll1->setValue(1500);
    EXPECT_EQ(console->pbinner->y(), -100);
    console->HScroll1->setValue(750);
    EXPECT_EQ(console->pbinner->x(), -50);

    // 500 twips or less in either direction: nothing moves.
    const QRect outer = console->pbouter->geometry();
    // 33 pixels are 495 twips, just within the limit; 34 would be 510 and past it.
    console->resize(33, 300);
    RunQueued();
    EXPECT_EQ(console->pbouter->geometry(), outer);

    // Room for the panel, the bars and the 26 pixels above the frame, with 40 to spare each way,
    // so neither bar is needed.
    console->resize(panel.width() + bar + 40, panel.height() + 26 + console->HScroll1->height() + 40);
    RunQueued();
    EXPECT_FALSE(console->VScroll1->isEnabled());
    EXPECT_FALSE(console->HScroll1->isEnabled());
    // The scrolling above had left the panel at (-50, -100).
    EXPECT_EQ(console->pbinner->pos(), QPoint(0, 0));
}

// Another window that can be active.
class frmElsewhere : public forms::Form {
    Q_OBJECT
public:
    static frmElsewhere& Default() { return forms::Default<frmElsewhere>(); }
};

TEST_F(ConsoleTest, ActivationMakesTheConsoleTheActiveDeviceForm) {
    frmElsewhere& other = frmElsewhere::Default();
    other.Show();
    QApplication::setActiveWindow(&other);
    RunQueued();
    // SetUp already made the console the active device form. Pointing it elsewhere first means the
    // final check can pass only if activation moves it back.
    lnk::Link().ActiveDeviceForm = &other;
    console->Show();
    QApplication::setActiveWindow(console);
    RunQueued();
    // Some platforms ignore activation requests, and there the handler under test has no reason to
    // run.
    if (!console->isActiveWindow()) GTEST_SKIP() << "the platform does not activate windows";
    EXPECT_EQ(lnk::Link().ActiveDeviceForm.data(), console);
    other.Unload();
}

}  // namespace

#include "console_test.moc"
