// Log entry format and status colours; the hex conversions and the line splitter.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QPlainTextEdit>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "link/log.h"
#include "platform/forms/shape.h"
#include "support/sim_fixture.h"

using namespace testsupport;

namespace {

// The fixture's log clock gives a fixed stamp, so whole entries can be compared as text.
class LogTest : public SimFixture {};

// An entry is the text, " :", the stamp and two line ends. A line end inside the text is not
// trimmed, so it pushes the stamp onto the next line, and an empty text still leaves " :" before
// the stamp.
TEST_F(LogTest, EntriesCarryTheStampAndTwoLineEnds) {
    lnk::LogMsg("Already Opened", lnk::kCrLf);
    lnk::LogMsg("", lnk::kCrLf);
    lnk::LogMsg("ends with a line end\r\n", lnk::kCrLf);
    EXPECT_EQ(log(), "Already Opened :12-17-2026 14:03:07\r\n\r\n :12-17-2026 14:03:07\r\n\r\n"
                     "ends with a line end\r\n :12-17-2026 14:03:07\r\n\r\n");
}

TEST_F(LogTest, RealStampIsMonthDayYearAnd24HourTime) {
    // Passing nullptr puts the real clock back, so only the form of the stamp can be checked, not
    // its value.
    lnk::SetLogClock(nullptr);
    const QString stamp = lnk::LogStamp();
    const QDateTime parsed = QDateTime::fromString(stamp, "MM-dd-yyyy HH:mm:ss");
    EXPECT_TRUE(parsed.isValid()) << stamp.toStdString();
    // Ten characters of date, a space and eight of time make 19.
    EXPECT_EQ(stamp.size(), 19);
}

TEST_F(LogTest, StatusShapeFollowsUsbError) {
    forms::Shape status;
    // The box is fetched before the sink is replaced, so the new sink can hand out the same box
    // and add only the status shape.
    QPlainTextEdit* box = lnk::CurrentLogTarget().box;
    lnk::SetLogSink([&] { return lnk::LogTarget{box, &status}; });
    lnk::LogMsg("fine", lnk::kCrLf);
    EXPECT_EQ(status.fillColorIndex(), 10);
    // LogError sets UsbError, and LogMsg paints by that flag: 10 while it is clear, 12 while it is
    // set. A later plain message therefore does not hide an error; whoever handles it must clear
    // the flag.
    lnk::LogError("broken");
    EXPECT_TRUE(lnk::Link().UsbError);
    EXPECT_EQ(status.fillColorIndex(), 12);
    lnk::LogMsg("still after the error", lnk::kCrLf);
    EXPECT_EQ(status.fillColorIndex(), 12);
    lnk::LogInfo("info leaves the colour");
    EXPECT_EQ(status.fillColorIndex(), 12);
    lnk::Link().UsbError = false;
    lnk::LogMsg("cleared", lnk::kCrLf);
    EXPECT_EQ(status.fillColorIndex(), 10);
    // The sink captures the local shape and box by reference and must go before they do.
    lnk::SetLogSink(nullptr);
}

// Up to four digits read as a signed 16-bit value, so 8000 is 32768 - 65536 = -32768. Longer texts
// read as 32 bits and must fit: FFFF8000 is -32768, but FFFF7FFF is -32769 and gives nullopt. More
// than eight digits are refused even when all are zero. Blanks are skipped, and any other
// character ends the number: "1G" is 1, "G1" is 0.
TEST(HexToInt, Table) {
    struct Case {
        const char* text;
        std::optional<int16_t> want;
    } cases[] = {
        {"", 0},          {"7F", 127},      {"FFFF", -1},       {"8000", -32768}, {"88", 136},
        {"1G", 1},        {"G1", 0},        {"f f", 255},       {"\t7\n", 7},     {"00007FFF", 32767},
        {"FFFF8000", -32768}, {"10000", std::nullopt}, {"FFFF7FFF", std::nullopt}, {"123456789", std::nullopt},
        {"0000000000", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lnk::HexToInt(c.text), c.want);
    }
}

// Unlike HexToInt, a foreign character counts as a digit 0 instead of ending the number: "1x" is 1
// * 16 + 0 = 16. FFFF stays 65535, as the result has 32 bits.
TEST(HexStrToLong, TrimsAndCountsOtherCharactersAsZero) {
    struct Case {
        const char* text;
        const char* trimmed;
        int32_t want;
    } cases[] = {{" 1a2B ", "1a2B", 6699}, {"1x", "1x", 16}, {"", "", 0}, {"FFFF", "FFFF", 65535}};
    for (const Case& c : cases) {
        QString t = c.text;
        // Starting from -5 shows that an empty text really writes 0 and does not just leave the
        // result alone.
        int32_t r = -5;
        lnk::HexStrToLong(t, r);
        EXPECT_EQ(t, c.trimmed);
        EXPECT_EQ(r, c.want) << c.text;
    }
}

TEST(SplitFields, FillsClearsAndStopsAtTheArray) {
    // Every slot starts as "old", so a slot the splitter fails to clear shows up.
    std::vector<QString> f(11, "old");
    QString line = "A,B";
    // The result is the index of the last field, not the number of fields: "A,B" gives 1. The line
    // itself is changed too, as it gets a closing delimiter.
    EXPECT_EQ(lnk::SplitFields(line, f, ","), 1);
    EXPECT_EQ(line, "A,B,");
    EXPECT_EQ(f[0], "A");
    EXPECT_EQ(f[1], "B");
    EXPECT_EQ(f[2], "");

    line = "";
    EXPECT_EQ(lnk::SplitFields(line, f, ","), 0);
    EXPECT_EQ(f[0], "");

    line = "A,B,";  // a trailing delimiter gives no final empty field
    EXPECT_EQ(lnk::SplitFields(line, f, ","), 1);

    line = "a,,c";
    EXPECT_EQ(lnk::SplitFields(line, f, ","), 2);
    EXPECT_EQ(f[1], "");
    EXPECT_EQ(f[2], "c");

    // With two slots and four fields, splitting stops at the last slot: index 1 is returned, and
    // "3" and "4" are dropped.
    std::vector<QString> two(2);
    line = "1,2,3,4";
    EXPECT_EQ(lnk::SplitFields(line, two, ","), 1);
    EXPECT_EQ(two[1], "2");
}

// The key goes in by reference. An accepted key comes back upper-cased in both places; a refused
// one returns 0 but leaves the variable as it was, so callers must use the result.
TEST(HexKeyFilter, PassesHexDigitsAndUpperCases) {
    struct Case {
        int key, result, after;
    } cases[] = {{'5', '5', '5'}, {8, 8, 8}, {'c', 'C', 'C'}, {'F', 'F', 'F'}, {'g', 0, 'g'}, {13, 0, 13}};
    for (const Case& c : cases) {
        int k = c.key;
        EXPECT_EQ(lnk::HexKeyFilter(k), c.result);
        EXPECT_EQ(k, c.after);
    }
}

}  // namespace

#include "link/messages.h"
#include "platform/forms/dialogs.h"

namespace {

class InputNumberTest : public ::testing::Test {
protected:
    void SetUp() override { forms::SetDialogs(&dialogs); }
    // TearDown runs before the members are destroyed, so the program never holds a pointer to
    // dialogs that are gone.
    void TearDown() override { forms::SetDialogs(nullptr); }
    forms::ScriptedDialogs dialogs;
};

// Values wrap to 16 bits: 70000 - 65536 = 4464. An &H prefix makes the answer hex whatever the
// flag says. "2.5" giving 2 does not tell cutting off from rounding to even.
TEST_F(InputNumberTest, ReadsHexAndDecimalAnswersAsSixteenBits) {
    struct Case {
        const char* answer;
        bool hex;
        int16_t want;
    } cases[] = {{"FFFF", true, -1}, {"7f", true, 127}, {"&H10", true, 16}, {"12", false, 12},
                 {"2.5", false, 2},  {"70000", false, 4464}, {"&HFFFF", false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Clearing drops the prompts of the case before, so that exactly one is expected each
        // time.
        dialogs.clear();
        dialogs.answerInput(QString(c.answer));
        int16_t r = 0;
        EXPECT_TRUE(lnk::InputNumber("Value?", "Title", r, c.hex, "bad", "0"));
        EXPECT_EQ(r, c.want);
        EXPECT_TRUE(dialogs.prompts() == std::vector<QString>{"Value?"});
    }
}

TEST_F(InputNumberTest, InvalidAnswerOffersRetryAndCancel) {
    // Answers are used up in the order they are queued: bad input, Retry, then 1A, which is 16 +
    // 10 = 26.
    dialogs.answerInput(QString("ZZ"));
    dialogs.answerMsgBox(forms::vbRetry);
    dialogs.answerInput(QString("1A"));
    int16_t r = 0;
    EXPECT_TRUE(lnk::InputNumber("Value?", "Title", r, true, "Enter hex", "0"));
    EXPECT_EQ(r, 26);
    ASSERT_EQ(dialogs.asked().size(), 3u);
    EXPECT_EQ(dialogs.asked()[1].prompt, "Enter hex");
    EXPECT_EQ(dialogs.asked()[1].title, "Invalid Value");
    EXPECT_EQ(dialogs.asked()[1].buttons, 53);

    dialogs.clear();
    dialogs.answerInput(QString("ZZ"));
    dialogs.answerMsgBox(forms::vbCancel);
    EXPECT_FALSE(lnk::InputNumber("Value?", "Title", r, true, "Enter hex", "0"));
    dialogs.clear();
    // nullopt plays a cancelled input box: the call fails at once, with no message box, and r
    // keeps the 26 from before.
    dialogs.answerInput(std::nullopt);
    EXPECT_FALSE(lnk::InputNumber("Value?", "Title", r, true, "Enter hex", "0"));
    EXPECT_EQ(r, 26);
}

}  // namespace
