#include "windows/scriptfile.h"

#include <QFile>
#include <QStringDecoder>
#include <functional>

#include "link/hexutil.h"
#include "platform/forms/convert.h"

namespace win {

namespace {

const QChar kBlank = QLatin1Char(' ');

// The program's Trim: blanks only.
QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == kBlank) ++b;
    while (e > b && s[e - 1] == kBlank) --e;
    return s.mid(b, e - b);
}

// Upper case character by character, so a text never changes its length ("ß" stays).
QString upper(QString s) {
    for (QChar& c : s) c = c.toUpper();
    return s;
}

// Bytes per byte of a hex field: half the length, halves to the even neighbour.
int16_t byteCount(const QString& field) {
    return forms::CInt(field.size() / 2.0).value_or(0);  // a line is at most 1024 characters
}

// UTF-8 when the bytes are valid UTF-8, else one character per byte (the files of the
// program's own platform are in a single-byte code page).
QString decodeLine(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (!utf8.hasError()) return s;
    return QString::fromLatin1(bytes);
}

// Splits bytes into lines at CR, LF or CR LF. A line longer than the limit is reported as
// too long without keeping its bytes; a NUL byte marks a file that is not text.
class LineSplitter {
public:
    // Called per line with its number; returns false to stop.
    using Sink = std::function<bool(int lineNo, const QByteArray* bytes)>;  // nullptr: too long
    explicit LineSplitter(Sink sink) : sink_(std::move(sink)) {}

    // False once the sink stopped or a NUL was seen.
    bool feed(const char* data, qsizetype n) {
        for (qsizetype i = 0; i < n && !stopped_; ++i) {
            const char c = data[i];
            if (afterCr_) {
                afterCr_ = false;
                if (c == '\n') continue;
            }
            if (c == '\0') {
                notText_ = true;
                stopped_ = true;
                break;
            }
            if (c == '\r' || c == '\n') {
                afterCr_ = c == '\r';
                emitLine();
                continue;
            }
            open_ = true;
            if (tooLong_ || commentCut_) continue;
            if (c == '#' && hashAt_ < 0) hashAt_ = buf_.size();
            // The limit is on the part before the comment; a comment only has a far larger cap.
            if (hashAt_ < 0 ? buf_.size() >= kMaxLineBytes : buf_.size() >= hashAt_ + kMaxCommentBytes) {
                if (hashAt_ < 0) {
                    tooLong_ = true;
                    buf_.clear();
                } else {
                    commentCut_ = true;
                    // Not inside a character: back to the last single-byte one.
                    while (buf_.size() > hashAt_ + 1 && static_cast<unsigned char>(buf_.back()) >= 0x80)
                        buf_.chop(1);
                }
                continue;
            }
            buf_.append(c);
        }
        return !stopped_;
    }
    // The last line when it has no line end.
    void finish() {
        if (!stopped_ && open_) emitLine();
    }
    bool notText() const { return notText_; }
    bool stopped() const { return stopped_; }

private:
    // Four bytes per character at most in UTF-8.
    static constexpr qsizetype kMaxLineBytes = qsizetype(kScriptMaxLineChars) * 4;
    // A comment longer than this is shown cut; nobody reads that much in a grid cell.
    static constexpr qsizetype kMaxCommentBytes = qsizetype(kScriptMaxCommentChars) * 4;

    void emitLine() {
        ++lineNo_;
        if (!sink_(lineNo_, tooLong_ ? nullptr : &buf_)) stopped_ = true;
        buf_.clear();
        tooLong_ = false;
        commentCut_ = false;
        hashAt_ = -1;
        open_ = false;
    }

    Sink sink_;
    QByteArray buf_;
    int lineNo_ = 0;
    bool afterCr_ = false;
    bool tooLong_ = false;
    bool commentCut_ = false;
    qsizetype hashAt_ = -1;  // where the line's comment starts in buf_
    bool open_ = false;      // bytes of a line without its line end yet
    bool stopped_ = false;
    bool notText_ = false;
};

// Turns lines into rows and notes what the log must say.
class Collector {
public:
    explicit Collector(uint8_t writeAddr) : loader_(writeAddr) {}

    bool line(int lineNo, const QByteArray* bytes) {
        if (lineNo > kScriptMaxLines) {
            moreLines_ = true;
            return false;
        }
        QString text;
        if (bytes) text = decodeLine(*bytes);
        // Only the part before the comment counts: a long comment never costs a row its data.
        const qsizetype hash = text.indexOf(QLatin1Char('#'));
        if (!bytes || (hash < 0 ? text.size() : hash) > kScriptMaxLineChars) {
            result.rows.push_back(loader_.tooLong());
            result.logLines.push_back(QStringLiteral("Script Line ") + QString::number(lineNo) +
                                      QStringLiteral(" is longer than ") +
                                      QString::number(kScriptMaxLineChars) +
                                      QStringLiteral(" characters, not loaded"));
            return true;
        }
        if (hash >= 0 && text.size() - hash > kScriptMaxCommentChars)
            text.truncate(hash + kScriptMaxCommentChars);
        result.rows.push_back(loader_.next(text));
        return true;
    }

    ScriptLoadResult finish(const LineSplitter& split) {
        if (split.notText()) {
            result.rows.clear();
            result.logLines.clear();
            result.status = ScriptLoadResult::Status::NotText;
            result.logLines.push_back(QStringLiteral("Script File is not a text file, nothing loaded"));
            return std::move(result);
        }
        result.ReadStepCount = loader_.readSteps();
        if (moreLines_) {
            result.status = ScriptLoadResult::Status::TooManyLines;
            result.logLines.push_back(
                QStringLiteral("Script File has more than %1 lines, only the first %1 loaded")
                    .arg(kScriptMaxLines));
        }
        return std::move(result);
    }

    ScriptLoadResult result;

private:
    // A loader that can also make the row of a line it refuses.
    struct Loader : ScriptLoader {
        using ScriptLoader::ScriptLoader;
        ScriptRow tooLong() {
            // The row keeps its place and its address, and does nothing when run.
            ScriptRow r = next(QString());
            r.comment = QStringLiteral("Line longer than %1 characters, not loaded").arg(kScriptMaxLineChars);
            r.commentRed = true;
            return r;
        }
    };
    Loader loader_;
    bool moreLines_ = false;
};

}  // namespace

QString ScriptLineNumber(int row) {
    return QString::number(row).rightJustified(3, QLatin1Char('0'));
}

bool IsNumericText(const QString& text) {
    const QString s = trimBlanks(text);
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto isDigit = [&](qsizetype k, int radix) {
        if (k >= n) return false;
        const char16_t c = s[k].unicode();
        if (radix == 8) return c >= '0' && c <= '7';
        if (radix == 16) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        return c >= '0' && c <= '9';
    };
    if (n >= 2 && s[0] == QLatin1Char('&')) {
        const QChar p = s[1].toUpper();
        const int radix = p == QLatin1Char('H') ? 16 : p == QLatin1Char('O') ? 8 : 0;
        if (!radix || n == 2) return false;
        for (i = 2; i < n; ++i)
            if (!isDigit(i, radix)) return false;
        return true;
    }
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        ++i;
        while (i < n && s[i] == kBlank) ++i;
    }
    bool digits = false;
    while (isDigit(i, 10)) ++i, digits = true;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (isDigit(i, 10)) ++i, digits = true;
    }
    if (!digits) return false;
    if (i < n && (s[i].toUpper() == QLatin1Char('E') || s[i].toUpper() == QLatin1Char('D'))) {
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
        if (!isDigit(i, 10)) return false;
        while (isDigit(i, 10)) ++i;
    }
    return i == n;
}

ScriptLoader::ScriptLoader(uint8_t writeAddr) : address_(lnk::HexU(writeAddr)) {}

ScriptRow ScriptLoader::next(const QString& rawLine) {
    ScriptRow row;
    ++rows_;
    row.line = ScriptLineNumber(rows_);
    row.operation = QStringLiteral("NOP");
    row.address = address_;

    QString text = rawLine;
    text.replace(QChar(9), kBlank);
    text.replace(QChar(15), kBlank);

    if (text.isEmpty())
        row.comment = QStringLiteral("Script File has a blank line");
    else if (text[0] == QChar(96))
        commandLine(text, row);
    else
        dataLine(text, row);
    return row;
}

void ScriptLoader::commandLine(QString text, ScriptRow& row) {
    row.operation = QStringLiteral("Cmd:");
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    QString comment;
    if (hash >= 0) {
        comment = text.mid(hash);
        text = text.left(hash);
        text.remove(kBlank);
    }
    row.comment = comment;

    if (text.indexOf(QLatin1Char('A')) == 1) {
        row.operation = QStringLiteral("Cmd:Set I2C Adr");
        if (text.size() == 4) {
            address_ = upper(text.right(2));
            row.address = address_;
        } else {
            address_ = QStringLiteral("0") + upper(text.right(1));
        }
    }
    if (text == QStringLiteral("`w")) {
        row.operation = QStringLiteral("Cmd: Delay Keypress");
        row.RowAction = -1;
    }
    if (text.indexOf(QLatin1Char('w')) == 1 && text.size() >= 3) {
        const QString delay = upper(text.mid(2));
        const std::optional<int16_t> ms =
            IsNumericText(delay) ? forms::CInt(forms::Val(delay)) : std::optional<int16_t>{};
        if (ms) {
            row.RowAction = *ms;
            row.operation = QStringLiteral("Cmd:Delay :") + delay + QStringLiteral(": mSec");
        } else {
            row.RowAction = 0;
            row.operation = QStringLiteral("Error Delay_Time");
            row.operationRed = true;
            // A number beyond the 16-bit count is as unusable as no number.
            row.comment = comment + (IsNumericText(delay) ? QStringLiteral("Delay Error: Time out of range")
                                                          : QStringLiteral("Delay Error: Time not numeric"));
            row.commentRed = true;
        }
    }
}

void ScriptLoader::dataLine(QString text, ScriptRow& row) {
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    const QString comment = hash >= 0 ? text.mid(hash) : QString();
    if (hash >= 0) text = text.left(hash);
    row.comment = comment;
    if (text.isEmpty()) return;  // a comment row
    text.remove(kBlank);

    std::vector<QString> fields(11);
    lnk::SplitFields(text, fields, QStringLiteral(","));

    QString reg = trimBlanks(fields[0]);
    if (reg.size() == 1) reg.prepend(QLatin1Char('0'));
    row.reg = upper(reg);
    if (row.reg.size() >= 2) {
        row.RegByteCount = byteCount(row.reg);
        row.operation = QStringLiteral(" Reg:") + QString::number(row.RegByteCount);
    } else {
        row.RegByteCount = 0;
        row.operation.clear();
        row.comment = QStringLiteral("No Internal Register") + comment;
    }

    auto dataField = [](const QString& f) {
        QString d = trimBlanks(f);
        if (d.size() == 1 || d.size() == 3) d.prepend(QLatin1Char('0'));
        return upper(d);
    };

    row.dataWr = dataField(fields[1]);
    if (row.dataWr.size() >= 2) {
        row.WriteByteCount = byteCount(row.dataWr);
        row.operation += QStringLiteral(" W:") + QString::number(row.WriteByteCount);
    }

    row.dataRd = dataField(fields[2]);
    if (!row.dataRd.isEmpty()) {
        ++readSteps_;
        row.actRd = QStringLiteral("--");
    }
    if (row.dataRd.size() >= 2) {
        row.ReadByteCount = byteCount(row.dataRd);
        row.operation += QStringLiteral(" R:") + QString::number(row.ReadByteCount);
    }
}

ScriptLoadResult ParseScript(const QByteArray& data, uint8_t writeAddr) {
    Collector c(writeAddr);
    LineSplitter split([&c](int n, const QByteArray* b) { return c.line(n, b); });
    split.feed(data.constData(), data.size());
    split.finish();
    return c.finish(split);
}

ScriptLoadResult LoadScript(const QString& path, uint8_t writeAddr) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ScriptLoadResult r;
        r.status = ScriptLoadResult::Status::CannotOpen;
        r.logLines.push_back(QStringLiteral("Script File could not be opened: ") + path +
                             QStringLiteral(" (") + file.errorString() + QStringLiteral(")"));
        return r;
    }
    Collector c(writeAddr);
    LineSplitter split([&c](int n, const QByteArray* b) { return c.line(n, b); });
    char chunk[65536];
    bool readFailed = false;
    while (!split.stopped()) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) {
            readFailed = true;
            break;
        }
        if (n == 0) break;
        split.feed(chunk, n);
    }
    if (!readFailed) split.finish();
    const QString error = file.errorString();
    file.close();

    ScriptLoadResult r = c.finish(split);
    if (r.status == ScriptLoadResult::Status::NotText) {
        r.logLines.back() += QStringLiteral(": ") + path;
    } else if (readFailed) {
        r.status = ScriptLoadResult::Status::ReadError;
        r.logLines.push_back(QStringLiteral("Script File read error after line %1: ").arg(r.rows.size()) +
                             error);
    }
    return r;
}

}  // namespace win
