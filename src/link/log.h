// The program log: one multi-line text box on the console, with its status shape.
#pragma once

#include <QString>
#include <functional>

class QPlainTextEdit;
namespace forms {
class Shape;
}

namespace lnk {

inline const QString kCrLf = QStringLiteral("\r\n");

// Where the log lives. The program installs a sink that loads the console on first use and
// hands out its Txtlog and shpLogStatus; without one the log goes to a hidden box of its own.
struct LogTarget {
    QPlainTextEdit* box = nullptr;
    forms::Shape* status = nullptr;
};
using LogSink = std::function<LogTarget()>;
void SetLogSink(LogSink sink);
LogTarget CurrentLogTarget();
// The whole log text, wherever it lives (tests read it).
QString LogText();
void ClearLogForTests();

// The time stamp source; tests fix it.
void SetLogClock(std::function<QString()> stamp);  // returns "mm-dd-yyyy hh:mm:ss"
QString LogStamp();

void AppendLog(QPlainTextEdit* box, const QString& message, const QString& lineEnd, bool clearFirst);
void LogMsg(const QString& message, const QString& lineEnd);
void LogError(const QString& message);
void LogInfo(const QString& message);

}  // namespace lnk
