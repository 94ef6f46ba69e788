// The script window on the simulated board: loading a script into the grid, running single
// rows, "Run All Steps", "Loop Cont" and "Abort", with what reached the chip, the counts and
// the log lines.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "link/link_state.h"
#include "platform/forms/dialogs.h"
#include "sim/registerfilechip.h"
#include "windows/frmI2C_General.h"
#include "windows/frmScriptOps.h"
#include "windows_fixture.h"

using namespace testsupport;

namespace {

// Drives the real script window against a simulated board and checks the grid, the counters, the
// log, the USB trace and the chip's registers. Each test writes a script into a temporary folder,
// has open() queue it as the file dialog's answer and load it, then presses buttons or calls
// handlers. open() clears the log and trace after loading, so later checks see just what the test
// did. Rows and columns of the grid are counted from 1, as are the window's per-row arrays. Tests
// that act in the middle of a run do so through a yield hook, which they remove afterwards.
class ScriptWindowTest : public WindowsFixture {
protected:
    void SetUp() override {
        WindowsFixture::SetUp();
        // The board knows devices by their 7-bit address. Scripts and the trace use the 8-bit
        // form: 0x44 shifted left by one is 0x88 for writes, and 0x89 with the read bit set. The
        // base SetUp has to run first, because backend comes from there.
        chip = std::dynamic_pointer_cast<sim::RegisterFileChip>(backend->board()->device(0x44));
        ASSERT_TRUE(chip);
    }
    void TearDown() override {
        // The windows go first, while the board and the other things set up by the base fixture
        // still exist.
        frmScriptOps::ReleaseInstances();
        WindowsFixture::TearDown();
    }

    QString writeScript(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        // EXPECT is used because ASSERT returns without a value and so does not compile in a
        // function that returns a QString. The file is flushed and closed when f goes out of
        // scope, before the caller gives the path to the window.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    // The console's menu path: the window loads and asks for the file.
    frmScriptOps& open(const QString& path) {
        // The answer must be queued before Default(), since creating the window already asks for
        // the file. With no answer waiting, the dialog counts as cancelled.
        dialogs.answerOpen(path);
        frmScriptOps& s = frmScriptOps::Default();
        s.Show();
        s.resize(900, 640);
        RunQueued();
        // Messages from loading are dropped here, so a test that wants them has to load again with
        // the reload button.
        lnk::ClearLogForTests();
        clearTrace();
        return s;
    }

    static QString cell(frmScriptOps& s, int row, int col) { return s.vbalGrid1->CellText(row, col); }
    static QColor colour(frmScriptOps& s, int row, int col) { return s.vbalGrid1->CellBackColor(row, col); }

    // The log entries that contain text, in order.
    static QString logWith(const QString& text) {
        QString out;
        // Entries are separated by an empty line. The split removes that separator and the loop
        // puts it back, so the result can be compared directly with one Entry() or several joined
        // together.
        for (const QString& e : log().split("\r\n\r\n", Qt::SkipEmptyParts))
            if (e.contains(text)) out += e + "\r\n\r\n";
        return out;
    }

    // Only the I2C requests and replies of the trace.
    std::vector<std::string> i2c() const {
        std::vector<std::string> out;
        // rfind with position 0 matches only at the start of the string, so this is a prefix test.
        // Attach lines and other traffic are left out, and the order of requests and replies is
        // kept.
        for (const std::string& l : trace())
            if (l.rfind("OUT 2 ", 0) == 0 || l.rfind("IN 130", 0) == 0) out.push_back(l);
        return out;
    }

    // A user's double click on a row of the grid (the press selects it).
    static void doubleClickRow(frmScriptOps& s, int row) {
        QTableWidget* g = s.vbalGrid1;
        // row counts from 1 but the table counts from 0, hence row - 1. The row is scrolled into
        // view first, because visualRect gives the place to click in viewport coordinates.
        g->scrollToItem(g->item(row - 1, 0));
        const QPoint p = g->visualRect(g->model()->index(row - 1, 2)).center();
        QWidget* vp = g->viewport();
        const QPointF local(p), global(vp->mapToGlobal(p));
        // Mouse events go to the viewport, the child widget that receives them in a Qt item view.
        // On a release no button is held any more, so the buttons argument differs from the one
        // for a press. The four sends below follow the order Qt uses for a real double click.
        auto send = [&](QEvent::Type t) {
            QMouseEvent e(t, local, global, Qt::LeftButton,
                          t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(vp, &e);
        };
        send(QEvent::MouseButtonPress);
        send(QEvent::MouseButtonRelease);
        send(QEvent::MouseButtonDblClick);
        send(QEvent::MouseButtonRelease);
    }

    QTemporaryDir dir;
    // Shared with the board, so a test can read the registers directly and confirm that a write
    // arrived, whatever the trace says.
    std::shared_ptr<sim::RegisterFileChip> chip;
};

// --- loading ----------------------------------------------------------------------------

TEST_F(ScriptWindowTest, LoadFillsTheGridAndTheTables) {
    // Seven rows: a write with read, a write without register, a delay, an address change, a blank
    // line, a bad delay and a read. The final line end adds no eighth row. Rows 1 and 7 expect
    // data back, which gives the read total of 2.
    const QString path =
        writeScript("steps.txt", "03,A5,7F #gain\r\n,12\r\n`w250\r\n`A44\r\n\r\n`w12x\r\n00,,0a\r\n");
    frmScriptOps& s = open(path);

    ASSERT_EQ(dialogs.asked().size(), 1u);
    const forms::FileDialogRequest& req = dialogs.asked()[0].request;
    EXPECT_EQ(req.title, "Select Script File to Open");
    EXPECT_EQ(req.filter, "Tessaron Script Files |*.txt|All Files|*.*");
    EXPECT_EQ(req.defaultExt, "*.txt");

    EXPECT_EQ(s.windowTitle(), "[ steps.txt ]    Script IC Send / Receive");
    EXPECT_TRUE(s.frmScriptExec->isVisibleTo(&s));
    EXPECT_TRUE(s.cmdReload2->isVisibleTo(&s));
    EXPECT_EQ(s.ScriptLineCount, 7);
    EXPECT_EQ(s.vbalGrid1->Rows(), 7);
    EXPECT_EQ(s.txtTotLines->text(), "7");
    EXPECT_EQ(s.txttotReads->text(), "2");
    EXPECT_EQ(s.txtRdPass->text(), "0");
    EXPECT_EQ(s.txtRdFails->text(), "0");
    EXPECT_EQ(s.txtScriptLine1->text(), "14:03:07");

    const QStringList row1 = {"001", "88", "03", "A5", "7F", "--", " Reg:1 W:1 R:1", "#gain"};
    for (int c = 1; c <= 8; ++c) EXPECT_EQ(cell(s, 1, c), row1[c - 1]) << c;
    EXPECT_EQ(cell(s, 2, 7), " W:1");
    EXPECT_EQ(cell(s, 2, 8), "No Internal Register");
    EXPECT_EQ(cell(s, 3, 7), "Cmd:Delay :250: mSec");
    // The address command on row 4 already shows the new address on its own row, and row 5
    // inherits it even though it is blank.
    EXPECT_EQ(cell(s, 4, 2), "44");
    EXPECT_EQ(cell(s, 5, 2), "44");
    EXPECT_EQ(cell(s, 5, 8), "Script File has a blank line");
    EXPECT_EQ(cell(s, 6, 7), "Error Delay_Time");
    EXPECT_EQ(colour(s, 6, 7), frmScriptOps::kRed);
    EXPECT_EQ(colour(s, 6, 8), frmScriptOps::kRed);
    EXPECT_EQ(cell(s, 7, 5), "0A");

    EXPECT_EQ(s.RegByteCount[1], 1);
    EXPECT_EQ(s.WriteByteCount[1], 1);
    EXPECT_EQ(s.ReadByteCount[1], 1);
    // For a delay row the action is the wait in milliseconds.
    EXPECT_EQ(s.RowAction[3], 250);
    EXPECT_EQ(s.ReadStepCount, 2);

    // Columns as set up, cells as the loader wrote them.
    EXPECT_EQ(s.vbalGrid1->columnCount(), 8);
    EXPECT_EQ(s.vbalGrid1->ColumnKey(8), "8");
    // horizontalHeaderItem and columnWidth are Qt's own calls and count from 0, so 6 means column
    // 7 here. ColumnKey, ColumnAlign and CellTextAlign count from 1.
    EXPECT_EQ(s.vbalGrid1->horizontalHeaderItem(6)->text(), "Operation");
    EXPECT_EQ(s.vbalGrid1->columnWidth(6), 124);
    EXPECT_EQ(s.vbalGrid1->ColumnAlign(1), 2);
    EXPECT_EQ(s.vbalGrid1->ColumnAlign(8), 0);
    EXPECT_EQ(s.vbalGrid1->CellTextAlign(1, 1), 1);
    EXPECT_EQ(s.vbalGrid1->CellTextAlign(1, 3), 0);
    EXPECT_EQ(s.vbalGrid1->CellTextAlign(1, 7), 1);
}

TEST_F(ScriptWindowTest, CancelledDialogAndReloadWithoutAFile) {
    frmScriptOps& s = frmScriptOps::Default();  // no answer: the dialog is cancelled
    EXPECT_EQ(s.windowTitle(), "No Script File Selected");
    EXPECT_FALSE(s.frmScriptExec->isVisibleTo(&s));
    lnk::ClearLogForTests();
    s.cmdReload2_Click();
    EXPECT_EQ(log(), Entry("No Script File Opened yet, use File Menu"));
}

TEST_F(ScriptWindowTest, AFileThatCannotBeUsedLeavesTheLoadedScript) {
    frmScriptOps& s = open(writeScript("good.txt", "00,01\n00,,01\n"));
    const QString bin = dir.filePath("prog.bin");
    QFile f(bin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given because the data holds zero bytes: six characters of script text and
    // three binary ones. Without it the array would end at the first zero and look like a good
    // script.
    f.write(QByteArray("00,05\n\0\0\x7f", 9));
    f.close();

    // Counts this process's open file descriptors. Listing the folder may itself take one, but it
    // does so in both counts, so the comparison still holds.
    const auto openFiles = [] {
        return QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
    };
    const auto before = openFiles();
    dialogs.answerOpen(bin);
    s.mnuScript_Read_Click();
    EXPECT_EQ(openFiles(), before);  // the file is closed again
    EXPECT_EQ(log(), Entry("Script File is not a text file, nothing loaded: " + bin));
    // These are still the values of good.txt: two rows, one of them a read. The refused file must
    // not clear the grid or the counters before it is rejected.
    EXPECT_EQ(s.ScriptLineCount, 2);
    EXPECT_EQ(s.vbalGrid1->Rows(), 2);
    EXPECT_EQ(s.txttotReads->text(), "1");
    EXPECT_EQ(cell(s, 1, 4), "01");
}

TEST_F(ScriptWindowTest, LongerThanAThousandLinesLoadsTheFirstThousand) {
    QByteArray text;
    for (int i = 0; i < 1200; ++i) text += "00,,01\n";
    frmScriptOps& s = open(writeScript("long.txt", text));
    EXPECT_EQ(s.ScriptLineCount, 1000);
    EXPECT_EQ(s.vbalGrid1->Rows(), 1000);
    EXPECT_EQ(s.txtTotLines->text(), "1000");
    EXPECT_EQ(s.txttotReads->text(), "1000");
    EXPECT_EQ(cell(s, 1000, 1), "1000");
    // The log line came with the load, before the fixture cleared the log: load again.
    lnk::ClearLogForTests();
    // Reload reads the same path again without a dialog, so no answer is queued for it.
    s.cmdReload2_Click();
    EXPECT_EQ(log(), Entry("Script File has more than 1000 lines, only the first 1000 loaded"));
    EXPECT_EQ(s.vbalGrid1->Rows(), 1000);
}

// --- running ----------------------------------------------------------------------------

TEST_F(ScriptWindowTest, RunAllStepsWritesReadsWaitsAndChangesTheAddress) {
    // Every read is judged once: rows 2 and 10 pass, rows 4 and 7 fail. The address command on row
    // 5 sends rows 6 and 7 to a device that is not there, and row 8 switches back so that the last
    // two rows reach the chip again.
    const QString path = writeScript("run.txt",
                                     "00,5A #write\r\n"
                                     "00,,5A #read passes\r\n"
                                     "`w25\r\n"
                                     "01,,77 #read fails\r\n"
                                     "`A90 #nobody there\r\n"
                                     "00,12\r\n"
                                     "00,,00\r\n"
                                     "`A88\r\n"
                                     "0102,1234\r\n"
                                     "01,,0212\r\n");
    frmScriptOps& s = open(path);
    const uint32_t t0 = clock.nowMs();
    s.cmdExecAll->click();

    // A request is a byte count, the address and that many bytes. A write's reply counts the
    // address too, so 02 is answered by 03 and 04 by 05. A read's reply is the number of bytes
    // read, then the bytes. A count of 00 means nobody answered.
    EXPECT_EQ(i2c(), (std::vector<std::string>{
                         "OUT 2 02 88 00 5A", "IN 130 03",        // row 1
                         "OUT 2 01 89 00", "IN 130 01 5A",        // row 2
                         "OUT 2 01 89 01", "IN 130 01 00",        // row 4
                         "OUT 2 02 90 00 12", "IN 130 00",        // row 6: no device at 0x48
                         "OUT 2 01 91 00", "IN 130 00",           // row 7
                         "OUT 2 04 88 01 02 12 34", "IN 130 05",  // row 9
                         "OUT 2 02 89 01", "IN 130 02 02 12",     // row 10
                     }));
    EXPECT_EQ(chip->reg(0), 0x5A);
    // Row 9 gives a two-byte register, 0102, but this chip takes only the first byte as the
    // register number. So 02, 12 and 34 land in registers 1, 2 and 3, and row 10 reads 0212 back
    // from register 1.
    EXPECT_EQ(chip->reg(1), 0x02);
    EXPECT_EQ(chip->reg(2), 0x12);
    EXPECT_EQ(chip->reg(3), 0x34);
    EXPECT_GE(clock.nowMs() - t0, 25u);

    EXPECT_EQ(s.txtRdPass->text(), "2");
    EXPECT_EQ(s.txtRdFails->text(), "2");
    EXPECT_EQ(s.txtRunning->text(), "Done");
    EXPECT_EQ(cell(s, 2, 6), "5A");
    EXPECT_EQ(colour(s, 2, 6), frmScriptOps::kGreen);
    EXPECT_EQ(cell(s, 3, 6), "Delay 25");
    EXPECT_EQ(cell(s, 4, 6), "00");
    EXPECT_EQ(colour(s, 4, 6), frmScriptOps::kRed);
    EXPECT_EQ(colour(s, 6, 4), frmScriptOps::kRed);  // wrong write count
    EXPECT_EQ(colour(s, 7, 5), frmScriptOps::kRed);  // wrong read count
    EXPECT_EQ(cell(s, 7, 6), "00");
    EXPECT_EQ(colour(s, 7, 6), frmScriptOps::kRed);  // the zeros of a failed read do not pass
    EXPECT_EQ(cell(s, 10, 6), "0212");
    EXPECT_EQ(colour(s, 10, 6), frmScriptOps::kGreen);
    // Green in the address column means the row was handled, not that it succeeded: rows 6 and 7
    // are green here although their transfers failed.
    for (int r = 1; r <= 10; ++r) EXPECT_EQ(colour(s, r, 2), frmScriptOps::kGreen) << r;

    EXPECT_EQ(logWith("Qty"), Entry("Write Qty Error Script Line 6 Actual= 0") +
                                  Entry("Read Qty Error Script Line 7 Actual :0"));
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(s.cmdExecAll->isVisibleTo(&s));
    EXPECT_TRUE(s.cmdRunContinuous->isVisibleTo(&s));
    EXPECT_FALSE(s.cmdAbort->isVisibleTo(&s));
    EXPECT_EQ(lnk::Shared().I2cWriteAddr, 0x88);  // the last rows' address
}

TEST_F(ScriptWindowTest, LoopContRunsUntilAbort) {
    frmScriptOps& s = open(writeScript("loop.txt", "00,33\n00,,33\n`w10\n00,,44\n"));
    bool pressed = false;
    // The loop runs inside the click below and does not return until it is stopped, so the hook is
    // the only place from which the test can press Abort. The pressed flag keeps it to one click,
    // even if the hook is called again while the same texts are showing.
    forms::SetYieldHook([&] {
        // During the third pass, once row 2 has run, the user presses Abort.
        if (!pressed && s.txtLoopCount->text() == "2" && s.txtRunning->text() == "2") {
            pressed = true;
            EXPECT_TRUE(s.cmdAbort->isVisible());
            s.cmdAbort->click();
        }
    });
    s.cmdRunContinuous->click();
    // The hook refers to local variables of this test and must be removed before they go out of
    // scope.
    forms::SetYieldHook(nullptr);

    ASSERT_TRUE(pressed);
    // The counter shows finished passes while the loop runs, so 2 is seen during the third pass.
    // The pass cut short by Abort is counted as well.
    EXPECT_EQ(s.txtLoopCount->text(), "3");
    EXPECT_EQ(s.txtRdPass->text(), "1");  // the last pass stopped after row 2
    // Row 4 expects 44 but reads 33, so the first two passes each had a failure. Zero here shows
    // that the counters restart with every pass and that the third never reached row 4.
    EXPECT_EQ(s.txtRdFails->text(), "0");
    EXPECT_EQ(s.txtRunning->text(), "Done");
    EXPECT_FALSE(s.cmdAbort->isVisibleTo(&s));
    EXPECT_TRUE(s.cmdRunContinuous->isVisibleTo(&s));
    EXPECT_TRUE(s.cmdExecAll->isVisibleTo(&s));
    EXPECT_FALSE(lnk::Link().UsbOpened);
    int writes = 0;
    for (const std::string& l : i2c()) writes += l == "OUT 2 02 88 00 33";
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(logWith("Qty"), "");  // a wrong value is no quantity error
}

TEST_F(ScriptWindowTest, AbortOnFailEndsLoopContAfterTheFailingPass) {
    // Register 0 holds 00 at the start, so row 1 passes and row 2 fails. Row 3 would pass, so a
    // pass count of 1 shows that the run stopped at the failing row. Two rows with a request and a
    // reply each make the four trace lines.
    frmScriptOps& s = open(writeScript("aof.txt", "00,,00\n00,,99\n00,,00\n"));
    s.chkAOF->setChecked(true);
    s.cmdRunContinuous_Click();
    EXPECT_EQ(s.txtLoopCount->text(), "1");
    EXPECT_EQ(s.txtRdPass->text(), "1");
    EXPECT_EQ(s.txtRdFails->text(), "1");
    EXPECT_EQ(s.txtRunning->text(), "Done");
    EXPECT_EQ(i2c().size(), 4u);  // rows 1 and 2 only
}

TEST_F(ScriptWindowTest, KeyPressPauseAndIllegalAddress) {
    frmScriptOps& s = open(writeScript("pause.txt", "00,01\n`AFF\n00,02\n`w\n00,03\n"));
    // Answers are used up in the order they are queued, so they must match the order of the
    // prompts. OK on an illegal address lets the run go on, but row 3 sends nothing and register 0
    // keeps the 01 from row 1.
    dialogs.answerMsgBox(forms::vbOK);      // the illegal address, on the command row
    dialogs.answerMsgBox(forms::vbOK);      // and on the row after it
    dialogs.answerMsgBox(forms::vbCancel);  // the pause: stop the run
    s.cmdExecAll_Click();
    EXPECT_EQ(dialogs.prompts(),
              (std::vector<QString>{"Illegal I2C address Script Row  2 Value = FF",
                                    "Illegal I2C address Script Row  3 Value = FF",
                                    "Script Pause Line :4 Click OK to Continue, Cancel to Abort"}));
    EXPECT_EQ(i2c(), (std::vector<std::string>{"OUT 2 02 88 00 01", "IN 130 03"}));
    EXPECT_EQ(colour(s, 3, 2), frmScriptOps::kGreen);  // marked done all the same
    EXPECT_EQ(cell(s, 4, 6), "Delay Keypress");
    // A default QColor is invalid and stands for a cell whose background was never set.
    EXPECT_EQ(colour(s, 5, 2), QColor());  // never reached
    EXPECT_EQ(chip->reg(0), 0x01);
}

TEST_F(ScriptWindowTest, DoubleClickRunsOneRowOnItsOwnConnection) {
    frmScriptOps& s = open(writeScript("one.txt", "00,C3\n00,,C3\n"));
    // Row 2 runs before row 1 has written anything, so it reads 00 instead of C3 and fails. That
    // shows a double click runs the chosen row alone.
    doubleClickRow(s, 2);
    EXPECT_EQ(i2c(), (std::vector<std::string>{"OUT 2 01 89 00", "IN 130 01 00"}));
    EXPECT_EQ(s.txtRdFails->text(), "1");
    doubleClickRow(s, 1);
    doubleClickRow(s, 2);
    EXPECT_EQ(s.txtRdPass->text(), "1");
    EXPECT_EQ(cell(s, 2, 6), "C3");
    EXPECT_EQ(chip->reg(0), 0xC3);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    int attaches = 0;
    for (const std::string& l : trace()) attaches += l == "ATTACH";
    EXPECT_EQ(attaches, 3);  // each row opened and closed the link itself
    // Selecting rows from code runs nothing.
    clearTrace();
    s.vbalGrid1->SetSelectedRow(1);
    // Queued events are run first, so that work posted by the selection would show up in the
    // trace.
    RunQueued();
    EXPECT_TRUE(trace().empty());
}

TEST_F(ScriptWindowTest, ReadsThatWereNotMadeDoNotPass) {
    frmScriptOps& s = open(writeScript("skip.txt", "00,5A\n00,,5A\n00,,00\n"));
    s.cmdExecAll_Click();
    ASSERT_EQ(s.txtRdPass->text(), "1");  // row 2 passed, row 3 failed honestly
    ASSERT_EQ(s.txtRdFails->text(), "1");

    // The chip stops answering: the reply is all zeros, as row 3 expects.
    backend->board()->setNak(0x44, true);
    lnk::ClearLogForTests();
    // The handler is called directly, without the mouse press that would select the row, so the
    // row is selected here first.
    s.vbalGrid1->SetSelectedRow(3);
    s.vbalGrid1_DblClick(3, 1);
    EXPECT_EQ(cell(s, 3, 6), "00");
    EXPECT_EQ(colour(s, 3, 6), frmScriptOps::kRed);
    EXPECT_EQ(s.txtRdFails->text(), "2");
    EXPECT_EQ(logWith("Qty"), Entry("Read Qty Error Script Line 3 Actual :0"));

    // The adapter's driver does not start: the link stays closed, nothing is sent, and the
    // transfer record still holds the bytes row 2 expects from its last read.
    backend->board()->setNak(0x44, false);
    s.vbalGrid1->SetSelectedRow(2);
    s.vbalGrid1_DblClick(2, 1);
    // Sets the trap: the buffer holds the count 01 and the value 5A, just what row 2 expects. If
    // the next read were judged by this old record, it would pass although nothing was sent.
    ASSERT_EQ(lnk::PipeTransfer().Buffer, (std::vector<uint8_t>{0x01, 0x5A}));
    ASSERT_EQ(s.txtRdPass->text(), "2");
    usbkit::SetBackend(nullptr);
    clearTrace();
    s.vbalGrid1_DblClick(2, 1);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(i2c().empty());
    // With no transfer there is no value to show, so the cell is emptied instead of keeping 5A,
    // and the row counts as a failure.
    EXPECT_EQ(cell(s, 2, 6), "");
    EXPECT_EQ(colour(s, 2, 6), frmScriptOps::kRed);
    EXPECT_EQ(s.txtRdPass->text(), "2");
    EXPECT_EQ(s.txtRdFails->text(), "3");
}

TEST_F(ScriptWindowTest, ReloadDuringARunCutsNothingOutOfRange) {
    const QString path = writeScript("grow.txt", "00,01\n00,02\n00,03\n00,04\n");
    frmScriptOps& s = open(path);
    bool reloaded = false;
    forms::SetYieldHook([&] {
        if (!reloaded && s.txtRunning->text() == "2") {
            // Set before the click, so that a yield during the reload cannot start a second one.
            // The new file is closed before the click so that its content is on disk when the
            // window reads it.
            reloaded = true;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("00,0A\n");
            f.close();
            s.cmdReload2->click();
        }
    });
    s.cmdExecAll_Click();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(s.vbalGrid1->Rows(), 1);
    EXPECT_EQ(s.txtRunning->text(), "Done");
    // The value 0A from the new file is not in the chip either: the run ends at the shorter grid
    // and does not start over with the new rows.
    EXPECT_EQ(chip->reg(0), 0x02);  // rows 3 and 4 are gone and did not run
}

TEST_F(ScriptWindowTest, AnotherInstanceHasItsOwnGrid) {
    frmScriptOps& first = open(writeScript("a.txt", "00,01\n"));
    dialogs.answerOpen(writeScript("b.txt", "00,01\n00,,01\n00,02\n"));
    first.Dupform->trigger();
    RunQueued();
    // The new window is shown and has loaded its own file.
    QWidget* active = nullptr;
    // The menu action does not hand back the window it creates, so it is looked up among the
    // top-level widgets as the visible script window that is not the first one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmScriptOps*>(w); f && f != &first && f->isVisible()) active = f;
    ASSERT_TRUE(active);
    auto* second = static_cast<frmScriptOps*>(active);
    EXPECT_EQ(second->ScriptLineCount, 3);
    EXPECT_EQ(first.ScriptLineCount, 1);
    EXPECT_EQ(second->windowTitle(), "[ b.txt ]    Script IC Send / Receive");
    second->cmdExecAll_Click();
    // The second script ends by writing 02, while the first would leave 01, so this shows the new
    // window ran its own rows.
    EXPECT_EQ(chip->reg(0), 0x02);
    second->close();
    EXPECT_FALSE(second->isVisible());
}

}  // namespace
