/*
 * Shows message boxes and reads a 16-bit number typed by the user, through the current dialogs
 * object of the forms layer. InputNumber loops over an input box, puts the hex prefix on where it
 * is needed, has numericValue parse the answer and folds the parsed value to 16 bits.
 */
#include "link/messages.h"

#include <QRegularExpression>
#include <cmath>
#include <optional>

#include "platform/forms/dialogs.h"

namespace lnk {

namespace {

// The value of an answer that reads as a number, else nullopt (also beyond 32 bits).
std::optional<int64_t> numericValue(const QString& answer) {
    const QString t = answer.trimmed();
    static const QRegularExpression hexRe(QStringLiteral("^&[Hh]([0-9A-Fa-f]{1,8})(&?)$"));
    static const QRegularExpression decRe(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (auto m = hexRe.match(t); m.hasMatch()) {
        const uint32_t v = m.captured(1).toUInt(nullptr, 16);
        // Without the trailing "&" a literal of up to four digits is 16-bit.
        if (m.captured(2).isEmpty() && m.captured(1).size() <= 4) return static_cast<int16_t>(v);
        return static_cast<int32_t>(v);
    }
    if (!decRe.match(t).hasMatch()) return std::nullopt;
    // In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double d = std::nearbyint(t.toDouble());
    if (!std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0) return std::nullopt;
    return static_cast<int64_t>(d);
}

}  // namespace

int ShowMsg(const QString& prompt, int buttons, const QString& title) {
    return forms::CurrentDialogs().MsgBox(prompt, buttons, title);
}

bool InputNumber(const QString& prompt, const QString& title, int16_t& result, bool hex, const QString& invalidText,
                 const QString& defaultText) {
    while (true) {
        std::optional<QString> answer = forms::CurrentDialogs().InputBox(prompt, title, defaultText);
        if (!answer || answer->isEmpty()) return false;
        QString a = *answer;
        if (hex) {
            // "1F" becomes "&H1F"; a bare "&H" gets a second prefix and then fails to parse.
            if (a.size() <= 2 || !a.startsWith(QStringLiteral("&H"), Qt::CaseInsensitive)) a = QStringLiteral("&H") + a;
        }
        if (auto v = numericValue(a)) {
            int64_t value = *v;
            if (hex && !a.endsWith(QLatin1Char('&'))) {
                a += QLatin1Char('&');
                value = *numericValue(a);  // read as a 32-bit literal
            }
            const uint32_t bits = static_cast<uint32_t>(static_cast<int32_t>(value));
            // Bit 15 counts as -32768 and higher bits are dropped: 40000 is 0x9C40, so 7232 -
            // 32768 gives -25536.
            result = static_cast<int16_t>(static_cast<int32_t>(bits & 0x7FFF) - static_cast<int32_t>(bits & 0x8000));
            return true;
        }
        // Any button but Retry leaves result untouched; a retry starts again from defaultText, not
        // from the rejected answer.
        if (ShowMsg(invalidText, 53, QStringLiteral("Invalid Value")) != forms::vbRetry) return false;
    }
}

}  // namespace lnk
