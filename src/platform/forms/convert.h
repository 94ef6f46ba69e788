// The classic runtime's number and text conventions, as pure functions.
#pragma once

#include <QString>
#include <concepts>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace forms {

// Number from text, Val-style. Blanks, tabs and line feeds are ignored wherever they stand
// ("1 2" is 12). Then either a sign, digits, a decimal point and an exponent (E or D, with an
// optional sign), or &H / &O followed by hex or octal digits; reading stops at the first
// character that does not fit, and a text without a number gives 0. A hex or octal number of
// at most 16 significant bits is a 16-bit two's-complement value ("&HFFFF" is -1), of at most
// 32 bits a 32-bit one ("&HFFFFFFFF" is -1). A number too large for a double, or a hex or octal
// number of more than 32 bits, gives an infinity, which every checked conversion below
// reports as an overflow.
double Val(const QString& text);

// Rounding to an integer with halves to the even neighbour (2.5 -> 2, 3.5 -> 4). An empty
// result means the value does not fit (or is not a number): the runtime's overflow error,
// which the caller must handle.
std::optional<int16_t> CInt(double v);
std::optional<int32_t> CLng(double v);

// Number to text: a non-negative number gets one leading blank, a negative one its minus
// sign. Fractions are written without a leading zero (" .32", "-.5"), with up to 15
// significant digits, and in E notation from 1E+15 and below 1E-04 (" 1E+20", " 1E-05").
QString Str(double v);
template <std::integral T>
requires(!std::same_as<T, bool>) QString Str(T v) {
    return (v >= 0 ? QStringLiteral(" ") : QString()) + QString::number(v);
}

namespace detail {
QString hexDigits(uint64_t v);
}

// Upper-case hex without prefix and without leading zeros. A negative value is written in two's
// complement of its width: 16 bits for int16_t (Hex(int16_t(-1)) is "FFFF"), 32 bits for int
// and int32_t ("FFFFFFFF"). Arithmetic on int16_t yields int in C++: cast back when the value
// is meant as a 16-bit number.
template <std::integral T>
requires(!std::same_as<T, bool>) QString Hex(T v) {
    if constexpr (std::is_signed_v<T>) {
        if (v < 0) {
            if constexpr (sizeof(T) <= 2) return detail::hexDigits(static_cast<uint16_t>(v));
            if (static_cast<long long>(v) >= INT32_MIN) return detail::hexDigits(static_cast<uint32_t>(v));
            return detail::hexDigits(static_cast<uint64_t>(v));
        }
    }
    return detail::hexDigits(static_cast<uint64_t>(v));
}

// Register text: Hex with a "0" in front of a one-character result ("0A", "FF", "100").
template <std::integral T>
requires(!std::same_as<T, bool>) QString Hex2(T v) {
    QString h = Hex(v);
    return h.size() == 1 ? QStringLiteral("0") + h : h;
}

// Format with a digit pattern: '#' and '0' before an optional '.', '0' and '#' after it.
//   integer part: as many digits as needed; a '0' placeholder pads with leading zeros up to
//     its position ("00000": 100 -> "00100", -100 -> "-00100"); with '#' only a value below 1
//     shows no digit before the point ("##.00": 0.32 -> ".32"; "######": 0 -> "").
//   fraction: rounded to as many digits as the pattern has after the point, '0' places always
//     shown, '#' places only when not zero; a pattern ending in '.' keeps the point ("12.").
// Rounding takes halves away from zero on the value's 15-digit decimal form, as the runtime's
// Format does (2.5 with "0" gives "3"); a result whose digits are all zero has no minus sign.
// Supported, for example: "0", "00", "00000", "###", "######", "######.", "0.00", "##.00",
// "###.000", "####.000", "#.000000", "#######.00". Any other pattern gives the trimmed Str text.
QString Format(double value, const QString& pattern);
// A text that is a decimal number is formatted as that number; any other text stands as it is.
QString Format(const QString& text, const QString& pattern);

}  // namespace forms
