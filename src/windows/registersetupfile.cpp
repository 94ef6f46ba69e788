/*
 * Reads and writes a register setup as comma-separated text: title, address, then rows of up to
 * four fields. Reading runs from a size-capped file read through decode and a FieldReader cursor
 * into a RegisterSetup, whose ok is set only after the address field has been reached; problems go
 * to logLines. Commas and line ends delimit alike, so a field's meaning comes from its position in
 * the sequence, not from its line. Writing builds the whole text in memory and passes it to
 * lnk::SafeWriteFile.
 */
#include "windows/registersetupfile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "link/safe_write.h"

namespace win {

namespace {

bool isLineEnd(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}
bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Fields separated by commas or line ends.
class FieldReader {
public:
    explicit FieldReader(const QString& text, qsizetype start = 0) : s_(text), p_(start) {}

    bool more() const { return p_ < s_.size(); }

    // Returns one field and consumes the delimiter after it. The input "a ""b""" x,7 gives a "b"
    // first: each doubled quote becomes one, the single quote closes the field, the x is dropped
    // and the comma consumed; the next call gives 7. At the end of the text it returns an empty
    // string, so callers ask more() first.
    QString next() {
        const qsizetype n = s_.size();
        while (p_ < n && isBlank(s_[p_])) ++p_;
        QString f;
        // Characters over the limit are dropped while the cursor still moves on, so the fields
        // after an overlong one keep their places.
        auto add = [&](QChar c) {
            if (f.size() < kSetupMaxFieldChars)
                f += c;
            else
                cut_ = true;
        };
        if (p_ < n && s_[p_] == QLatin1Char('"')) {
            ++p_;
            while (p_ < n) {
                const QChar c = s_[p_];
                if (c == QLatin1Char('"')) {
                    if (p_ + 1 < n && s_[p_ + 1] == QLatin1Char('"')) {
                        add(c);
                        p_ += 2;
                        continue;
                    }
                    ++p_;
                    break;
                }
                if (isLineEnd(c)) break;  // a quote left open ends with its line
                add(c);
                ++p_;
            }
            // Whatever stands between the closing quote and the delimiter is dropped.
            while (p_ < n && s_[p_] != QLatin1Char(',') && !isLineEnd(s_[p_])) ++p_;
        } else {
            while (p_ < n && s_[p_] != QLatin1Char(',') && !isLineEnd(s_[p_])) add(s_[p_++]);
            while (!f.isEmpty() && isBlank(f.back())) f.chop(1);
        }
        if (p_ < n) {
            if (s_[p_] == QLatin1Char('\r')) {
                // CR LF counts as one delimiter; taken as two, it would add an empty field after
                // each line and shift all that follow.
                ++p_;
                if (p_ < n && s_[p_] == QLatin1Char('\n')) ++p_;
            } else {
                ++p_;  // comma or line feed
            }
        }
        return f;
    }

    // Skips whole lines that start with ';'.
    void skipCommentLines() {
        while (p_ < s_.size() && s_[p_] == QLatin1Char(';')) {
            while (p_ < s_.size() && !isLineEnd(s_[p_])) ++p_;
            if (p_ < s_.size() && s_[p_] == QLatin1Char('\r')) ++p_;
            if (p_ < s_.size() && s_[p_] == QLatin1Char('\n')) ++p_;
        }
    }

    bool cut() const { return cut_; }

private:
    // Held by reference, so the text must outlive the reader.
    const QString& s_;
    qsizetype p_;
    bool cut_ = false;
};

QString decode(const QByteArray& data) {
    // Stateful: a character cut at the read limit is not taken as invalid text.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8.decode(data);
    // One invalid UTF-8 sequence makes the whole text Latin-1, in which any byte is a character.
    if (utf8.hasError()) s = QString::fromLatin1(data);
    // A byte order mark left in front would hide the header line or the title's opening quote.
    if (s.startsWith(QChar(0xFEFF))) s.remove(0, 1);
    return s;
}

// Files saved by earlier versions begin with comment lines under this one.
bool startsWithHeader(const QString& s) {
    if (!s.startsWith(kSetupHeader1)) return false;
    // The header must fill its line, so a title that merely begins with the same words is not
    // skipped. The size test also guards the index.
    return s.size() == kSetupHeader1.size() || isLineEnd(s[kSetupHeader1.size()]);
}

QString quoted(QString v) {
    // The reader ends even a quoted field at a line end, so one inside a value would split it in
    // two; CR LF becomes two spaces.
    for (QChar& c : v)
        if (isLineEnd(c)) c = QLatin1Char(' ');
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

}  // namespace

RegisterSetup ParseRegisterSetup(const QByteArray& data) {
    RegisterSetup r;
    if (data.contains('\0')) {
        r.logLines.push_back(QStringLiteral("Setup file is not a text file, nothing loaded"));
        return r;
    }
    const QString text = decode(data);
    FieldReader in(text);
    // Without the header, a leading ';' is ordinary text and stays part of the title.
    if (startsWithHeader(text)) in.skipCommentLines();

    if (!in.more()) {
        r.logLines.push_back(QStringLiteral("Setup file ends before its I2C address, nothing loaded"));
        return r;
    }
    r.title = in.next();
    if (!in.more()) {
        r.logLines.push_back(QStringLiteral("Setup file ends before its I2C address, nothing loaded"));
        return r;
    }
    r.address = in.next();
    for (RegisterSetupRow& row : r.rows) {
        if (!in.more()) break;
        row.adr = in.next();
        // An empty address takes up one field only, so the next field is already the next row's
        // address. This matches what FormatRegisterSetup writes for such a row.
        if (row.adr.isEmpty()) continue;
        if (in.more()) row.desc = in.next();
        if (in.more()) row.write = in.next();
        if (in.more()) row.read = in.next();
    }
    if (in.cut())
        r.logLines.push_back(QStringLiteral("Setup file has fields longer than ") +
                             QString::number(kSetupMaxFieldChars) +
                             QStringLiteral(" characters, cut to that"));
    r.ok = true;
    return r;
}

RegisterSetup ReadRegisterSetupFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        RegisterSetup r;
        r.logLines.push_back(QStringLiteral("Setup file could not be opened: ") + path +
                             QStringLiteral(" (") + file.errorString() + QStringLiteral(")"));
        return r;
    }
    // One byte over the limit tells a longer file from one that fits exactly.
    const QByteArray data = file.read(kSetupMaxFileBytes + 1);
    // The error state and its text are taken before close(), which can reset them.
    const bool failed = file.error() != QFileDevice::NoError;
    const QString error = file.errorString();
    file.close();
    if (failed) {
        RegisterSetup r;
        r.logLines.push_back(QStringLiteral("Setup file could not be read: ") + path + QStringLiteral(" (") +
                             error + QStringLiteral(")"));
        return r;
    }
    const bool tooLong = data.size() > kSetupMaxFileBytes;
    RegisterSetup r = ParseRegisterSetup(tooLong ? data.left(kSetupMaxFileBytes) : data);
    // Texts joined piece by piece: a path may hold "%1" or "Setup file " itself.
    const QString prefix = QStringLiteral("Setup file ");
    for (QString& line : r.logLines)
        if (line.startsWith(prefix)) line.insert(prefix.size(), path + QLatin1Char(' '));
    // Not added when parsing failed, as its own line already says nothing was loaded.
    if (tooLong && r.ok)
        r.logLines.push_back(prefix + path + QStringLiteral(" is longer than ") +
                             QString::number(kSetupMaxFileBytes) +
                             QStringLiteral(" bytes, only its beginning read"));
    return r;
}

QByteArray FormatRegisterSetup(const QString& address, const std::array<RegisterSetupRow, kSetupRows>& rows,
                               const QString& title) {
    const QString crlf = QStringLiteral("\r\n");
    // Nothing before the title and address: any reader of the layout takes the first two fields
    // for them.
    QString out = quoted(title) + QLatin1Char(',') + quoted(address) + crlf;
    for (const RegisterSetupRow& row : rows) {
        // A row without an address is only its empty address field to the reader.
        if (row.adr.isEmpty())
            out += quoted(QString()) + crlf;
        else
            out += quoted(row.adr) + QLatin1Char(',') + quoted(row.desc) + QLatin1Char(',') +
                   quoted(row.write) + QLatin1Char(',') + quoted(row.read) + crlf;
    }
    return out.toUtf8();
}

bool WriteRegisterSetupFile(const QString& path, const QString& address,
                            const std::array<RegisterSetupRow, kSetupRows>& rows, QString* error) {
    const std::optional<QString> failure = lnk::SafeWriteFile(path, FormatRegisterSetup(address, rows));
    // The caller may pass null for error; it is written only on failure.
    if (failure && error) *error = *failure;
    return !failure;
}

}  // namespace win
