/*
 * Formats a run's samples as the text of a measurement file and hands it to the safe writers.
 * MeasurementText is given the moment and the buffers by its caller and touches neither the clock
 * nor the disk. MeasurementNow supplies that moment from a replaceable clock, and
 * WriteMeasurementFile takes the finished bytes.
 */
#include "panels/common/measurement_file.h"

#include <QLocale>
#include <algorithm>

#include "link/safe_write.h"
#include "platform/forms/convert.h"
#include "platform/forms/widgets.h"

namespace panels {

namespace {
std::function<QDateTime()>& clockFn() {
    // A function-local static is built on first use, so the clock can be set or read at any point
    // of start-up. It begins empty, which MeasurementNow takes as the system clock.
    static std::function<QDateTime()> fn;
    return fn;
}
}  // namespace

QString MeasurementDate(const QDateTime& t) {
    return t.toString(QStringLiteral("MM-dd-yyyy"));
}
QString MeasurementTime(const QDateTime& t) {
    return t.toString(QStringLiteral("HH:mm:ss"));
}

QString ShortDate(const QDateTime& t) {
    // A default-constructed QLocale is the application's default locale at the time of the call,
    // so a later change of that default shows in the next stamp.
    return QLocale().toString(t.date(), QLocale::ShortFormat);
}
QString ShortTime(const QDateTime& t) {
    return QLocale().toString(t.time(), QLocale::ShortFormat);
}

void SetMeasurementClock(std::function<QDateTime()> clock) {
    clockFn() = std::move(clock);
}

QDateTime MeasurementNow() {
    return clockFn() ? clockFn()() : QDateTime::currentDateTime();
}

QString MeasurementRegisters(const QString& reg0, const QString& reg1) {
    return QStringLiteral("Reg0:&h") + reg0 + QStringLiteral(" :Reg1 &h") + reg1;
}

QByteArray MeasurementText(const QString& registerPart, const QString& intervalText, const QDateTime& when,
                           std::span<const int32_t> buf, std::span<const int32_t> buf2, int32_t count,
                           const StampFormat& stamp) {
    static const QString crlf = QStringLiteral("\r\n");
    // The fields come from boxes and the locale: a line end among them would split the header
    // and could put an "END" or a data line where a reader does not expect one.
    using forms::SingleLine;
    QString out = QStringLiteral("Seq,Lux,Integration,") + SingleLine(registerPart) +
                  QStringLiteral(",Interval ") + SingleLine(intervalText) + QStringLiteral(", ") +
                  SingleLine(stamp.date(when)) + QStringLiteral(",") + SingleLine(stamp.time(when)) +
                  QStringLiteral(", Qty") + forms::Str(count - kSkippedSamples) + crlf;
    // The loop is bounded by the shorter buffer as well as by count, so a count beyond either span
    // cannot read past its end.
    const int32_t last = std::min<int32_t>(count, static_cast<int32_t>(std::min(buf.size(), buf2.size())));
    for (int32_t k = kSkippedSamples; k < last; ++k)
        out += forms::Str(k - kSkippedSamples) + QStringLiteral(",") + forms::Str(buf[k]) +
               QStringLiteral(",") + forms::Str(buf2[k]) + crlf;
    out += QStringLiteral("END") + crlf;
    return out.toLatin1();
}

std::optional<QString> WriteMeasurementFile(const QString& path, bool append, const QByteArray& text) {
    return append ? lnk::SafeAppendFile(path, text) : lnk::SafeWriteFile(path, text);
}

}  // namespace panels
