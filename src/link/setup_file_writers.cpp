#include "link/setup_file_writers.h"

#include <QLineEdit>
#include <QVariant>
#include <QWidget>
#include <optional>

#include "link/hexutil.h"
#include "link/safe_write.h"
#include "platform/forms/doevents.h"
#include "platform/forms/widgets.h"

namespace lnk {

namespace {

RegisterSaveTables gTables;

// A text file gathered line by line and written in one safe write by Finish; dropped without
// Finish, or after a failed step, it leaves the target as it was.
class LineFile {
public:
    explicit LineFile(const QString& name) : name_(name) {}
    void Line(const QString& text) { bytes_ += (text + QStringLiteral("\r\n")).toLocal8Bit(); }
    WriteOutcome Finish() const {
        if (auto error = SafeWriteFile(name_, bytes_)) return {false, *error};
        return {};
    }

private:
    QString name_;
    QByteArray bytes_;
};

std::optional<QVariant> Property(const QWidget* window, const QString& name, const char* property) {
    if (!window) return std::nullopt;
    const QWidget* control = window->findChild<QWidget*>(name);
    if (!control) return std::nullopt;
    QVariant v = control->property(property);
    if (!v.isValid()) return std::nullopt;
    return v;
}

std::optional<QString> Text(const QWidget* window, const QString& name) {
    // A box's text as the program knows it, also one a running loop has set this frame.
    if (const auto* box =
            qobject_cast<const QLineEdit*>(window ? window->findChild<QWidget*>(name) : nullptr))
        return forms::TextOf(box);
    auto v = Property(window, name, "text");
    if (!v) return std::nullopt;
    return v->toString();
}

// "1" when the control's value is True, else "0".
std::optional<QString> Flag(const QWidget* window, const QString& name) {
    auto v = Property(window, name, "checked");
    if (!v) return std::nullopt;
    return v->toBool() ? QStringLiteral("1") : QStringLiteral("0");
}

QString Indexed(const char* name, int i) {
    return QString::fromLatin1(name) + '(' + QString::number(i) + ')';
}

// Everything after the comment lines; stops at the first control the window lacks.
void WriteBoardLines(LineFile& file, const QWidget* window) {
    for (int i = 0; i < 32; ++i) {
        const auto channel = Text(window, Indexed("txtIn4out", i));
        if (!channel) return;
        const auto gain = Text(window, Indexed("tbGain", i));
        if (!gain) return;
        const auto enable = Flag(window, Indexed("tbOutenable", i));
        if (!enable) return;
        file.Line("i " + QString::number(i) + ' ' + *channel + ' ' + *gain + ' ' + *enable);
    }
    struct Pair {
        const char* comment;
        const char* prefix;
        const char* control;
        bool isText;
    };
    static const Pair pairs[] = {
        {"; type Power: p on", "p ", "tbPower", false},
        {"; type Common OE: o enable", "o ", "tbOe", false},
        {"; type Broadcast in: b chan", "b ", "txtBroadcastchan", true},
        {"; type Broadcast Enable: e enable", "e ", "tbBroadcast", false},
        {"; type Clamp Enable: c enable", "c ", "tbClamp", false},
    };
    for (const Pair& p : pairs) {
        file.Line(QString::fromLatin1(p.comment));
        const QString name = QString::fromLatin1(p.control);
        const auto value = p.isText ? Text(window, name) : Flag(window, name);
        if (!value) return;
        file.Line(QString::fromLatin1(p.prefix) + *value);
    }
}

}  // namespace

RegisterSaveTables& SaveTables() {
    return gTables;
}

void ResetSaveTables() {
    gTables.SaveLineCount = 0;
    gTables.SaveLineText.fill(QString());
    gTables.SaveRegRec.fill(SaveRegRecord{});
    gTables.SaveDataBytes.fill(0);
}

WriteOutcome WriteBoardSetupFile(const QString& fileName, const QWidget* window) {
    LineFile file(fileName);
    file.Line(QStringLiteral("; TSR7846X/3 Applications Board setup file"));
    file.Line(QStringLiteral("; Note: semicolon denotes a comment."));
    file.Line(QStringLiteral("; type In-Out: i out_chan in_chan gain enable"));
    // A window without the controls ends the file after the comment lines; what was written
    // so far is the file.
    WriteBoardLines(file, window);
    return file.Finish();
}

WriteOutcome SaveRegisterFile(const QString& fileName, const QWidget* /*window*/) {
    LineFile file(fileName);
    RegisterSaveTables& t = gTables;
    for (int k = 5; k <= 12; ++k) {
        t.SaveRegRec[k].Data = t.SaveDataBytes[k - 5];
        forms::DoEvents();
    }
    const int32_t n = t.SaveLineCount;
    // More lines than the tables hold: refuse before anything replaces the old file.
    if (n >= RegisterSaveTables::kLines) return {false, QStringLiteral("Subscript out of range")};
    for (int32_t i = 1; i <= n; ++i) {
        forms::DoEvents();
        if (i <= 3 || i == n) {
            file.Line(t.SaveLineText[i]);
        } else {
            const SaveRegRecord& r = t.SaveRegRec[i];
            file.Line(Hex2(r.RegAddr) + "h," + Hex2(r.Data) + "h," + t.SaveLineText[i]);
        }
    }
    return file.Finish();
}

}  // namespace lnk
