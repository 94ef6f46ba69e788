/*
 * Converts hex text to numbers and back, splits delimited lines and filters typed hex keys. The
 * two text readers treat a foreign character differently: HexToInt stops there, while HexStrToLong
 * lets it hold a place as 0. HexStrToLong and SplitFields also change the caller's text.
 */
#include "link/hexutil.h"

namespace lnk {

namespace {
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}
bool ignorable(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n'); }
}  // namespace

std::optional<int16_t> HexToInt(const QString& text) {
    uint64_t value = 0;
    // Leading zeros count too, so "000000001" has nine digits and gives nullopt.
    int digits = 0;
    for (QChar c : text) {
        if (ignorable(c)) continue;
        const int d = hexDigit(c);
        if (d < 0) break;
        // More than eight digits cannot be a 32-bit literal; stop counting value growth.
        if (++digits > 8) return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(d);
    }
    if (digits == 0) return int16_t{0};
    // The digit count decides the sign: "FFFF" gives -1, but "0FFFF" is 65535 and gives nullopt,
    // while "FFFFFFFF" is -1 again.
    if (digits <= 4) return static_cast<int16_t>(static_cast<uint16_t>(value));
    const int32_t v32 = static_cast<int32_t>(static_cast<uint32_t>(value));
    if (v32 < -32768 || v32 > 32767) return std::nullopt;
    return static_cast<int16_t>(v32);
}

void HexStrToLong(QString& text, int32_t& result) {
    // Trim blanks only, as the program's trim does.
    int b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' ')) ++b;
    while (e > b && text[e - 1] == QLatin1Char(' ')) --e;
    text = text.mid(b, e - b);
    uint32_t r = 0, weight = 1;
    for (int i = text.size() - 1; i >= 0; --i) {
        const int d = hexDigit(text[i]);
        // "1G2" gives 2 + 0 + 256 = 258. After eight places weight wraps to 0, so digits further
        // left add nothing.
        r += static_cast<uint32_t>(d < 0 ? 0 : d) * weight;
        weight *= 16;
    }
    result = static_cast<int32_t>(r);
}

int16_t SplitFields(QString& line, std::vector<QString>& fields, const QString& delimiter) {
    for (QString& f : fields) f.clear();
    line += delimiter;
    // Returns 0 with nothing filled, the same value as for one filled field.
    if (line.size() <= 1 || delimiter.isEmpty() || fields.empty()) return 0;
    // Positions are 1-based in the program's own terms; p indexes from 0 here.
    int p = 0;
    size_t k = 0;
    while (true) {
        const int d = line.indexOf(delimiter, p);
        if (d < 0) break;
        fields[k] = line.mid(p, d - p);
        p = d + static_cast<int>(delimiter.size());
        ++k;
        // "a,b" becomes "a,b," and fills two fields, returning 1. For "a," the empty last field is
        // not counted and the result is 0. Text beyond the last field is dropped.
        if (p + 1 >= line.size() || k >= fields.size()) break;
    }
    return static_cast<int16_t>(static_cast<int>(k) - 1);
}

int HexKeyFilter(int& keyCode) {
    if ((keyCode >= '0' && keyCode <= '9') || keyCode == 8) return keyCode;
    if (keyCode >= 'a' && keyCode <= 'f') {
        // Changes the caller's key as well: 'c' (99) becomes 'C' (67). A rejected key returns 0
        // but leaves keyCode unchanged.
        keyCode -= 32;
        return keyCode;
    }
    if (keyCode >= 'A' && keyCode <= 'F') return keyCode;
    return 0;
}

QString HexU(uint32_t value) { return QString::number(value, 16).toUpper(); }

QString Hex2(uint32_t value) {
    QString s = HexU(value);
    // 5 gives "05" and 0 gives "00"; longer results such as "123" are not cut.
    return s.size() == 1 ? QStringLiteral("0") + s : s;
}

}  // namespace lnk
