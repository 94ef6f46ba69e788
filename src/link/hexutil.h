// Hex-text conversions and the line splitter every window uses.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace lnk {

// Value of a hex text as a 16-bit signed number: "&H" + text read up to the first character
// that is not a hex digit (blanks, tabs and line feeds ignored). 1-4 digits are 16-bit two's
// complement, 5-8 digits 32-bit which must fit 16 bits. Empty or non-hex start gives 0.
// nullopt is the overflow: callers treat it as out of range.
std::optional<int16_t> HexToInt(const QString& text);

// Digit by digit from the right into 32 bits; any other character counts 0. The text is
// trimmed in place.
void HexStrToLong(QString& text, int32_t& result);

// Splits line at delimiter into fields[lower..upper] (a vector indexed from 0 here, lower = 0);
// the line gets the delimiter appended (in place). Returns the index of the last field filled.
int16_t SplitFields(QString& line, std::vector<QString>& fields, const QString& delimiter);

// Key filter for hex entry: digits and Backspace pass, a-f become A-F, others give 0.
int HexKeyFilter(int& keyCode);

// Upper-case hex without leading zeros of a 32-bit value.
QString HexU(uint32_t value);
// Register text: upper-case hex, one "0" in front of a one-character result.
QString Hex2(uint32_t value);

}  // namespace lnk
