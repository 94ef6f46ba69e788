// Script files of the script window: one step per line (register writes and reads with an
// expected value, delays, key-press pauses, a change of the device address, comments). The
// loader turns each line into one row of the step grid and its four per-row values. No
// widgets here, so the parser can be tested and fuzzed on its own.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace win {

// The per-row tables hold rows 1 to 1000; a longer script loads its first 1000 lines.
inline constexpr int kScriptMaxLines = 1000;
// A line whose part before its comment is longer is not a step anybody typed; it is loaded as a
// row that does nothing.
inline constexpr int kScriptMaxLineChars = 1024;
// A comment is kept up to this many characters (from its "#"), the rest of the line dropped.
inline constexpr int kScriptMaxCommentChars = 65536;

// What one line puts into the grid (columns 1 to 8) and the per-row tables.
struct ScriptRow {
    QString line;       // 1 "Line": "001"
    QString address;    // 2 "I2C Adr"
    QString reg;        // 3 "Reg Adr"
    QString dataWr;     // 4 "Data_Wr"
    QString dataRd;     // 5 "Data_Rd"
    QString actRd;      // 6 "Act_Rd": "--" for a row that reads
    QString operation;  // 7 "Operation"
    QString comment;    // 8 "Comment"
    bool operationRed = false;
    bool commentRed = false;
    int16_t RegByteCount = 0;
    int16_t WriteByteCount = 0;
    int16_t ReadByteCount = 0;
    // -1 key-press pause; 1 or more: delay in ms; anything else: the row's transfers.
    int16_t RowAction = 0;
};

// The loader's state between lines: the current device address and the count of read steps.
class ScriptLoader {
public:
    // writeAddr: I2cWriteAddr when the load starts; the first row shows it.
    explicit ScriptLoader(uint8_t writeAddr);

    // The row of the next line (row number = rows so far + 1). Tabs and character 15 are taken
    // as blanks; the line carries no line end.
    ScriptRow next(const QString& line);

    int rows() const { return rows_; }
    int readSteps() const { return readSteps_; }
    const QString& currentAddress() const { return address_; }

private:
    void commandLine(QString text, ScriptRow& row);
    void dataLine(QString text, ScriptRow& row);

    QString address_;
    int rows_ = 0;
    int readSteps_ = 0;
};

// "001" for 1, "1000" for 1000.
QString ScriptLineNumber(int row);

// Whether a text is a number as a whole (blanks around it allowed): the delay check.
bool IsNumericText(const QString& text);

struct ScriptLoadResult {
    enum class Status {
        Ok,
        CannotOpen,    // nothing loaded
        NotText,       // a NUL byte: a binary file; nothing loaded
        TooManyLines,  // the first kScriptMaxLines lines loaded
        ReadError,     // the lines before the failing read loaded
    };
    Status status = Status::Ok;
    std::vector<ScriptRow> rows;
    int ReadStepCount = 0;
    // What the window writes to the log (without line ends): too long lines, and why a load
    // stopped or was refused.
    std::vector<QString> logLines;
};

// Parses a whole script held in memory (line ends CR, LF or CR LF; UTF-8, else Latin-1).
ScriptLoadResult ParseScript(const QByteArray& data, uint8_t writeAddr);
// Reads and parses a script file; the file is closed again whatever happens.
ScriptLoadResult LoadScript(const QString& path, uint8_t writeAddr);

}  // namespace win
