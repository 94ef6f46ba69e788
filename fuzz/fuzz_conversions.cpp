// Any bytes as the text of a box: the number and hex conversions every text box goes through
// must not crash or overflow, and what they return must hold together.
#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "link/hexutil.h"
#include "platform/forms/convert.h"

namespace {

// Unlike an assert this also runs in release builds, and the abort makes the fuzzer record the
// input as a crash.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The register boxes' Enter rule: upper case, a value outside 0..255 becomes "00".
int entryRule(QString& text) {
    // The text is upper-cased in place before it is read, so an accepted entry is left in upper
    // case; text with no hex value takes the same way out as one out of range.
    text = text.toUpper();
    const std::optional<int16_t> v = lnk::HexToInt(text);
    if (!v || *v < 0 || *v > 255) {
        text = QStringLiteral("00");
        return 0;
    }
    return *v;
}

void numbers(const QString& text) {
    const double v = forms::Val(text);
    check(!std::isnan(v), "Val is never NaN");
    // The limit includes 0.5 because a tie such as 2.5 lies exactly that far from both 2 and 3. A
    // conversion that gives no value is skipped.
    if (const auto i = forms::CInt(v)) check(std::fabs(v - *i) <= 0.5, "CInt rounds to a neighbour");
    if (const auto l = forms::CLng(v)) {
        check(std::fabs(v - *l) <= 0.5, "CLng rounds to a neighbour");
        check(forms::Val(forms::Str(*l)) == *l, "an integer's text reads back as it");
    }
    // Infinity passes the NaN check above, so the rules for the text are tested on finite values
    // only. The empty check comes first because s[0] needs a character.
    if (std::isfinite(v)) {
        const QString s = forms::Str(v);
        check(!s.isEmpty(), "Str gives a text");
        check(s[0] == QLatin1Char(' ') || s[0] == QLatin1Char('-'), "Str starts with a blank or a sign");
    }
    // The patterns the windows use, and the text itself as a pattern.
    for (const char* p : {"0", "00000", "##.00", "######", "0.00", "#.000000", "#######.00"})
        forms::Format(v, QString::fromLatin1(p));
    // The results are dropped: here only a crash or a sanitizer report counts.
    forms::Format(text, text.left(16));
}

void hex(const QString& text) {
    if (const auto h = lnk::HexToInt(text)) {
        check(lnk::HexToInt(forms::Hex(*h)) == *h, "a 16-bit value's hex reads back as it");
        check(lnk::HexToInt(lnk::Hex2(static_cast<uint16_t>(*h))) == *h, "register text reads back");
    }
    // HexStrToLong may rewrite its argument, so it works on a copy, and the second run starts from
    // what the first one left.
    QString copy = text;
    int32_t result = 0;
    lnk::HexStrToLong(copy, result);
    QString again = copy;
    int32_t second = 0;
    lnk::HexStrToLong(again, second);
    check(second == result && again == copy, "HexStrToLong on its own trimmed text is stable");

    QString entry = text;
    // For example "1ff" becomes "1FF", which is 511 and so turns into "00" with value 0; a second
    // pass must keep both.
    const int v = entryRule(entry);
    check(v >= 0 && v <= 255, "the Enter rule leaves a byte");
    QString twice = entry;
    check(entryRule(twice) == v && twice == entry, "the Enter rule is stable");
    const QString focus = text.toUpper().left(2);  // the focus-loss rule
    if (const auto f = lnk::HexToInt(focus)) check(*f >= 0 && *f <= 255, "two hex digits are a byte");

    QString line = text;
    std::vector<QString> fields(11);
    // The result is checked as an index into the 11 fields, from -1 to 10.
    const int16_t last = lnk::SplitFields(line, fields, QStringLiteral(","));
    check(last >= -1 && last < 11, "SplitFields fills its fields only");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    numbers(text);
    hex(text);
    for (const uint8_t b : bytes) {
        // The filter changes the key in place, so each byte goes in as a copy. Lower-case letters
        // may pass only as 'A' to 'F'.
        int key = b;
        const int r = lnk::HexKeyFilter(key);
        const bool hexKey = (r >= '0' && r <= '9') || (r >= 'A' && r <= 'F');
        check(r == 0 || r == 8 || hexKey, "the hex key filter passes hex digits and Backspace only");
        check(r == 0 || key == r, "a key that passes becomes what the filter returns");
    }
    return 0;
}
