// The register setup file on its own: the reader's field layout, the writer's lines, the round
// trip, and files that are not setup files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/sim_fixture.h"
#include "windows/registersetupfile.h"

using win::RegisterSetup;
using win::RegisterSetupRow;

namespace {

// Compares the four texts of a row. EXPECT is used throughout, so one wrong field does not hide
// the others, and the trace adds the row number that a failure inside a helper would otherwise
// lack.
void expectRow(const RegisterSetup& s, int i, const QString& adr, const QString& desc, const QString& write,
               const QString& read) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(s.rows[i].adr, adr);
    EXPECT_EQ(s.rows[i].desc, desc);
    EXPECT_EQ(s.rows[i].write, write);
    EXPECT_EQ(s.rows[i].read, read);
}

// Checks that the rows from first up to the last are empty, which shows that a short file leaves
// nothing in them.
void expectEmptyFrom(const RegisterSetup& s, int first) {
    for (int i = first; i < win::kSetupRows; ++i) expectRow(s, i, "", "", "", "");
}

TEST(RegisterSetupReader, FieldsInOrder) {
    // Blanks and tabs around unquoted fields are dropped, so "  02 " becomes "02" and "\t1 "
    // becomes "1". Inside quotes the comma is part of the text.
    const RegisterSetup s = win::ParseRegisterSetup(
        "My chip,44\r\n00,Command,AA,55\r\n01,\"Control, low\",0f,--\r\n  02 , padded  ,\t1 , 2 \r\n");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.title, "My chip");
    EXPECT_EQ(s.address, "44");
    expectRow(s, 0, "00", "Command", "AA", "55");
    expectRow(s, 1, "01", "Control, low", "0f", "--");  // texts as they are, no upper-casing
    expectRow(s, 2, "02", "padded", "1", "2");
    expectEmptyFrom(s, 3);
    EXPECT_TRUE(s.logLines.empty());
}

TEST(RegisterSetupReader, LineBreaksOnlySeparateFields) {
    // Rows are made by counting fields, not lines. The title and address come first, then 00, A, B
    // and C from four lines fill row 0, and the 01 on the same line as C starts row 1.
    const RegisterSetup s = win::ParseRegisterSetup("t\n88\n00\nA\nB\nC,01,D,E,F");
    ASSERT_TRUE(s.ok);
    expectRow(s, 0, "00", "A", "B", "C");
    expectRow(s, 1, "01", "D", "E", "F");
}

TEST(RegisterSetupReader, FileEndingAfterAnAddressField) {
    // The file may end in the middle of a row: row 3 keeps its address 03, its other texts stay
    // empty, and the result still counts as good.
    const RegisterSetup s = win::ParseRegisterSetup("t,88\n00,a,01,02\n01,b,03,04\n02,c,05,06\n03");
    ASSERT_TRUE(s.ok);
    expectRow(s, 2, "02", "c", "05", "06");
    expectRow(s, 3, "03", "", "", "");
    expectEmptyFrom(s, 4);
}

TEST(RegisterSetupReader, EmptyAddressFieldIsTheWholeRow) {
    // Between 04 and 03 stand two commas with an empty field between them. That one field uses up
    // row 2, and the next field, 03, is already the address of row 3.
    const RegisterSetup s = win::ParseRegisterSetup("t,88\n00,a,01,02\n01,b,03,04,,03,d,07,08\n");
    ASSERT_TRUE(s.ok);
    expectRow(s, 2, "", "", "", "");
    expectRow(s, 3, "03", "d", "07", "08");
}

TEST(RegisterSetupReader, FieldsAfterRow31AreNotRead) {
    QByteArray f = "t,88\r\n";
    // Forty rows are offered with their number in hex, so the last one kept, row 31, has the
    // address 1f. The eight surplus rows are no error.
    for (int i = 0; i < 40; ++i) f += QByteArray::number(i, 16) + ",d,01,02\r\n";
    const RegisterSetup s = win::ParseRegisterSetup(f);
    ASSERT_TRUE(s.ok);
    expectRow(s, 31, "1f", "d", "01", "02");
}

TEST(RegisterSetupReader, QuotesEndWithTheirLineAndDoubledQuotesStandForOne) {
    // Text between a closing quote and the next comma, here " junk", is dropped. The quote before
    // open is not closed, so that field ends with its line, and the 01 on the next line becomes
    // the fourth field of row 0.
    const RegisterSetup s = win::ParseRegisterSetup("t,88\n00,\"say \"\"hi\"\"\" junk,\"open\n01,x,y,z");
    ASSERT_TRUE(s.ok);
    expectRow(s, 0, "00", "say \"hi\"", "open", "01");
}

TEST(RegisterSetupReader, AFileThatStartsWithASemicolonIsReadFromItsFirstLine) {
    // Only the writer's own header marks comment lines; any other first line is the title.
    const RegisterSetup s = win::ParseRegisterSetup("; my board\r\n44\r\n00,a,01,02\r\n");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.title, "; my board");
    EXPECT_EQ(s.address, "44");
}

TEST(RegisterSetupReader, RefusedFilesSayWhy) {
    struct Case {
        QByteArray data;
        QString log;
    };
    // The third case gives its length of 12 because the data holds a zero byte, which marks the
    // file as not being text. The messages name no file, as the parser gets nothing but bytes;
    // ReadRegisterSetupFile() reports the path as well.
    const Case cases[] = {
        {"", "Setup file ends before its I2C address, nothing loaded"},
        {"only a title", "Setup file ends before its I2C address, nothing loaded"},
        {QByteArray("t,88\n00,\0,01", 12), "Setup file is not a text file, nothing loaded"},
    };
    for (const Case& c : cases) {
        const RegisterSetup s = win::ParseRegisterSetup(c.data);
        EXPECT_FALSE(s.ok);
        ASSERT_EQ(s.logLines.size(), 1u);
        EXPECT_EQ(s.logLines[0], c.log);
    }
}

TEST(RegisterSetupReader, OverlongFieldsAreCut) {
    // The surplus characters are skipped and not carried into the next field, so 01 still arrives
    // as the write text. Cutting is logged once but does not refuse the file.
    const RegisterSetup s = win::ParseRegisterSetup("t,88\n00," + QByteArray(5000, 'x') + ",01,02\n");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.rows[0].desc.size(), win::kSetupMaxFieldChars);
    EXPECT_EQ(s.rows[0].write, "01");
    ASSERT_EQ(s.logLines.size(), 1u);
    EXPECT_EQ(s.logLines[0], "Setup file has fields longer than 1024 characters, cut to that");
}

TEST(RegisterSetupReader, Utf8OrASingleByteCodePage) {
    // Both files give a micro sign followed by W. C2 B5 is its UTF-8 form; a lone B5 is not valid
    // UTF-8, so the bytes are then read as a single-byte code page.
    EXPECT_EQ(win::ParseRegisterSetup("t,88\n00,\xc2\xb5W,01").rows[0].desc, QString::fromUtf8("\xc2\xb5W"));
    EXPECT_EQ(win::ParseRegisterSetup("t,88\n00,\xb5W,01").rows[0].desc, QString::fromUtf8("\xc2\xb5W"));
    EXPECT_EQ(win::ParseRegisterSetup("\xef\xbb\xbft,88").address, "88");  // a byte-order mark
}

// --- the writer -------------------------------------------------------------------------

std::array<RegisterSetupRow, win::kSetupRows> sampleRows() {
    std::array<RegisterSetupRow, win::kSetupRows> rows;
    rows[0] = {"00", "Command", "AA", "55"};
    // Holds both characters that need care in the file: the quotes have to be doubled and the
    // comma must stay inside the quotes.
    rows[1] = {"01", "say \"hi\", then go", "", "--"};
    rows[2] = {"", "", "", ""};
    // Blanks at the ends survive because the writer quotes its fields; unquoted, the reader would
    // drop them. The other texts are not valid values and must come back unchanged as well.
    rows[3] = {" 3", "  blanks kept  ", "!!", "1FF"};
    for (int i = 4; i < win::kSetupRows; ++i) rows[i] = {QString::asprintf("%02X", i), "", "", ""};
    return rows;
}

TEST(RegisterSetupWriter, LinesOfTheFile) {
    const QByteArray text = win::FormatRegisterSetup("88", sampleRows());
    const QList<QByteArray> lines = text.split('\n');
    // Nothing before the title and address line: the first two fields of the file are those.
    ASSERT_EQ(lines.size(), 1 + 32 + 1);  // the last split is after the final line end
    EXPECT_EQ(lines[0], "\"I2C_General\",\"88\"\r");
    EXPECT_EQ(lines[1], "\"00\",\"Command\",\"AA\",\"55\"\r");
    EXPECT_EQ(lines[2], "\"01\",\"say \"\"hi\"\", then go\",\"\",\"--\"\r");
    // A row without any text is written as one empty field, matching the reader, which takes an
    // empty address field as the whole row. Four empty fields would be read back as four rows.
    EXPECT_EQ(lines[3], "\"\"\r");
    // Row 31 has an address, so all four fields are written even though the other three are empty.
    EXPECT_EQ(lines[32], "\"1F\",\"\",\"\",\"\"\r");
    EXPECT_EQ(lines[33], "");
}

TEST(RegisterSetupWriter, WhatIsSavedOpensIntoTheSameRows) {
    QTemporaryDir dir;
    const QString path = dir.filePath("I2C_General.tsr");
    const auto rows = sampleRows();
    QString error;
    // The sample contains the awkward texts, so the comparison below covers quoting, empty rows
    // and blanks through a real file.
    ASSERT_TRUE(win::WriteRegisterSetupFile(path, "4A", rows, &error)) << error.toStdString();
    const RegisterSetup back = win::ReadRegisterSetupFile(path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.address, "4A");
    for (int i = 0; i < win::kSetupRows; ++i)
        expectRow(back, i, rows[i].adr, rows[i].desc, rows[i].write, rows[i].read);
    EXPECT_TRUE(back.logLines.empty());
}

// The files earlier versions saved, with their three comment lines, still open into their rows.
TEST(RegisterSetupReader, FilesSavedWithTheEarlierCommentLinesStillRead) {
    const QByteArray rows = win::FormatRegisterSetup("4A", sampleRows());
    // The third comment line contains commas. If these lines were not skipped, their pieces would
    // be taken as title, address and rows, and everything behind them would shift.
    const QByteArray earlier =
        "; I2C_General register setup file\r\n"
        "; Note: semicolon denotes a comment.\r\n"
        "; fields: title, I2C address, then per row: register address, description, write, read\r\n" +
        rows;
    // The rows without the comment lines serve as the reference, so both forms must give the same
    // result field by field.
    const RegisterSetup a = win::ParseRegisterSetup(earlier), b = win::ParseRegisterSetup(rows);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.title, "I2C_General");
    EXPECT_EQ(a.address, "4A");
    for (int i = 0; i < win::kSetupRows; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.rows[i].adr, b.rows[i].adr);
        EXPECT_EQ(a.rows[i].desc, b.rows[i].desc);
        EXPECT_EQ(a.rows[i].write, b.rows[i].write);
        EXPECT_EQ(a.rows[i].read, b.rows[i].read);
    }
}

TEST(RegisterSetupWriter, FailedSaveWritesNothing) {
    QTemporaryDir dir;
    QString error;
    // Missing folders are not created by a save; it fails and fills in the error text.
    EXPECT_FALSE(
        win::WriteRegisterSetupFile(dir.filePath("no/such/folder/x.tsr"), "88", sampleRows(), &error));
    EXPECT_FALSE(error.isEmpty());

    // A folder in the file's place cannot be replaced; nothing is written beside it either.
    const QString path = dir.filePath("taken.tsr");
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.tsr"));
    EXPECT_FALSE(win::WriteRegisterSetupFile(path, "88", sampleRows(), &error));
    // The filter lists files and not folders, so the folder taken.tsr is not counted and 0 means
    // that no file was left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}

TEST(RegisterSetupFile, FilesOnDisk) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("none.tsr");
    RegisterSetup s = win::ReadRegisterSetupFile(missing);
    EXPECT_FALSE(s.ok);
    ASSERT_EQ(s.logLines.size(), 1u);
    // Just the start is compared, as the system's reason for the failure may follow.
    EXPECT_TRUE(s.logLines[0].startsWith("Setup file could not be opened: " + missing));

    const QString big = dir.filePath("big.tsr");
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("t,88\r\n00,a,01,02\r\n");
    // The blanks alone reach the limit, so with the text before them the file is longer than
    // allowed. It is cut and not refused: row 0 lies in the part that is read, and the blanks add
    // neither a row nor a second log line.
    f.write(QByteArray(win::kSetupMaxFileBytes, ' '));
    // Closing writes out what QFile still buffers; the reader below opens the file anew by its
    // path.
    f.close();
    s = win::ReadRegisterSetupFile(big);
    ASSERT_TRUE(s.ok);
    expectRow(s, 0, "00", "a", "01", "02");
    ASSERT_EQ(s.logLines.size(), 1u);
    EXPECT_EQ(s.logLines[0], "Setup file " + big + " is longer than 1048576 bytes, only its beginning read");

    const QString empty = dir.filePath("empty.tsr");
    QFile e(empty);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.close();
    s = win::ReadRegisterSetupFile(empty);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.logLines[0], "Setup file " + empty + " ends before its I2C address, nothing loaded");
}

// A name is shown as it is, whatever it holds: "%1" and "%2" are not placeholders in it, and
// the reader's own words in a folder's name are not taken for its message.
TEST(RegisterSetupFile, LogLinesShowTheFileNameAsItIs) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("Setup file %2"));
    // The names contain the markers that QString::arg() would replace, including %L1, its
    // locale-aware form. A message built by inserting the path before another value would come out
    // garbled. The last name lies in the folder created above, whose name starts like the message
    // itself.
    for (const char* name : {"a%1.tsr", "b%2%1.tsr", "Setup file %2/c%1 %L1.tsr"}) {
        SCOPED_TRACE(name);
        const QString big = dir.filePath(QString::fromUtf8(name));
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("t,88\r\n");
        f.write(QByteArray(win::kSetupMaxFileBytes, ' '));
        f.close();
        RegisterSetup s = win::ReadRegisterSetupFile(big);
        ASSERT_EQ(s.logLines.size(), 1u);
        EXPECT_EQ(s.logLines[0],
                  "Setup file " + big + " is longer than 1048576 bytes, only its beginning read");

        // The same path is reused with its long content cut away, so the second message is checked
        // against the same name.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("title only");
        f.close();
        s = win::ReadRegisterSetupFile(big);
        ASSERT_EQ(s.logLines.size(), 1u);
        EXPECT_EQ(s.logLines[0], "Setup file " + big + " ends before its I2C address, nothing loaded");
    }
}

}  // namespace
