/*
 * Appends time-stamped entries to a text box and colours a status shape that goes with it. LogMsg,
 * LogError and LogInfo ask CurrentLogTarget for the box at each call, then pass the text to
 * AppendLog, which stamps it and puts it at the end. LogError raises the UsbError flag of the link
 * state and LogMsg picks its colour from that flag; LogInfo uses neither flag nor shape.
 */
#include "link/log.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <memory>

#include "link/link_state.h"
#include "platform/forms/shape.h"

namespace lnk {

namespace {
LogSink gSink;
std::function<QString()> gStamp;

LogTarget fallbackTarget() {
    static std::unique_ptr<QPlainTextEdit> box;
    static std::unique_ptr<forms::Shape> shape;
    if (!box) {
        box = std::make_unique<QPlainTextEdit>();
        shape = std::make_unique<forms::Shape>();
    }
    return {box.get(), shape.get()};
}
}  // namespace

void SetLogSink(LogSink sink) { gSink = std::move(sink); }

LogTarget CurrentLogTarget() {
    if (gSink) {
        LogTarget t = gSink();
        // A sink that gives no box counts as no sink, so the returned box is never null and
        // LogText can use it unchecked.
        if (t.box) return t;
    }
    return fallbackTarget();
}

// The box holds plain line feeds; the log's own line end is CR LF, so the text is given back
// with CR LF line ends.
QString LogText() {
    QString t = CurrentLogTarget().box->toPlainText();
    t.replace(QLatin1Char('\n'), kCrLf);
    return t;
}

void ClearLogForTests() { CurrentLogTarget().box->clear(); }

void SetLogClock(std::function<QString()> stamp) { gStamp = std::move(stamp); }

QString LogStamp() {
    if (gStamp) return gStamp();
    return QDateTime::currentDateTime().toString(QStringLiteral("MM-dd-yyyy HH:mm:ss"));
}

void AppendLog(QPlainTextEdit* box, const QString& message, const QString& lineEnd, bool clearFirst) {
    if (!box) return;
    if (clearFirst) box->clear();
    // Appending at the end (rather than re-assigning the whole text) keeps a long log cheap.
    QTextCursor c = box->textCursor();
    c.movePosition(QTextCursor::End);
    QString entry = message + QStringLiteral(" :") + LogStamp() + lineEnd + lineEnd;
    // CR LF must go first: if lone CRs were replaced first, one CR LF would turn into two line
    // feeds.
    entry.replace(kCrLf, QStringLiteral("\n"));
    entry.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    c.insertText(entry);
    c.movePosition(QTextCursor::End);
    box->setTextCursor(c);
}

void LogMsg(const QString& message, const QString& lineEnd) {
    LogTarget t = CurrentLogTarget();
    AppendLog(t.box, message, lineEnd, false);
    // The flag is only read here, so after a LogError the shape keeps colour 12 until UsbError is
    // cleared elsewhere.
    if (t.status) t.status->setFillColorIndex(Link().UsbError ? 12 : 10);
}

void LogError(const QString& message) {
    LogTarget t = CurrentLogTarget();
    Link().UsbError = true;
    if (t.status) t.status->setFillColorIndex(12);
    AppendLog(t.box, message, kCrLf, false);
}

void LogInfo(const QString& message) { AppendLog(CurrentLogTarget().box, message, kCrLf, false); }

}  // namespace lnk
