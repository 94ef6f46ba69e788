/*
 * Checks the conversions between text and numbers against tables of inputs and exact results. Val
 * reads text into a double, CInt and CLng narrow a double to an integer or give nothing on
 * overflow, and Str, Hex, Hex2 and Format turn numbers into text. The table loops stream the input
 * into the failure message, so a failing row can be found. The tests share no state.
 */
#include "platform/forms/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace forms;

namespace {

struct ValCase {
    const char* text;
    double expected;
};

TEST(Val, ReadsNumbersTheWayTheRuntimeDoes) {
    // Blanks, tabs and newlines are skipped even between digits, and reading stops at the first
    // character that cannot continue the number, keeping what came before. An exponent counts only
    // with digits after it. Hex and octal wrap by value, not by digit count: &H8000 is 32768 -
    // 65536 = -32768, &H0FFFF is still -1, and &H10000 no longer fits 16 bits, so it is 65536.
    const ValCase cases[] = {
        {"", 0},
        {"abc", 0},
        {"1 2", 12},
        {"  12  ", 12},
        {"1\t2\n3", 123},
        {"12 34.5", 1234.5},
        {"12abc", 12},
        {"1,5", 1},
        {"1\r2", 1},  // a carriage return is not among the ignored characters
        {"-5", -5},
        {"+5", 5},
        {"- 5", -5},
        {"--5", 0},
        {"-", 0},
        {".", 0},
        {"1.5", 1.5},
        {".5", 0.5},
        {"5.", 5},
        {"1.2.3", 1.2},
        {"1e3", 1000},
        {"1E+3", 1000},
        {"1.5E-2", 0.015},
        {"1D2", 100},
        {"1.e2", 100},
        {".e2", 0},
        {"1e", 1},
        {"1e+", 1},
        {"2e1x", 20},
        {"&HFF", 255},
        {"&hff", 255},
        {"&HA B", 171},
        {"&HFFFF", -1},
        {"&H0FFFF", -1},
        {"&H7FFF", 32767},
        {"&H8000", -32768},
        {"&H10000", 65536},
        {"&H7FFFFFFF", 2147483647},
        {"&HFFFFFFFF", -1},
        {"&H1FG", 31},
        {"&HG", 0},
        {"&H", 0},
        {"&", 0},
        {"&O17", 15},
        {"&o177777", -1},
        {"&O8", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Val(QString::fromLatin1(c.text)), c.expected) << '"' << c.text << '"';
}

TEST(Val, NumbersTooLargeBecomeInfinityAndNoCheckedConversionAcceptsThem) {
    // The hex text is 2^32, one past what 32 bits hold. Val has no separate error result, so
    // infinity carries the overflow on to CInt and CLng.
    const char* texts[] = {"1e400", "-1e400", "&H100000000", "&O77777777777777"};
    for (const char* t : texts) {
        const double v = Val(QString::fromLatin1(t));
        EXPECT_TRUE(std::isinf(v)) << t;
        EXPECT_FALSE(CInt(v).has_value()) << t;
        EXPECT_FALSE(CLng(v).has_value()) << t;
    }
    // isinf accepts either sign, so the sign is checked here. Underflow is no overflow: the next
    // text becomes plain zero.
    EXPECT_LT(Val("-1e400"), 0);
    EXPECT_EQ(Val("1e-400"), 0);
}

TEST(Val, ReadsEveryDigitToTheNearestDouble) {
    struct Case {
        const char* text;
        double expected;
    };
    // The expected values are literals read by the compiler, so equality is exact to the last bit.
    // 9007199254740993 is 2^53 + 1, midway between the doubles 2^53 and 2^53 + 2.
    const Case cases[] = {
        {"0.1", 0.1},
        {"-0.3", -0.3},
        {"1.7976931348623157e308", 1.7976931348623157e308},    // the largest double
        {"2.2250738585072014e-308", 2.2250738585072014e-308},  // the smallest normal one
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
        {"9007199254740993", 9007199254740992.0},  // halfway: to even
        {"0.000001234", 0.000001234},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Val(QString::fromLatin1(c.text)), c.expected) << '"' << c.text << '"';
    // 0 and -0 compare equal, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(std::signbit(Val("-0")));
    EXPECT_FALSE(std::signbit(Val("0")));
}

TEST(Val, IgnoresTheUsersDecimalComma) {
    // The application sets the C library's locale from the environment; reading must not
    // depend on it.
    EXPECT_EQ(Val("3.25"), 3.25);
    EXPECT_EQ(Val("3,25"), 3);
}

struct RoundCase {
    double in;
    std::optional<int> expected;  // nullopt: overflow
};

TEST(CInt, RoundsHalvesToEvenAndReportsOverflow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Rounding comes before the range check: 32767.5 goes to the even 32768 and overflows, while
    // -32768.5 goes to the even -32768 and fits. NaN has no integer, so it also gives nullopt.
    const RoundCase cases[] = {
        {2.5, 2},           {3.5, 4},       {-2.5, -2},     {-3.5, -4},       {0.5, 0},      {1.5, 2},
        {2.4999, 2},        {2.5001, 3},    {32767, 32767}, {32767.4, 32767}, {32767.5, {}}, {-32768, -32768},
        {-32768.5, -32768}, {-32768.6, {}}, {40000, {}},    {nan, {}},
    };
    for (const auto& c : cases) {
        const auto r = CInt(c.in);
        ASSERT_EQ(r.has_value(), c.expected.has_value()) << c.in;
        if (r) {
            EXPECT_EQ(*r, *c.expected) << c.in;
        }
    }
}

TEST(CLng, RoundsHalvesToEvenAndReportsOverflow) {
    struct C {
        double in;
        std::optional<int32_t> expected;
    };
    // A double holds these halves exactly, so the ties are real: 2147483647.5 goes to the even
    // 2147483648, one too many, and -2147483648.5 to the even lower limit.
    const C cases[] = {
        {2.5, 2},
        {3.5, 4},
        {2147483646.5, 2147483646},
        {2147483647.0, 2147483647},
        {2147483647.5, {}},
        {-2147483648.5, -2147483648},
        {-2147483649.0, {}},
        {1e10, {}},
        {std::numeric_limits<double>::infinity(), {}},
    };
    for (const auto& c : cases) {
        const auto r = CLng(c.in);
        ASSERT_EQ(r.has_value(), c.expected.has_value()) << c.in;
        if (r) {
            EXPECT_EQ(*r, *c.expected) << c.in;
        }
    }
}

TEST(Str, NonNegativeNumbersGetALeadingBlank) {
    EXPECT_EQ(Str(5), " 5");
    EXPECT_EQ(Str(0), " 0");
    EXPECT_EQ(Str(-5), "-5");
    EXPECT_EQ(Str(int16_t(-1)), "-1");
    EXPECT_EQ(Str(uint32_t(4000000000u)), " 4000000000");
    EXPECT_EQ(Str(int64_t(-3000000000LL)), "-3000000000");

    struct C {
        double in;
        const char* expected;
    };
    // Up to 15 significant digits are written, with no zero before the point. 0.0001 is still
    // plain and 1e-5 is not; 1e15 would need 16 digits, so it too takes an exponent, of at least
    // two digits. Negative zero gets the blank, not a minus.
    const C cases[] = {
        {5.0, " 5"},
        {0.0, " 0"},
        {-0.0, " 0"},
        {0.32, " .32"},
        {-0.5, "-.5"},
        {1.5, " 1.5"},
        {-1234.25, "-1234.25"},
        {1.0 / 3, " .333333333333333"},
        {123456789, " 123456789"},
        {0.0001, " .0001"},
        {1e-5, " 1E-05"},
        {-2.5e-7, "-2.5E-07"},
        {1e15, " 1E+15"},
        {1e20, " 1E+20"},
        {1.25e100, " 1.25E+100"},
    };
    for (const auto& c : cases) EXPECT_EQ(Str(c.in), QString::fromLatin1(c.expected)) << c.in;
}

TEST(Hex, UpperCaseWithoutLeadingZerosNegativeInItsWidth) {
    EXPECT_EQ(Hex(255), "FF");
    EXPECT_EQ(Hex(0), "0");
    EXPECT_EQ(Hex(10), "A");
    EXPECT_EQ(Hex(uint8_t(0xAB)), "AB");
    EXPECT_EQ(Hex(0x20000001u), "20000001");
    // The argument's type sets the width: -1 is four digits as int16_t and eight as int.
    EXPECT_EQ(Hex(int16_t(-1)), "FFFF");
    EXPECT_EQ(Hex(int16_t(-32768)), "8000");
    EXPECT_EQ(Hex(-1), "FFFFFFFF");
    EXPECT_EQ(Hex(int32_t(-2147483647 - 1)), "80000000");

    EXPECT_EQ(Hex2(10), "0A");
    EXPECT_EQ(Hex2(0), "00");
    EXPECT_EQ(Hex2(255), "FF");
    EXPECT_EQ(Hex2(256), "100");
}

struct FormatCase {
    double value;
    const char* pattern;
    const char* expected;
};

TEST(Format, DigitPatterns) {
    // A 0 in the pattern prints a digit regardless, a # only when the number needs it, and the
    // point stays even with nothing behind it. Halves round away from zero, unlike CInt: 2.5 gives
    // 3. The double nearest 1.005 lies just below it, so rounding the binary value would give
    // 1.00. A result that rounds to zero loses its minus sign.
    const FormatCase cases[] = {
        {0.32, "##.00", ".32"},
        {8.0 / 1000 * 400 * 1 / 10, "##.00", ".32"},  // as the time labels compute it
        {8.0 / 1000 * 400 * 10 / 10, "##.00", "3.20"},
        {0.4, "##.00", ".40"},
        {40, "##.00", "40.00"},
        {123.456, "##.00", "123.46"},
        {0, "##.00", ".00"},
        {-0.32, "##.00", "-.32"},
        {0.999, "##.00", "1.00"},
        {0.32, "0.00", "0.32"},
        {1.005, "0.00", "1.01"},  // rounded on its 15-digit decimal form
        {9.995, "0.00", "10.00"},
        {-0.001, "0.00", "0.00"},
        {100, "00000", "00100"},
        {-100, "00000", "-00100"},
        {123456, "00000", "123456"},
        {99.5, "00000", "00100"},
        {0, "00000", "00000"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {0.4, "0", "0"},
        {7, "00", "07"},
        {0, "######", ""},
        {0.4, "######", ""},
        {64000, "######", "64000"},
        {12.4, "######.", "12."},
        {0.7071, "###.000", ".707"},
        {1.41421, "###.000", "1.414"},
        {0.25, "####.000", ".250"},
        {0.0000625, "#.000000", ".000063"},
        {0, "#######", ""},
        {0, "#######.00", ".00"},
        {1234.5678, "#######.00", "1234.57"},
        {1.2, "#.##", "1.2"},
        {1, "#.##", "1."},
        {400, "###", "400"},
        {1.5, "abc", "1.5"},  // not a digit pattern: the trimmed Str text
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.value, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.expected))
            << c.value << " with " << c.pattern;
}

TEST(Format, TextsThatAreNotNumbersStandAsTheyAre) {
    EXPECT_EQ(Format(QStringLiteral("12"), "00000"), "00012");
    EXPECT_EQ(Format(QStringLiteral(" 4095 "), "00000"), "04095");
    EXPECT_EQ(Format(QStringLiteral("AD Cnt"), "00000"), "AD Cnt");
    EXPECT_EQ(Format(QStringLiteral("inf"), "00000"), "inf");
}

}  // namespace
