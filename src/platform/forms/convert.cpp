/*
 * Converts between text and numbers by the classic runtime's rules, without the user's locale. Val
 * reads a number from the front of a text and marks overflow with an infinity; CInt and CLng round
 * a double and return nothing when it does not fit. Str and Format both start from 15 significant
 * decimal digits made by std::to_chars and then work on those characters, so binary noise beyond
 * the 15th digit does not show. Format falls back on Str when parsePattern refuses the pattern or
 * the value is not finite. The functions keep no state between calls.
 */
#include "platform/forms/convert.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace forms {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int digitValue(char c, int radix) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    // A digit too large for the radix ends the number: in "&O18" the 8 gives -1 and the value
    // stays 1.
    return d >= 0 && d < radix ? d : -1;
}

double radixValue(const std::string& s, size_t i, int radix) {
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        const int d = digitValue(s[i], radix);
        if (d < 0) break;
        v = v * radix + d;
        // Stopping here keeps v below 2^32 before each multiplication, so the 64-bit sum cannot
        // wrap.
        if (v > 0xFFFFFFFFull) return kInf;
    }
    // The value picks the width, not the count of digits: "&H0FFFF" is still -1, while "&H10000"
    // is 65536.
    if (v <= 0xFFFF) return static_cast<int16_t>(static_cast<uint16_t>(v));
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

}  // namespace

double Val(const QString& text) {
    // Only blanks, tabs and line feeds are dropped; any other character (a carriage return
    // too) ends the number where it stands.
    std::string s;
    s.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t' || u == u'\n') continue;
        // Characters outside ASCII become a byte that fits no part of a number, so they end it.
        s.push_back(u < 128 ? static_cast<char>(u) : '\x01');
    }

    if (!s.empty() && s[0] == '&') {
        if (s.size() >= 2 && (s[1] == 'H' || s[1] == 'h')) return radixValue(s, 2, 16);
        if (s.size() >= 2 && (s[1] == 'O' || s[1] == 'o')) return radixValue(s, 2, 8);
        return 0;
    }

    std::string num;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') num.push_back('-');
        ++i;
    }
    bool digits = false;
    while (i < s.size() && isDigit(s[i])) num.push_back(s[i++]), digits = true;
    if (i < s.size() && s[i] == '.') {
        num.push_back('.');
        ++i;
        while (i < s.size() && isDigit(s[i])) num.push_back(s[i++]), digits = true;
    }
    if (!digits) return 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        size_t j = i + 1;
        // Built apart from num and added only once a digit follows: "1E+" reads as 1, and "1D3"
        // becomes 1e3.
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp.push_back(s[j++]);
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j])) exp.push_back(s[j++]);
            num += exp;
        }
    }
    if (num.back() == '.') num.pop_back();

    // Locale-independent: the user's locale may use a decimal comma. A pass reads its boxes
    // every time, so the plain case is converted without a QString; out-of-range and
    // subnormal values take the one path that decides them.
    double plain = 0;
    const auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), plain);
    // Out-of-range input leaves plain at 0, so ec has to be tested too before a 0 is believed.
    if (ec == std::errc() && end == num.data() + num.size() &&
        (plain == 0 || std::abs(plain) >= std::numeric_limits<double>::min()))
        return plain;
    bool ok = false;
    const double v = QLocale::c().toDouble(QString::fromLatin1(num.data(), qsizetype(num.size())), &ok);
    if (ok) return v;
    if (std::isinf(v)) return v;        // overflow
    return num[0] == '-' ? -0.0 : 0.0;  // underflow
}

std::optional<int16_t> CInt(double v) {
    // A NaN would pass both range comparisons below, and casting it to an integer is undefined.
    if (!std::isfinite(v)) return std::nullopt;
    const double r = std::nearbyint(v);  // default rounding mode: halves to even
    // Tested after rounding: 32767.4 becomes 32767 and fits, 32767.5 becomes 32768 and does not.
    if (r < -32768.0 || r > 32767.0) return std::nullopt;
    return static_cast<int16_t>(r);
}

std::optional<int32_t> CLng(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    const double r = std::nearbyint(v);
    if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
    return static_cast<int32_t>(r);
}

QString Str(double v) {
    if (v == 0) return QStringLiteral(" 0");
    if (std::isnan(v)) return QStringLiteral(" NaN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral(" 1.#INF") : QStringLiteral("-1.#INF");

    const double a = std::fabs(v);
    char buf[64];
    std::to_chars_result r;
    // Precision 14 counts digits after the point, 15 counts all significant digits, so both forms
    // carry the same 15.
    if (a >= 1e15 || a < 1e-4)
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    else
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    std::string s(buf, r.ptr);

    // The text is searched instead of relying on the branch above: 999999999999999.9 is below
    // 1e15, yet the general form rounds it to 1e+15.
    auto e = s.find('e');
    if (e != std::string::npos) {
        // Mantissa without trailing zeros, exponent as E+NN.
        std::string mant = s.substr(0, e), exp = s.substr(e + 1);
        if (mant.find('.') != std::string::npos) {
            while (mant.back() == '0') mant.pop_back();
            if (mant.back() == '.') mant.pop_back();
        }
        const char sign = exp[0] == '-' ? '-' : '+';
        std::string digits = exp.substr(exp[0] == '-' || exp[0] == '+' ? 1 : 0);
        while (digits.size() > 2 && digits[0] == '0') digits.erase(0, 1);
        if (digits.size() < 2) digits.insert(0, "0");
        s = mant + "E" + sign + digits;
    }
    if (s.rfind("0.", 0) == 0)
        s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0)
        s.erase(1, 1);
    return (v > 0 ? QStringLiteral(" ") : QString()) + QString::fromLatin1(s.data(), qsizetype(s.size()));
}

namespace detail {
QString hexDigits(uint64_t v) {
    return QString::number(v, 16).toUpper();
}
}  // namespace detail

namespace {

// minInt and minFrac are the digits that must be shown, maxFrac the place to round at; point keeps
// the dot even with no digit after it.
struct Pattern {
    int minInt = 0;
    bool point = false;
    int minFrac = 0;
    int maxFrac = 0;
};

std::optional<Pattern> parsePattern(const QString& p) {
    Pattern out;
    const qsizetype dot = p.indexOf(u'.');
    const QString ip = dot < 0 ? p : p.left(dot);
    const QString fp = dot < 0 ? QString() : p.mid(dot + 1);
    if (ip.isEmpty() && fp.isEmpty()) return std::nullopt;
    for (QChar c : ip)
        if (c != u'#' && c != u'0') return std::nullopt;
    for (QChar c : fp)
        if (c != u'#' && c != u'0') return std::nullopt;
    const qsizetype firstZero = ip.indexOf(u'0');
    // Everything from the first '0' rightwards counts as a required place: "#00" gives 2, "0##"
    // gives 3.
    out.minInt = firstZero < 0 ? 0 : int(ip.size() - firstZero);
    out.point = dot >= 0;
    out.maxFrac = int(fp.size());
    const qsizetype lastZero = fp.lastIndexOf(u'0');
    // For "0.0#" the last '0' stands first after the point, so minFrac is 1 and maxFrac 2.
    out.minFrac = lastZero < 0 ? 0 : int(lastZero + 1);
    return out;
}

}  // namespace

QString Format(double value, const QString& pattern) {
    const auto pat = parsePattern(pattern);
    if (!pat || !std::isfinite(value)) return Str(value).trimmed();

    // The value's 15 significant digits and its decimal exponent: value = d.dddd x 10^exp.
    std::string intDigits, fracDigits;
    const double a = std::fabs(value);
    if (a != 0) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
        std::string s(buf, r.ptr);
        const auto e = s.find('e');
        const int exp = std::stoi(s.substr(e + 1));
        std::string digits = s.substr(0, 1) + s.substr(2, e - 2);  // 15 digits
        if (exp >= 0) {
            if (int(digits.size()) <= exp + 1) {
                intDigits = digits + std::string(exp + 1 - digits.size(), '0');
            } else {
                intDigits = digits.substr(0, exp + 1);
                fracDigits = digits.substr(exp + 1);
            }
        } else {
            fracDigits = std::string(-exp - 1, '0') + digits;
        }
    }

    // Round half away from zero at maxFrac decimals.
    if (int(fracDigits.size()) > pat->maxFrac) {
        // Deciding on the decimal digits makes 1.005 with "0.00" give "1.01", though the stored
        // double lies slightly below 1.005.
        const bool up = fracDigits[pat->maxFrac] >= '5';
        fracDigits.resize(pat->maxFrac);
        if (up) {
            std::string all = intDigits + fracDigits;
            int k = int(all.size()) - 1;
            for (; k >= 0; --k) {
                if (all[k] == '9') {
                    all[k] = '0';
                } else {
                    ++all[k];
                    break;
                }
            }
            // The carry ran off the front: 0.996 with "0.00" leaves "99", which turns to "00" and
            // becomes "100", split into "1" and "00".
            if (k < 0) all.insert(0, "1");
            intDigits = all.substr(0, all.size() - fracDigits.size());
            fracDigits = all.substr(all.size() - fracDigits.size());
        }
    }
    fracDigits.resize(pat->maxFrac, '0');
    while (int(fracDigits.size()) > pat->minFrac && fracDigits.back() == '0') fracDigits.pop_back();
    while (!intDigits.empty() && intDigits[0] == '0') intDigits.erase(0, 1);
    if (int(intDigits.size()) < pat->minInt) intDigits.insert(0, pat->minInt - intDigits.size(), '0');

    // Tested on the rounded digits, so -0.004 with "0.00" gives "0.00" without a minus.
    const bool nonZero = (intDigits + fracDigits).find_first_not_of('0') != std::string::npos;
    std::string out = (value < 0 && nonZero) ? "-" : "";
    out += intDigits;
    if (pat->point) out += "." + fracDigits;
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString Format(const QString& text, const QString& pattern) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(v) ? Format(v, pattern) : text;
}

}  // namespace forms
