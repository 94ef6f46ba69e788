// The script loader on its own: every kind of line, the address carried from row to row, line
// ends, limits and files that are not scripts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/sim_fixture.h"
#include "windows/scriptfile.h"

using win::ScriptLoader;
using win::ScriptLoadResult;
using win::ScriptRow;

namespace {

// Tests the script loader without a window: single lines through ScriptLoader, whole texts through
// ParseScript and files through LoadScript. A table of LineCase values pairs one input line with
// the row expected from it, and each entry becomes a test of its own with a fresh loader. A loader
// carries the row number, the current address and the number of reads from one next() call to the
// next, so the order of calls matters. The whole-file tests add line ends, the limits on rows and
// line length, text encodings and the log lines a refused input leaves behind.
struct LineCase {
    const char* name;
    QString line;
    // Texts expected in the row. actRd is "--" when the line expects a read and empty otherwise,
    // and the test derives the loader's read count from that.
    QString address, reg, dataWr, dataRd, actRd, operation, comment;
    // Counts are in bytes, not hex digits. action is the delay in milliseconds, or -1 for a pause
    // that waits for a key; it is 0 on rows without a delay and on delays that were refused.
    int regCount, writeCount, readCount, action;
    // The two flags default to false, so only the cases for a faulty delay have to give them.
    bool operationRed = false;
    bool commentRed = false;
};

// GoogleTest finds this function by the argument's type, so it has to stay in the same namespace
// as LineCase. Failure messages then show the case name instead of a dump of the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state of its own; TEST_P and INSTANTIATE_TEST_SUITE_P need a named class to tie the
// table to the test.
class ScriptLineKinds : public ::testing::TestWithParam<LineCase> {};

TEST_P(ScriptLineKinds, RowAsTheGridShowsIt) {
    const LineCase& c = GetParam();
    // A new loader for each case makes every line row 001 with 88 as the address in force, so no
    // case depends on another.
    ScriptLoader loader(0x88);
    const ScriptRow r = loader.next(c.line);
    EXPECT_EQ(r.line, "001");
    EXPECT_EQ(r.address, c.address);
    EXPECT_EQ(r.reg, c.reg);
    EXPECT_EQ(r.dataWr, c.dataWr);
    EXPECT_EQ(r.dataRd, c.dataRd);
    EXPECT_EQ(r.actRd, c.actRd);
    EXPECT_EQ(r.operation, c.operation);
    EXPECT_EQ(r.comment, c.comment);
    EXPECT_EQ(r.RegByteCount, c.regCount);
    EXPECT_EQ(r.WriteByteCount, c.writeCount);
    EXPECT_EQ(r.ReadByteCount, c.readCount);
    EXPECT_EQ(r.RowAction, c.action);
    EXPECT_EQ(r.operationRed, c.operationRed);
    EXPECT_EQ(r.commentRed, c.commentRed);
    EXPECT_EQ(loader.readSteps(), c.actRd == "--" ? 1 : 0);
}

const QString kTab = QString(QChar(9));
const QString kChar15 = QString(QChar(15));

// Byte counts are digits divided by two, with halves going to the even number: 3 digits give 2, 5
// give 2 and 7 give 4. Single digits are padded to two, and three-digit data to four, but a
// three-digit register is left alone. Delays round the same way, 12.5 to 12 and 13.5 to 14, and
// 40000 is refused because a signed 16-bit number ends at 32767. Blanks inside a command are
// dropped only if a comment follows. The last argument turns each case name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Loader, ScriptLineKinds,
    ::testing::Values(
        // Data lines.
        LineCase{"WriteWithComment", "03,A5 #gain", "88", "03", "A5", "", "", " Reg:1 W:1", "#gain", 1, 1, 0,
                 0},
        LineCase{"ReadExpecting", "00,,7F", "88", "00", "", "7F", "--", " Reg:1 R:1", "", 1, 0, 1, 0},
        LineCase{"TwoByteRegister", "0102,1234", "88", "0102", "1234", "", "", " Reg:2 W:2", "", 2, 2, 0, 0},
        LineCase{"WriteAndRead", "03,A5,7F #gain", "88", "03", "A5", "7F", "--", " Reg:1 W:1 R:1", "#gain", 1,
                 1, 1, 0},
        LineCase{"NoRegister", ",12", "88", "", "12", "", "", " W:1", "No Internal Register", 0, 1, 0, 0},
        LineCase{"NoRegisterKeepsComment", ",12 #x", "88", "", "12", "", "", " W:1", "No Internal Register#x",
                 0, 1, 0, 0},
        LineCase{"OneDigitFieldsPadded", "1,2,3", "88", "01", "02", "03", "--", " Reg:1 W:1 R:1", "", 1, 1, 1,
                 0},
        LineCase{"OddLengths", "123,12345,1234567", "88", "123", "12345", "1234567", "--", " Reg:2 W:2 R:4",
                 "", 2, 2, 4, 0},
        LineCase{"ThreeDigitDataPadded", "1,123,abc", "88", "01", "0123", "0ABC", "--", " Reg:1 W:2 R:2", "",
                 1, 2, 2, 0},
        LineCase{"LowerCaseUpperCased", "0a,ff,0aff", "88", "0A", "FF", "0AFF", "--", " Reg:1 W:1 R:2", "", 1,
                 1, 2, 0},
        LineCase{"TabsAndChar15AreBlanks", kTab + "03" + kTab + "," + kChar15 + "A5 ", "88", "03", "A5", "",
                 "", " Reg:1 W:1", "", 1, 1, 0, 0},
        LineCase{"FieldsAfterTheThirdIgnored", "03,A5,7F,99,88", "88", "03", "A5", "7F", "--",
                 " Reg:1 W:1 R:1", "", 1, 1, 1, 0},
        LineCase{"RegisterOnly", "05", "88", "05", "", "", "", " Reg:1", "", 1, 0, 0, 0},
        LineCase{"BlanksOnlyIsADataLine", "   ", "88", "", "", "", "", "", "No Internal Register", 0, 0, 0,
                 0},
        LineCase{"CommentLine", "#just a comment", "88", "", "", "", "", "NOP", "#just a comment", 0, 0, 0,
                 0},
        LineCase{"BlankLine", "", "88", "", "", "", "", "NOP", "Script File has a blank line", 0, 0, 0, 0},
        // Delays and pauses.
        LineCase{"Delay", "`w250", "88", "", "", "", "", "Cmd:Delay :250: mSec", "", 0, 0, 0, 250},
        LineCase{"DelayWithBlank", "`w 100", "88", "", "", "", "", "Cmd:Delay : 100: mSec", "", 0, 0, 0, 100},
        LineCase{"DelayCommentDropsBlanks", "`w 100 #x y", "88", "", "", "", "", "Cmd:Delay :100: mSec",
                 "#x y", 0, 0, 0, 100},
        LineCase{"DelayHalvesToEven", "`w12.5", "88", "", "", "", "", "Cmd:Delay :12.5: mSec", "", 0, 0, 0,
                 12},
        LineCase{"DelayHalvesToEvenUp", "`w13.5", "88", "", "", "", "", "Cmd:Delay :13.5: mSec", "", 0, 0, 0,
                 14},
        LineCase{"DelayHex", "`w&h10", "88", "", "", "", "", "Cmd:Delay :&H10: mSec", "", 0, 0, 0, 16},
        LineCase{"DelayMinusOneIsAPause", "`w-1", "88", "", "", "", "", "Cmd:Delay :-1: mSec", "", 0, 0, 0,
                 -1},
        LineCase{"DelayZero", "`w0", "88", "", "", "", "", "Cmd:Delay :0: mSec", "", 0, 0, 0, 0},
        LineCase{"DelayNegative", "`w-5", "88", "", "", "", "", "Cmd:Delay :-5: mSec", "", 0, 0, 0, -5},
        LineCase{"DelayNotNumeric", "`w12x #c", "88", "", "", "", "", "Error Delay_Time",
                 "#cDelay Error: Time not numeric", 0, 0, 0, 0, true, true},
        LineCase{"DelayBeyond16Bits", "`w40000", "88", "", "", "", "", "Error Delay_Time",
                 "Delay Error: Time out of range", 0, 0, 0, 0, true, true},
        LineCase{"KeyPress", "`w", "88", "", "", "", "", "Cmd: Delay Keypress", "", 0, 0, 0, -1},
        LineCase{"KeyPressWithComment", "`w #pause", "88", "", "", "", "", "Cmd: Delay Keypress", "#pause", 0,
                 0, 0, -1},
        LineCase{"UpperCaseWIsNoDelay", "`W100", "88", "", "", "", "", "Cmd:", "", 0, 0, 0, 0},
        LineCase{"BlankBeforeWIsNoDelay", "` w100", "88", "", "", "", "", "Cmd:", "", 0, 0, 0, 0},
        LineCase{"BareBackquote", "`", "88", "", "", "", "", "Cmd:", "", 0, 0, 0, 0},
        // Address commands: only a four-character line changes its own row.
        LineCase{"SetAddressFour", "`A44", "44", "", "", "", "", "Cmd:Set I2C Adr", "", 0, 0, 0, 0},
        LineCase{"SetAddressLowerHex", "`Aab #dev", "AB", "", "", "", "", "Cmd:Set I2C Adr", "#dev", 0, 0, 0,
                 0},
        LineCase{"SetAddressThree", "`A4", "88", "", "", "", "", "Cmd:Set I2C Adr", "", 0, 0, 0, 0},
        LineCase{"SetAddressFive", "`A 44", "88", "", "", "", "", "Cmd:Set I2C Adr", "", 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

TEST(ScriptLoader, AddressCarriesToTheFollowingRows) {
    ScriptLoader loader(0x88);
    // A four-character command changes its own row and those after it. The shorter `A4 still shows
    // 44 on its own row and gives 04 from the next one on. `A 44 has five characters, so its own
    // row stays at 04, and so does the next. `A 4A #c loses its blanks because of the comment,
    // becomes a four-character command and shows 4A at once.
    const QStringList lines = {"00,01", "`A44",  "00,01",    "`A4",  "00,01",
                               "`A 44", "00,01", "`A 4A #c", "00,01"};
    QStringList shown;
    for (const QString& l : lines) shown << loader.next(l).address;
    EXPECT_EQ(shown, (QStringList{"88", "44", "44", "44", "04", "04", "04", "4A", "4A"}));
}

TEST(ScriptLoader, FirstRowShowsTheWriteAddressWithoutLeadingZero) {
    ScriptLoader loader(0x08);
    // The starting address is shown as plain hex without padding, unlike one set by a command,
    // where a single 4 becomes 04.
    EXPECT_EQ(loader.next("00,01").address, "8");
}

TEST(ScriptLoader, RowNumbersHaveAtLeastThreeDigits) {
    EXPECT_EQ(win::ScriptLineNumber(1), "001");
    EXPECT_EQ(win::ScriptLineNumber(42), "042");
    EXPECT_EQ(win::ScriptLineNumber(999), "999");
    // Three digits is a minimum, not a fixed width: the last row a script can have needs four.
    EXPECT_EQ(win::ScriptLineNumber(1000), "1000");
}

TEST(ScriptLoader, NumericTextAsAWhole) {
    // The whole text has to be a number. Blanks around it or after the sign are accepted, and so
    // are exponents and the &H and &O prefixes in either case. An unfinished exponent, a prefix
    // without valid digits or a thousands comma is not. This is why a delay of 12x is reported as
    // an error and not taken as 12.
    for (const char* yes : {"100", " 100 ", "-1", "+5", "12.5", ".5", "1E3", "&H10", "&o17", "- 5"})
        EXPECT_TRUE(win::IsNumericText(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"", " ", "12x", "x12", "&H", "&HG", "1E", "1,000", ".", "--1", "&O8"})
        EXPECT_FALSE(win::IsNumericText(QString::fromLatin1(no))) << no;
}

// --- whole files ------------------------------------------------------------------------

QStringList operations(const ScriptLoadResult& r) {
    // The operation text gives the kind of line and its byte counts, so this one column is enough
    // to compare the rows of a whole script and their order.
    QStringList out;
    for (const ScriptRow& row : r.rows) out << row.operation;
    return out;
}

TEST(ScriptFile, LineEndsOfEveryKind) {
    // Covers CR LF as a single end, a lone CR, a lone LF and a last line with no end at all. The
    // second of the two LFs in a row closes an empty line, which becomes the NOP row, making five
    // rows in all.
    const ScriptLoadResult r = win::ParseScript("00,01\r\n00,,01\r01,02\n\n02,03", 0x88);
    EXPECT_EQ(r.status, ScriptLoadResult::Status::Ok);
    EXPECT_EQ(operations(r), (QStringList{" Reg:1 W:1", " Reg:1 R:1", " Reg:1 W:1", "NOP", " Reg:1 W:1"}));
    EXPECT_EQ(r.ReadStepCount, 1);
    EXPECT_TRUE(r.logLines.empty());
}

TEST(ScriptFile, EmptyFileAndOneBlankLine) {
    // No bytes means no rows, while a single line end means one blank row. A line end closes a
    // line and does not open another one after it.
    EXPECT_TRUE(win::ParseScript("", 0x88).rows.empty());
    const ScriptLoadResult one = win::ParseScript("\r\n", 0x88);
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(one.rows[0].line, "001");
    EXPECT_EQ(one.rows[0].operation, "NOP");
    EXPECT_EQ(one.rows[0].comment, "Script File has a blank line");
}

TEST(ScriptFile, AThousandLinesLoadAndTheRestIsLeftOut) {
    QByteArray exact;
    for (int i = 0; i < 1000; ++i) exact += "00,01\r\n";
    const ScriptLoadResult ok = win::ParseScript(exact, 0x88);
    EXPECT_EQ(ok.status, ScriptLoadResult::Status::Ok);
    ASSERT_EQ(ok.rows.size(), 1000u);
    EXPECT_EQ(ok.rows.back().line, "1000");

    const ScriptLoadResult more = win::ParseScript(exact + "00,,01\r\n00,02\r\n", 0x88);
    EXPECT_EQ(more.status, ScriptLoadResult::Status::TooManyLines);
    EXPECT_EQ(more.rows.size(), 1000u);
    EXPECT_EQ(more.ReadStepCount, 0);
    ASSERT_EQ(more.logLines.size(), 1u);
    EXPECT_EQ(more.logLines[0], "Script File has more than 1000 lines, only the first 1000 loaded");
}

TEST(ScriptFile, OverlongLineIsARowThatDoesNothing) {
    const QByteArray longLine = "00," + QByteArray(2000, 'A');
    const ScriptLoadResult r = win::ParseScript("00,01\n" + longLine + "\n00,,02\n", 0x88);
    // The overlong line keeps its place as a row that does nothing, so later rows still have the
    // same number as their line in the file.
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[1].line, "002");
    EXPECT_EQ(r.rows[1].operation, "NOP");
    EXPECT_EQ(r.rows[1].WriteByteCount, 0);
    EXPECT_TRUE(r.rows[1].commentRed);
    EXPECT_EQ(r.rows[2].operation, " Reg:1 R:1");
    ASSERT_EQ(r.logLines.size(), 1u);
    EXPECT_EQ(r.logLines[0], "Script Line 2 is longer than 1024 characters, not loaded");

    // 1024 characters still load as written.
    const QByteArray edge = "00," + QByteArray(1021, 'B');
    EXPECT_EQ(win::ParseScript(edge, 0x88).rows[0].WriteByteCount, 510);
}

// The limit is on what stands before the comment: a row with a long comment keeps its data and
// its comment, and data too long is refused even with a short comment behind it.
TEST(ScriptFile, ALongCommentNeverCostsARowItsData) {
    struct Case {
        const char* name;
        QByteArray line;
        // The value -1 can mark a refused line because a real byte count is never negative.
        int16_t writeBytes;  // -1: refused as too long
        qsizetype commentChars;
    };
    const QByteArray longComment = "#" + QByteArray(5000, 'c');
    const QByteArray dataAtLimit = "00," + QByteArray(1021, 'B');  // 1024 characters
    // The 5001 is the # plus 5000 letters. In the third case one more B makes 1025 characters
    // before the #, just over the limit, and its short comment does not help. The last comment is
    // longer than the loader keeps, so it is cut to kScriptMaxCommentChars while the row's data
    // still loads.
    const Case cases[] = {
        {"short data, long comment", "03,A5 " + longComment, 1, 5001},
        {"data at the limit, long comment", dataAtLimit + longComment, 510, 5001},
        {"data over the limit, short comment", dataAtLimit + "B#c", -1, 0},
        {"a command with a long comment", "`w250" + longComment, 0, 5001},
        {"a comment larger than any cell shows", "03,A5" + QByteArray("#") + QByteArray(100000, 'c'), 1,
         win::kScriptMaxCommentChars},
    };
    // Every case is followed by the same short read line. If a long line were cut in the wrong
    // place, its remainder would show up as an extra row or spoil this second one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptLoadResult r = win::ParseScript(c.line + "\r\n00,,02\r\n", 0x88);
        ASSERT_EQ(r.rows.size(), 2u);
        EXPECT_EQ(r.rows[1].operation, " Reg:1 R:1");  // the next line is untouched
        const win::ScriptRow& row = r.rows[0];
        // A refused line has no data or comment to compare, so only its NOP row and the log entry
        // are checked.
        if (c.writeBytes < 0) {
            EXPECT_EQ(row.operation, "NOP");
            ASSERT_EQ(r.logLines.size(), 1u);
            EXPECT_EQ(r.logLines[0], "Script Line 1 is longer than 1024 characters, not loaded");
            continue;
        }
        EXPECT_TRUE(r.logLines.empty());
        EXPECT_EQ(row.WriteByteCount, c.writeBytes);
        EXPECT_EQ(row.comment.size(), c.commentChars);
        EXPECT_TRUE(row.comment.startsWith("#c"));
    }
    // The same command once more as a last line without a line end: the comment must not leak into
    // the delay text, although no blank stands before the #.
    EXPECT_EQ(win::ParseScript("`w250" + longComment, 0x88).rows[0].operation, "Cmd:Delay :250: mSec");
}

TEST(ScriptFile, BinaryFileLoadsNothing) {
    // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
    // and E is one. The length of 11 takes in the first zero byte, where the array would otherwise
    // end.
    const ScriptLoadResult r = win::ParseScript(QByteArray("00,01\n\x7f"
                                                           "ELF\x00\x01\x02",
                                                           11),
                                                0x88);
    EXPECT_EQ(r.status, ScriptLoadResult::Status::NotText);
    // The first line is a good script line, but it is not kept: one binary part rejects the whole
    // file.
    EXPECT_TRUE(r.rows.empty());
    ASSERT_EQ(r.logLines.size(), 1u);
    EXPECT_EQ(r.logLines[0], "Script File is not a text file, nothing loaded");
}

TEST(ScriptFile, TextInUtf8OrASingleByteCodePage) {
    // The bytes C2 B5 are the micro sign in UTF-8. A lone B5 is not valid UTF-8, so the text is
    // read one byte per character instead and gives the same sign.
    EXPECT_EQ(win::ParseScript("00,01 #\xc2\xb5s", 0x88).rows[0].comment, QString::fromUtf8("#\xc2\xb5s"));
    EXPECT_EQ(win::ParseScript("00,01 #\xb5s", 0x88).rows[0].comment, QString::fromUtf8("#\xc2\xb5s"));
}

TEST(ScriptFile, FileThatCannotBeOpened) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("none.txt");
    ScriptLoadResult r = win::LoadScript(missing, 0x88);
    EXPECT_EQ(r.status, ScriptLoadResult::Status::CannotOpen);
    ASSERT_EQ(r.logLines.size(), 1u);
    // Only the start of the message is compared, so the test does not depend on any wording that
    // may follow the path.
    EXPECT_TRUE(r.logLines[0].startsWith("Script File could not be opened: " + missing))
        << r.logLines[0].toStdString();

    // A folder exists but cannot be read as a file, so it has to end in the same status as a
    // missing file, with no rows.
    r = win::LoadScript(dir.path(), 0x88);  // a folder
    EXPECT_EQ(r.status, ScriptLoadResult::Status::CannotOpen);
    EXPECT_TRUE(r.rows.empty());
}

TEST(ScriptFile, CorpusFilesLoadFromDisk) {
    const QDir corpus(QStringLiteral(LUXBENCH_TESTS_DIR "/corpus/scripts"));
    const QStringList files = corpus.entryList({"*.txt"}, QDir::Files);
    // Without this check a wrong corpus path would give an empty list, and the loop below would
    // pass without testing anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& f : files) {
        QFile in(corpus.filePath(f));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const ScriptLoadResult fromDisk = win::LoadScript(corpus.filePath(f), 0x88);
        // The same bytes are parsed from memory and through LoadScript. Both must give the same
        // rows, so reading from disk may not change line ends or lose data.
        const ScriptLoadResult inMemory = win::ParseScript(in.readAll(), 0x88);
        EXPECT_EQ(fromDisk.status, ScriptLoadResult::Status::Ok) << f.toStdString();
        EXPECT_EQ(operations(fromDisk), operations(inMemory)) << f.toStdString();
        EXPECT_FALSE(fromDisk.rows.empty()) << f.toStdString();
    }
}

}  // namespace
