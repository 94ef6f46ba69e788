// The console's register panel, its register setup files and its menus, driven as a user
// would on the simulated board: what reached the chip, the status checks and the indicators.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "sim/registerfilechip.h"
#include "support/small_disk.h"
#include "windows/frmAbout2.h"
#include "windows/frmGPIO.h"
#include "windows/frmI2C_General.h"
#include "windows/frmScriptOps.h"
#include "windows/registersetupfile.h"
#include "windows_fixture.h"

using namespace testsupport;

namespace {

// Colour indexes as fillColorIndex() reports them. The tests below expect the two greens after a
// success, light red when the chip did not acknowledge, and black on a row that a read passed
// over.
constexpr int kLightGreen = 10, kGreen = 2, kLightRed = 12, kBlack = 0;

// Joins both ends of a transfer for the tests: the console's widgets on one side, the simulated
// chip's registers and the recorded link trace on the other. A test acts on the widgets through
// the static helpers, then compares i2c(), opens() and lastGpioRequest() with what it expects.
// Files go into a temporary folder that is removed with the fixture.
class ConsoleToolsTest : public WindowsFixture {
protected:
    void SetUp() override {
        WindowsFixture::SetUp();
        // The board knows the chip by its 7-bit address. On the wire this is shifted by one bit:
        // 0x44 << 1 = 0x88 for a write, and 0x89 for a read.
        chip = std::dynamic_pointer_cast<sim::RegisterFileChip>(backend->board()->device(0x44));
        // The cast gives null if the device at this address is of another type. A fatal failure in
        // SetUp() makes GoogleTest skip the test body, so no test goes on to use a null chip.
        ASSERT_TRUE(chip);
        c = &frmI2C_General::Default();
        // Clearing comes last, so the expectations of a test start from an empty log and trace,
        // whatever the steps above left in them.
        lnk::ClearLogForTests();
        clearTrace();
    }
    void TearDown() override {
        // The script windows are released first, while what the base fixture set up is still in
        // place.
        frmScriptOps::ReleaseInstances();
        WindowsFixture::TearDown();
    }

    // The I2C requests and replies of the trace, and how often the link was opened.
    std::vector<std::string> i2c() const {
        std::vector<std::string> out;
        // The lines keep their order in the trace, so comparing the whole vector also proves that
        // no further I2C traffic took place. In a write request such as "OUT 2 01 88 07 AB", 88 is
        // the address, 07 the register and AB the value.
        for (const std::string& l : trace())
            if (l.rfind("OUT 2 ", 0) == 0 || l.rfind("IN 130", 0) == 0) out.push_back(l);
        return out;
    }
    int opens() const {
        int n = 0;
        // The comparison binds tighter than +=, so an ATTACH line adds 1 and another line adds 0.
        for (const std::string& l : trace()) n += l == "ATTACH";
        return n;
    }
    std::string lastGpioRequest() const {
        std::string last;
        // Later matches overwrite earlier ones. The result is empty if no GPIO request was sent,
        // which then fails a comparison with a real request.
        for (const std::string& l : trace())
            if (l.rfind("OUT 1 ", 0) == 0) last = l;
        return last;
    }

    // Sets the whole text at once without key events. Whatever the console does on Enter has to be
    // started with pressEnter().
    static void type(QLineEdit* box, const QString& text) { box->setText(text); }
    static void pressEnter(QWidget* w) {
        // The event is delivered synchronously by sendEvent(), so the handler has finished on
        // return and a test can check its effects at once.
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(w, &e);
    }
    static void mouse(QWidget* w, QEvent::Type t) {
        const QPointF p(w->width() / 2.0, w->height() / 2.0);
        // Qt reports in buttons() the state after the event, so a release carries no button there,
        // while a press or a double click carries the left one.
        QMouseEvent e(t, p, w->mapToGlobal(p), Qt::LeftButton,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    static void click(QWidget* w) {
        mouse(w, QEvent::MouseButtonPress);
        mouse(w, QEvent::MouseButtonRelease);
    }
    // Follows the sequence Qt delivers for a real double click: press, release, double click,
    // release. Handlers for a single click therefore run on the way too.
    static void doubleClick(QWidget* w) {
        click(w);
        mouse(w, QEvent::MouseButtonDblClick);
        mouse(w, QEvent::MouseButtonRelease);
    }

    QString writeFile(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        // Opened without the Text flag, so the bytes reach the disk as given and "\r\n" is not
        // translated on any platform. The file is closed when f goes out of scope, so it is
        // complete once the caller has the path.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    // Not owned: it points at the instance that Default() returns.
    frmI2C_General* c = nullptr;
    std::shared_ptr<sim::RegisterFileChip> chip;
    QTemporaryDir dir;
};

// --- the single-byte panel --------------------------------------------------------------

TEST_F(ConsoleToolsTest, SingleWriteSendsTheConsoleRequestAndToggles) {
    // Shape3 starts hidden. The first transfer shows it together with lblNak, as checked further
    // down.
    EXPECT_FALSE(c->Shape3->isVisibleTo(c));
    type(c->txtUserRegAdr, "07");
    type(c->txtsbwr[0], "ab");
    c->cmdWrite1Byte[0]->click();
    EXPECT_EQ(c->txtsbwr[0]->text(), "AB");
    // The request carries three bytes for the chip, 88, 07 and AB, and the reply's 03 counts them
    // as acknowledged. The same number appears in lblReadCount as " 3", with a leading blank.
    EXPECT_EQ(i2c(), (std::vector<std::string>{"OUT 2 01 88 07 AB", "IN 130 03"}));
    EXPECT_EQ(chip->reg(7), 0xAB);
    EXPECT_EQ(c->Shape2[0]->fillColorIndex(), kLightGreen);
    EXPECT_TRUE(c->Shape3->isVisibleTo(c));
    EXPECT_TRUE(c->lblNak->isVisibleTo(c));
    EXPECT_EQ(c->Shape3->fillColorIndex(), kLightGreen);
    EXPECT_EQ(c->lblReadCount->text(), " 3");
    // One ATTACH and a closed link afterwards: without a manual connection the panel opens the
    // link for the transfer and closes it again.
    EXPECT_EQ(opens(), 1);
    EXPECT_FALSE(lnk::Link().UsbOpened);

    c->cmdWrite1Byte[0]->click();
    EXPECT_EQ(c->Shape2[0]->fillColorIndex(), kGreen);  // each success changes the colour
    c->cmdWrite1Byte[0]->click();
    EXPECT_EQ(c->Shape2[0]->fillColorIndex(), kLightGreen);

    // Enter in the second box writes its value.
    clearTrace();
    pressEnter(c->txtsbwr[1]);
    // Nothing was typed into this box, so 55 is the text the console starts with. Both write boxes
    // share the register address 07 entered at the top.
    EXPECT_EQ(i2c(), (std::vector<std::string>{"OUT 2 01 88 07 55", "IN 130 03"}));
    EXPECT_EQ(c->Shape2[1]->fillColorIndex(), kLightGreen);
}

TEST_F(ConsoleToolsTest, RefusedValueSendsNothingAndCountsAsZeroNextTime) {
    // The text is hexadecimal: 100 is 256, one more than a byte can hold.
    type(c->txtsbwr[1], "100");
    c->cmdWrite1Byte[1]->click();
    EXPECT_EQ(c->txtsbwr[1]->text(), "--");
    EXPECT_EQ(log(), Entry("Invalid Write Value"));
    EXPECT_TRUE(trace().empty());  // not even the link was opened

    // Seeded with a value other than 0, so that the coming write of 0 can be told from no write at
    // all.
    chip->setReg(0, 0x77);
    // The box still holds the "--" of the refusal. This time it is taken as 0, sent, and replaced
    // by "00".
    c->cmdWrite1Byte[1]->click();
    EXPECT_EQ(c->txtsbwr[1]->text(), "00");
    EXPECT_EQ(i2c(), (std::vector<std::string>{"OUT 2 01 88 00 00", "IN 130 03"}));
    EXPECT_EQ(chip->reg(0), 0x00);

    // Enter on a refused value marks and logs it, and sends nothing either.
    lnk::ClearLogForTests();
    clearTrace();
    type(c->txtsbwr[0], "12345");  // beyond 16 bits
    pressEnter(c->txtsbwr[0]);
    EXPECT_EQ(c->txtsbwr[0]->text(), "--");
    EXPECT_EQ(log(), Entry("Invalid Write Value"));
    EXPECT_TRUE(trace().empty());
}

TEST_F(ConsoleToolsTest, SingleReadAndItsFailure) {
    chip->setReg(5, 0x3C);
    type(c->txtUserRegAdr, "5");
    pressEnter(c->txtUserRegAdr);
    EXPECT_EQ(c->txtUserRegAdr->text(), "5");  // only an empty or zero text is rewritten
    type(c->txtUserRegAdr, "");
    pressEnter(c->txtUserRegAdr);
    EXPECT_EQ(c->txtUserRegAdr->text(), "00");
    // Enter in the address box just tidies its text. Neither press caused a transfer or opened the
    // link; the read needs the button.
    EXPECT_TRUE(trace().empty());

    type(c->txtUserRegAdr, "05");
    c->cmdRead->click();
    // A read goes to the odd address 89 and names the register. The reply gives the number of
    // bytes read, 01, and then the value 3C.
    EXPECT_EQ(i2c(), (std::vector<std::string>{"OUT 2 01 89 05", "IN 130 01 3C"}));
    EXPECT_EQ(c->txtReadByte->text(), "3C");
    // Shape2 has an indicator per action: 0 and 1 for the two write boxes, 2 for the read. Shape3
    // shows the result of the latest transfer, whichever of them it was.
    EXPECT_EQ(c->Shape2[2]->fillColorIndex(), kLightGreen);
    EXPECT_EQ(c->Shape3->fillColorIndex(), kLightGreen);

    // No reply from the chip: "--" and light red.
    backend->board()->setNak(0x44, true);
    c->cmdRead->click();
    EXPECT_EQ(c->txtReadByte->text(), "--");
    EXPECT_EQ(c->Shape2[2]->fillColorIndex(), kLightRed);
    EXPECT_EQ(c->Shape3->fillColorIndex(), kLightRed);
    EXPECT_EQ(c->lblReadCount->text(), " 0");

    // A write that is not acknowledged marks the read box and its own indicator.
    c->cmdWrite1Byte[0]->click();
    EXPECT_EQ(c->txtReadByte->text(), "--");
    EXPECT_EQ(c->Shape2[0]->fillColorIndex(), kLightRed);
    EXPECT_EQ(c->Shape3->fillColorIndex(), kLightRed);
}

TEST_F(ConsoleToolsTest, ManualConnectionSkipsTheWrapping) {
    c->ChKManUsbConn->setValue(1);
    c->cmdUSBConnect_Click();
    // Cleared after connecting, so the ATTACH of the manual connection is not counted. The zero
    // opens below then show that the read and the write both used the link already held.
    clearTrace();
    c->cmdRead->click();
    c->cmdWrite1Byte[0]->click();
    EXPECT_EQ(opens(), 0);
    // Two transfers, each with a request and a reply.
    EXPECT_EQ(i2c().size(), 4u);
    EXPECT_TRUE(lnk::Link().UsbOpened);
    // The transfers leave a manual connection open, so it has to be closed by hand before the test
    // ends.
    c->cmdUSBDisconnect_Click();
    c->ChKManUsbConn->setValue(0);
}

// --- register rows ----------------------------------------------------------------------

TEST_F(ConsoleToolsTest, RowReadWriteAndPointerWrite) {
    chip->setReg(3, 0x9D);
    // A single click on a row's read box reads that row's register; no button is involved.
    click(c->txtRdByte[3]);
    EXPECT_EQ(i2c(), (std::vector<std::string>{"OUT 2 01 89 03", "IN 130 01 9D"}));
    EXPECT_EQ(c->txtRdByte[3]->text(), "9D");
    EXPECT_EQ(c->Shape1[3]->fillColorIndex(), kLightGreen);

    clearTrace();
    type(c->txtBWrite[4], "5a");
    doubleClick(c->txtBWrite[4]);
    EXPECT_EQ(c->txtBWrite[4]->text(), "5A");
    EXPECT_EQ(i2c(), (std::vector<std::string>{"OUT 2 01 88 04 5A", "IN 130 03"}));
    EXPECT_EQ(chip->reg(4), 0x5A);
    EXPECT_EQ(c->shpBwrite[4]->fillColorIndex(), kLightGreen);

    clearTrace();
    // In a row, "--" asks for a write of the register pointer alone.
    type(c->txtBWrite[4], "--");
    doubleClick(c->txtBWrite[4]);
    // The request ends after the register address, so the reply counts two bytes instead of three.
    EXPECT_EQ(i2c(), (std::vector<std::string>{"OUT 2 01 88 04", "IN 130 02"}));
    EXPECT_EQ(chip->pointer(), 4);
    // The second success in this row, so its colour changes from light green to green.
    EXPECT_EQ(c->shpBwrite[4]->fillColorIndex(), kGreen);

    clearTrace();
    type(c->txtBWrite[4], "1FF");
    doubleClick(c->txtBWrite[4]);
    // The refusal mark here is "!!" and not the "--" of the single-byte panel. A "--" left in this
    // box would turn the next double click into a pointer write.
    EXPECT_EQ(c->txtBWrite[4]->text(), "!!");
    EXPECT_TRUE(log().contains(Entry("Invalid Write Value")));
    EXPECT_TRUE(i2c().empty());
    EXPECT_EQ(opens(), 1);  // opened and closed all the same
    EXPECT_FALSE(lnk::Link().UsbOpened);

    clearTrace();
    type(c->txtBWrite[6], "c3");
    // Enter in a row's write box does the same as the double click.
    pressEnter(c->txtBWrite[6]);
    EXPECT_EQ(i2c(), (std::vector<std::string>{"OUT 2 01 88 06 C3", "IN 130 03"}));

    // A row read that gets no reply.
    backend->board()->setNak(0x44, true);
    click(c->txtRdByte[3]);
    EXPECT_EQ(c->txtRdByte[3]->text(), "--");
    EXPECT_EQ(c->Shape1[3]->fillColorIndex(), kLightRed);
}

TEST_F(ConsoleToolsTest, ReadAllCopyAndWriteAllOverTheRegisterFile) {
    // The values run from A0 to BF and differ for each register, so a result shown in the wrong
    // row would be noticed.
    for (int i = 0; i < 32; ++i) chip->setReg(static_cast<uint8_t>(i), static_cast<uint8_t>(0xA0 + i));
    type(c->Reg_Adr[5], "5");  // not two characters: skipped
    c->cmdReadRegs->click();
    EXPECT_EQ(opens(), 1);
    // 31 of the 32 rows are read, with a request and a reply each, all over the single link opened
    // for the run.
    EXPECT_EQ(i2c().size(), 2u * 31);
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        if (i == 5) {
            EXPECT_FALSE(c->txtRdByte[5]->isVisibleTo(c));
            EXPECT_FALSE(c->Shape1[5]->isVisibleTo(c));
            EXPECT_EQ(c->Shape1[5]->fillColorIndex(), kBlack);
            continue;
        }
        EXPECT_EQ(c->txtRdByte[i]->text(), lnk::Hex2(static_cast<uint32_t>(0xA0 + i)));
        EXPECT_TRUE(c->txtRdByte[i]->isVisibleTo(c));
        EXPECT_EQ(c->Shape1[i]->fillColorIndex(), kLightGreen);
    }

    // Copies the read texts into the write boxes. Row 7 gets A7, that is 0xA0 + 7, and the skipped
    // row 5 has an empty read text that is copied as such.
    c->Command7->click();
    EXPECT_EQ(c->txtBWrite[7]->text(), "A7");
    EXPECT_EQ(c->txtBWrite[5]->text(), "");

    // With the registers zeroed, a value from A0 to BF found afterwards can come from nothing but
    // the write.
    for (int i = 0; i < 32; ++i) chip->setReg(static_cast<uint8_t>(i), 0);
    type(c->txtBWrite[9], "1");    // one character: skipped
    type(c->txtBWrite[10], "zz");  // two characters without hex digits: sends 0 unchecked
    // This row is expected to send 0, which would not show on a register that is already 0.
    chip->setReg(10, 0x55);
    clearTrace();
    c->cmdwriteAll->click();
    EXPECT_EQ(opens(), 1);
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        // Row 5 still has its one-character address and row 9 a one-character value. Both are
        // skipped, so their registers keep the 0 set above and their indicators stay hidden.
        if (i == 5 || i == 9) {
            EXPECT_EQ(chip->reg(static_cast<uint8_t>(i)), 0);
            EXPECT_FALSE(c->shpBwrite[i]->isVisibleTo(c));
        } else if (i == 10) {
            EXPECT_EQ(chip->reg(10), 0);
            // Write All does not mark the text as refused, unlike a double click on a single row
            // with a value it cannot use.
            EXPECT_EQ(c->txtBWrite[10]->text(), "zz");
        } else {
            EXPECT_EQ(chip->reg(static_cast<uint8_t>(i)), 0xA0 + i);
            EXPECT_EQ(c->shpBwrite[i]->fillColorIndex(), kLightGreen);
        }
    }

    // A Write All that the chip does not acknowledge keeps the texts and marks the rows.
    backend->board()->setNak(0x44, true);
    c->cmdwriteAll->click();
    EXPECT_EQ(c->shpBwrite[0]->fillColorIndex(), kLightRed);
    EXPECT_EQ(c->txtBWrite[0]->text(), "A0");
}

// --- the communication test -------------------------------------------------------------

TEST_F(ConsoleToolsTest, CommunicationTestPassFailAndRefusedAddress) {
    chip->setReg(2, 0x4B);
    c->cmdTestComm->click();
    // The communication test is a plain read of one register, 02 here. Afterwards txtTstReg[0]
    // shows the number of bytes read and txtTstReg[1] the value.
    EXPECT_EQ(i2c(), (std::vector<std::string>{"OUT 2 01 89 02", "IN 130 01 4B"}));
    EXPECT_EQ(c->txtTstReg[0]->text(), "1");
    EXPECT_EQ(c->txtTstReg[1]->text(), "4B");
    EXPECT_EQ(c->lblCommTest->text(), "Good");
    EXPECT_EQ(c->lblCommTest->palette().color(QPalette::Window), QColor(0, 0x80, 0));
    // FE clears bit 0 and the FD of the failing case below clears bit 1, so a low bit lights its
    // LED.
    EXPECT_EQ(lastGpioRequest(), "OUT 1 FF FE 00 00");  // green LED on, red off
    EXPECT_TRUE(frmGPIO::Default().ChKLedData[1]->isChecked());
    EXPECT_FALSE(lnk::Link().UsbOpened);

    // The highest address accepted: its read address is FE + 1 = FF, which still fits a byte. No
    // device answers there, so the reply counts 00 bytes and the test fails without being refused.
    type(c->txtI2CAdr, "FE");
    clearTrace();
    // Enter in the address box takes over the address and runs the communication test as well.
    pressEnter(c->txtI2CAdr);
    EXPECT_EQ(c->txtActualWrtAddress->text(), "FE");
    EXPECT_EQ(c->txtActualReadAddress->text(), "FF");
    EXPECT_EQ(lnk::Shared().I2cWriteAddr, 0xFE);
    EXPECT_EQ(i2c(), (std::vector<std::string>{"OUT 2 01 FF 02", "IN 130 00"}));
    EXPECT_EQ(c->txtTstReg[0]->text(), "0");
    EXPECT_EQ(c->lblCommTest->text(), "Fail");
    EXPECT_EQ(c->lblCommTest->palette().color(QPalette::Window), QColor(0xFF, 0, 0));
    EXPECT_EQ(c->lblCommTest->palette().color(QPalette::WindowText), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(lastGpioRequest(), "OUT 1 FF FD 00 00");  // red LED on, green off

    // FF is just above the limit, since its read address would be 0x100. 10000 does not even fit
    // into 16 bits.
    for (const char* text : {"FF", "10000"}) {
        type(c->txtI2CAdr, text);
        lnk::ClearLogForTests();
        clearTrace();
        c->cmdTestComm->click();
        EXPECT_TRUE(log().contains("Address value too large")) << text;
        EXPECT_EQ(c->txtActualWrtAddress->text(), "--");
        EXPECT_EQ(c->txtActualReadAddress->text(), "--");
        EXPECT_EQ(c->lblCommTest->text(), "Fail");
        EXPECT_TRUE(i2c().empty());
        EXPECT_EQ(opens(), 1);  // the test connects before it checks the address
        EXPECT_FALSE(lnk::Link().UsbOpened);
    }
    // The refused texts leave the shared address at the last accepted one.
    EXPECT_EQ(lnk::Shared().I2cWriteAddr, 0xFE);
}

// --- register setup files ---------------------------------------------------------------

TEST_F(ConsoleToolsTest, OpenReadsTheFieldLayoutIntoTheRows) {
    // Coloured by hand, so that an open that resets the indicators would show.
    c->Shape1[1]->setFillColorIndex(kLightRed);
    // The quoted comma belongs to the description. The line "," holds two empty address fields,
    // and each of them uses up a row, 2 and 3, so the 03 after it lands in row 4.
    const QString path =
        writeFile("board.tsr", "Board,44\r\n00,Command,AA,55\r\n01,\"Gain, low\",0f,--\r\n,\r\n03\r\n");
    dialogs.answerOpen(path);
    c->mnuSetup_Open->trigger();

    const forms::FileDialogRequest& req = dialogs.asked().back().request;
    EXPECT_EQ(req.title, "Select Setup File to Open");
    EXPECT_EQ(req.filter, "All Files (*.*)|*.*|I2C_General Setup Files(*.tsr)|*.tsr");
    // The index counts from 1, so 2 selects the *.tsr entry.
    EXPECT_EQ(req.filterIndex, 2);
    EXPECT_EQ(req.defaultExt, "*.TSR");

    EXPECT_EQ(c->windowTitle(), "board.tsr - Tessaron Pontiva");
    EXPECT_EQ(c->txtI2CAdr->text(), "44");
    EXPECT_EQ(c->txtActualWrtAddress->text(), "44");
    EXPECT_EQ(c->txtActualReadAddress->text(), "45");
    // The file's 44 is the write address as sent on the wire, from which the read address 44 + 1 =
    // 45 follows. It is not the 7-bit 0x44 under which the fixture finds the chip.
    EXPECT_EQ(lnk::Shared().I2cWriteAddr, 0x44);
    EXPECT_EQ(lnk::Shared().I2cReadAddr, 0x45);
    EXPECT_EQ(c->Reg_Adr[0]->text(), "00");
    EXPECT_EQ(c->Reg_Desc[0]->text(), "Command");
    EXPECT_EQ(c->txtBWrite[0]->text(), "AA");
    EXPECT_EQ(c->txtRdByte[0]->text(), "55");
    EXPECT_EQ(c->Reg_Desc[1]->text(), "Gain, low");
    // Opening keeps the text as written; upper case comes with a write from the panel.
    EXPECT_EQ(c->txtBWrite[1]->text(), "0f");
    EXPECT_EQ(c->Reg_Adr[2]->text(), "");  // empty address field: an empty row
    EXPECT_EQ(c->Reg_Adr[3]->text(), "");  // the "," line's second field
    EXPECT_EQ(c->Reg_Adr[4]->text(), "03");
    EXPECT_EQ(c->Reg_Desc[4]->text(), "");
    EXPECT_EQ(c->Reg_Adr[31]->text(), "");
    EXPECT_EQ(c->Shape1[1]->fillColorIndex(), kLightRed);  // no indicator is touched
    EXPECT_TRUE(trace().empty());                          // nothing is sent
}

TEST_F(ConsoleToolsTest, SaveWritesTheRowsAndOpenReadsThemBack) {
    // A hand-written file is opened, then saved under the name the save proposes: the file
    // keeps the console's address and rows instead of being emptied.
    const QString path =
        writeFile("mine.tsr", "Mine,4A\r\n00,Command,AA,55\r\n01,\"say \"\"hi\"\"\",,--\r\n");
    dialogs.answerOpen(path);
    c->mnuSetup_Open_Click();
    type(c->Reg_Desc[2], "added, with comma");
    type(c->Reg_Adr[2], "02");
    type(c->txtBWrite[2], "7");

    dialogs.answerSave(path);
    c->mnuSetup_Save->trigger();
    const forms::FileDialogRequest& req = dialogs.asked().back().request;
    EXPECT_EQ(req.fileName, path);
    EXPECT_EQ(req.flags, forms::cdlOFNHideReadOnly);
    EXPECT_EQ(req.filterIndex, 2);
    EXPECT_EQ(req.title, "");
    EXPECT_EQ(req.defaultExt, "");

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Splitting at the line feed leaves the carriage return at the end of each line, which is why
    // the expected texts end in \r.
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 5);
    // The title of the opened file, "Mine", is not kept: a save writes "I2C_General" in its place.
    EXPECT_EQ(lines[0], "\"I2C_General\",\"4A\"\r");
    EXPECT_EQ(lines[1], "\"00\",\"Command\",\"AA\",\"55\"\r");
    EXPECT_EQ(lines[3], "\"02\",\"added, with comma\",\"7\",\"\"\r");

    // Everything changes; the open brings the saved rows back.
    for (int i = 0; i < 32; ++i) {
        // All 32 rows are filled, including those the file leaves empty. The empty addresses from
        // row 3 on then prove that an open also clears rows.
        type(c->Reg_Adr[i], "FF");
        type(c->Reg_Desc[i], "x");
        type(c->txtBWrite[i], "x");
        type(c->txtRdByte[i], "x");
    }
    type(c->txtI2CAdr, "88");
    dialogs.answerOpen(path);
    c->mnuSetup_Open_Click();
    EXPECT_EQ(c->txtI2CAdr->text(), "4A");
    EXPECT_EQ(lnk::Shared().I2cWriteAddr, 0x4A);
    EXPECT_EQ(c->Reg_Desc[0]->text(), "Command");
    EXPECT_EQ(c->Reg_Desc[1]->text(), "say \"hi\"");
    EXPECT_EQ(c->txtBWrite[1]->text(), "");
    EXPECT_EQ(c->txtRdByte[1]->text(), "--");
    EXPECT_EQ(c->Reg_Adr[2]->text(), "02");
    EXPECT_EQ(c->Reg_Desc[2]->text(), "added, with comma");
    EXPECT_EQ(c->txtBWrite[2]->text(), "7");
    for (int i = 3; i < 32; ++i) EXPECT_EQ(c->Reg_Adr[i]->text(), "") << i;
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(ConsoleToolsTest, SaveProposesTheFileOpenedLast) {
    // std::nullopt stands for a dialog the user cancels.
    dialogs.answerSave(std::nullopt);
    c->mnuSetup_Save_Click();
    EXPECT_EQ(dialogs.asked().back().request.fileName, "I2C_General.tsr");

    const QString path = writeFile("a.tsr", "t,88\r\n");
    dialogs.answerOpen(path);
    c->mnuSetup_Open_Click();
    dialogs.answerSave(std::nullopt);
    c->mnuSetup_Save_Click();
    EXPECT_EQ(dialogs.asked().back().request.fileName, path);
    EXPECT_EQ(QFile(path).size(), 6);  // a cancelled save writes nothing

    // A cancelled open also forgets the file opened before, so the next save proposes the default
    // name again.
    dialogs.answerOpen(std::nullopt);
    c->mnuSetup_Open_Click();
    dialogs.answerSave(std::nullopt);
    c->mnuSetup_Save_Click();
    EXPECT_EQ(dialogs.asked().back().request.fileName, "I2C_General.tsr");
}

TEST_F(ConsoleToolsTest, FilesThatCannotBeUsedChangeNothing) {
    type(c->Reg_Desc[0], "keep");
    const QString caption = c->windowTitle();
    // The length is given because the data holds zero bytes, and a plain C string would end at the
    // first. The literal is split after \x7f since the E that follows would otherwise be read as a
    // further hex digit.
    QByteArray binary(
        "\x7f"
        "ELF\x02\x01\x01\x00\x00\x00",
        10);
    const QString bin = writeFile("prog.tsr", binary);
    const QString shortFile = writeFile("short.tsr", "only a title\r\n");
    struct Case {
        QString path;
        QString log;
    } cases[] = {
        {bin, "Setup file " + bin + " is not a text file, nothing loaded"},
        {shortFile, "Setup file " + shortFile + " ends before its I2C address, nothing loaded"},
    };
    for (const Case& k : cases) {
        lnk::ClearLogForTests();
        dialogs.answerOpen(k.path);
        c->mnuSetup_Open_Click();
        EXPECT_EQ(log(), Entry(k.log));
        // "keep" was typed above, while "01" and "88" are the console's starting texts. A refused
        // file must leave rows, address and caption alike untouched.
        EXPECT_EQ(c->Reg_Desc[0]->text(), "keep");
        EXPECT_EQ(c->Reg_Adr[1]->text(), "01");
        EXPECT_EQ(c->txtI2CAdr->text(), "88");
        EXPECT_EQ(c->windowTitle(), caption);
    }

    // A save that cannot be written says so in the log.
    lnk::ClearLogForTests();
    const QString nowhere = dir.filePath("missing/folder/x.tsr");
    dialogs.answerSave(nowhere);
    c->mnuSetup_Save_Click();
    // Just the start is compared, since the system's reason follows the path.
    EXPECT_TRUE(log().startsWith("Setup file could not be saved: " + nowhere)) << log().toStdString();
}

// A full disk, real or a device failing part-way: the old file stays as it was, nothing is left
// beside it, and the log names the file with the system's reason.
TEST_F(ConsoleToolsTest, ASaveThatCannotCompleteKeepsTheOldFile) {
    const QByteArray before = "Mine,4A\r\n00,Command,AA,55\r\n";
    // Called after the save, with the error it should have met. ASSERT_TRUE inside a lambda leaves
    // the lambda alone, so the calling test continues after such a failure.
    auto expectKept = [&](const QString& path, int error) {
        EXPECT_EQ(log(), Entry("Setup file could not be saved: " + path + " (" +
                               QString::fromLocal8Bit(std::strerror(error)) + ")"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    };
    {
        SCOPED_TRACE("device failing part-way");
        const QString path = writeFile("mine.tsr", before);
        lnk::ClearLogForTests();
        dialogs.answerSave(path);
        {
            // The device exists just around the save, so the reads in expectKept() are not
            // affected by it.
            FailingDevice device(100, EIO);
            c->mnuSetup_Save->trigger();
        }
        expectKept(path, EIO);
        // Hidden files are listed too, so a leftover temporary file whose name starts with a dot
        // would be found.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"mine.tsr"});
    }
    SmallDisk disk;
    // By now the part-way failure has been checked, so skipping drops just the half that needs a
    // real small disk.
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    SCOPED_TRACE("real full disk");
    const QString path = disk.path("mine.tsr");
    // The old file has to be written before fill() takes up the remaining space.
    ASSERT_TRUE(SmallDisk::put(path, before));
    disk.fill();
    lnk::ClearLogForTests();
    dialogs.answerSave(path);
    c->mnuSetup_Save->trigger();
    expectKept(path, ENOSPC);
    EXPECT_EQ(disk.files(), QStringList{"mine.tsr"});
}

// --- menus ------------------------------------------------------------------------------

TEST_F(ConsoleToolsTest, MenusShowTheOtherWindows) {
    EXPECT_EQ(c->mnuFileProcess->title(), "File");
    EXPECT_EQ(c->mnuOPen->title(), "Open");
    EXPECT_EQ(c->mnuSetup_Open->text(), "Comm Register Definitions");
    EXPECT_EQ(c->mnu_ScriptShow->text(), "Script Execution");
    EXPECT_EQ(c->mnuGPIO->text(), "GPIO Screen");
    EXPECT_EQ(c->mnuSetup_Save->text(), "Save");
    EXPECT_EQ(c->frmAbout->text(), "About");
    EXPECT_EQ(c->mnuFileProcess->actions().size(), 2);  // Open and Save
    EXPECT_EQ(c->mnuOPen->actions().size(), 3);

    c->Show();
    c->mnuGPIO->trigger();
    EXPECT_TRUE(frmGPIO::Default().isVisible());
    c->frmAbout->trigger();
    EXPECT_TRUE(frmAbout2::Default().isVisible());

    // Script Execution closes a link held open by hand and clears the manual box.
    c->ChKManUsbConn->setValue(1);
    c->cmdUSBConnect_Click();
    // Without an open link, the check below that the script menu closes it would prove nothing.
    ASSERT_TRUE(lnk::Link().UsbOpened);
    const QString script = writeFile("s.txt", "00,01\r\n");
    // The answer must be in place before the trigger, because the menu entry asks for the script
    // file while it runs. The file has one line, hence the count of 1 at the end.
    dialogs.answerOpen(script);
    c->mnu_ScriptShow->trigger();
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_EQ(c->ChKManUsbConn->Value(), 0);
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_TRUE(frmScriptOps::Default().isVisible());
    EXPECT_EQ(frmScriptOps::Default().ScriptLineCount, 1);
}

}  // namespace
