// The measurement file every sensor window writes from its sample store: a header line, one
// line per sample from the twelfth on, and "END", CR LF after each line.
//
// The file is never left half written: the whole new content (the old content first, when
// appending) goes to a file beside the target, which replaces the target only once it is
// complete, so a failed write leaves the target as it was.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace panels {

// The samples that are never written: the first 11 of a run.
inline constexpr int kSkippedSamples = 11;

// mm-dd-yyyy and hh:mm:ss (24 hours) of a moment.
QString MeasurementDate(const QDateTime& t);
QString MeasurementTime(const QDateTime& t);

// The system's short date and time texts, as the locale writes them.
QString ShortDate(const QDateTime& t);
QString ShortTime(const QDateTime& t);

// How a file and its status line write the date and time: mm-dd-yyyy and hh:mm:ss unless a
// window's own variant says otherwise.
struct StampFormat {
    QString (*date)(const QDateTime&) = MeasurementDate;
    QString (*time)(const QDateTime&) = MeasurementTime;
};
inline StampFormat ShortStamp() {
    return {ShortDate, ShortTime};
}

// The clock the file's date and the status line read; nullptr restores the system clock.
void SetMeasurementClock(std::function<QDateTime()> clock);
QDateTime MeasurementNow();

// The header's register part of the two-register windows: "Reg0:&h" r0 " :Reg1 &h" r1.
QString MeasurementRegisters(const QString& reg0, const QString& reg1);

// The file's text for samples 11..count-1: "Seq,Lux,Integration,", the window's register part
// (e.g. "Reg0:&h00 :Reg1 &h40"), ",Interval ", the interval text, ", ", date, ",", time (as
// `stamp` writes them),
// ", Qty" and count - 11 with its blank; then " k-11, buf(k), buf2(k)" lines and "END". The
// header stays one line: its fields are written without control characters.
QByteArray MeasurementText(const QString& registerPart, const QString& intervalText, const QDateTime& when,
                           std::span<const int32_t> buf, std::span<const int32_t> buf2, int32_t count,
                           const StampFormat& stamp = {});

// Writes (append: adds behind what the file holds) the text; the platform's description of the
// error when opening, reading or writing fails, nullopt on success.
std::optional<QString> WriteMeasurementFile(const QString& path, bool append, const QByteArray& text);

}  // namespace panels
