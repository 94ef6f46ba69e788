/*
 * Shows message, input and file boxes through one replaceable Dialogs object. CurrentDialogs()
 * returns a real Qt implementation unless SetDialogs() has put another in its place. QtDialogs
 * turns the classic button codes and filter strings into Qt's terms, runs a modal box and maps the
 * answer back. ScriptedDialogs shows nothing: each call records what was asked, runs an optional
 * hook and takes the next answer from the queue of its kind, so a run needs no user and can be
 * inspected afterwards.
 */
#include "platform/forms/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace forms {

namespace {

QString titleOr(const QString& title) {
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

struct ButtonSet {
    // In display order; the default-button number and firstButton() both count on it.
    std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
    int escape;  // the result when the box is closed without a button
};

// Reads only the low three bits; the icon and default button sit in higher bits of the same code.
// A value not listed gives a lone OK.
ButtonSet buttonSet(int code) {
    using B = QMessageBox;
    switch (code & 7) {
        case vbOKCancel:
            return {{{B::Ok, vbOK}, {B::Cancel, vbCancel}}, vbCancel};
        case vbAbortRetryIgnore:
            return {{{B::Abort, vbAbort}, {B::Retry, vbRetry}, {B::Ignore, vbIgnore}}, vbAbort};
        case vbYesNoCancel:
            return {{{B::Yes, vbYes}, {B::No, vbNo}, {B::Cancel, vbCancel}}, vbCancel};
        case vbYesNo:
            return {{{B::Yes, vbYes}, {B::No, vbNo}}, vbNo};
        case vbRetryCancel:
            return {{{B::Retry, vbRetry}, {B::Cancel, vbCancel}}, vbCancel};
        default:
            return {{{B::Ok, vbOK}}, vbOK};
    }
}

int firstButton(int code) {
    return buttonSet(code).buttons.front().second;
}

// Builds the dialog without running it; the caller must delete it.
QFileDialog* makeFileDialog(const FileDialogRequest& r, bool save) {
    auto* d = new QFileDialog(QApplication::activeWindow(), r.title);
    const QStringList filters = QtDialogs::QtFilters(r.filter);
    if (!filters.isEmpty()) {
        d->setNameFilters(filters);
        // filterIndex counts from 1: 2 picks filters[1]. Zero or a number past the end leaves the
        // dialog's own choice.
        if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
            d->selectNameFilter(filters[r.filterIndex - 1]);
    }
    QString dir = r.initialDir;
    // An explicit initialDir wins over the folder in fileName; a bare name resolves to the current
    // directory.
    if (dir.isEmpty() && !r.fileName.isEmpty()) dir = QFileInfo(r.fileName).absolutePath();
    if (!dir.isEmpty()) d->setDirectory(dir);
    // Only the name is selected, since a full path here would move the dialog away from the
    // directory just set.
    if (!r.fileName.isEmpty()) d->selectFile(QFileInfo(r.fileName).fileName());
    QString ext = r.defaultExt;
    if (ext.startsWith(QLatin1String("*."))) ext = ext.mid(2);
    if (ext.startsWith(u'.')) ext = ext.mid(1);
    if (!ext.isEmpty()) d->setDefaultSuffix(ext);
    if (save) {
        d->setAcceptMode(QFileDialog::AcceptSave);
        d->setFileMode(QFileDialog::AnyFile);
        // Qt asks before overwriting by default, so a request without the flag has to switch that
        // off.
        if (!(r.flags & cdlOFNOverwritePrompt)) d->setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        d->setAcceptMode(QFileDialog::AcceptOpen);
        // The common dialog's open lets the user name a file that does not exist yet unless
        // asked otherwise.
        d->setFileMode((r.flags & cdlOFNFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    return d;
}

std::optional<QString> runFileDialog(const FileDialogRequest& r, bool save) {
    QFileDialog* d = makeFileDialog(r, save);
    std::optional<QString> out;
    if (d->exec() == QDialog::Accepted && !d->selectedFiles().isEmpty())
        out = QDir::toNativeSeparators(d->selectedFiles().front());
    // The dialog is a child of the active window if there is one, so without this it would stay
    // alive as long as that window.
    delete d;
    return out;
}

}  // namespace

QStringList QtDialogs::QtFilters(const QString& filter) {
    if (filter.isEmpty()) return {};
    if (!filter.contains(u'|')) return filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Steps over description and pattern pairs; a last part without a partner is dropped.
    // "Text|*.txt;*.log" becomes "Text (*.txt *.log)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed();
        const QString pats = parts[i + 1].trimmed();
        // Qt takes the patterns from the last parentheses of the entry; descriptions mostly
        // show them already ("All Files (*.*)").
        if (desc.endsWith(QStringLiteral("(%1)").arg(pats)))
            out << desc;
        else
            out << QStringLiteral("%1 (%2)").arg(desc, QString(pats).replace(u';', u' '));
    }
    return out;
}

int QtDialogs::MsgBox(const QString& prompt, int buttons, const QString& title) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(titleOr(title));
    box.setText(prompt);
    switch (buttons & 0x70) {
        case vbCritical:
            box.setIcon(QMessageBox::Critical);
            break;
        case vbQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case vbExclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case vbInformation:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    const ButtonSet set = buttonSet(buttons);
    std::vector<std::pair<QAbstractButton*, int>> made;
    for (const auto& [standard, result] : set.buttons) made.emplace_back(box.addButton(standard), result);
    // Bits 8 and 9 hold the default button counted from 0: 0x100 on a Yes/No box picks No, while
    // 0x200 names a third button it lacks and falls back to Yes.
    const size_t def = size_t((buttons >> 8) & 3);
    box.setDefaultButton(static_cast<QPushButton*>(made[def < made.size() ? def : 0].first));
    // Closing the box or pressing Escape then yields the result buttonSet() names, such as No for
    // Yes/No.
    for (const auto& [b, result] : made)
        if (result == set.escape) box.setEscapeButton(b);
    box.exec();
    for (const auto& [b, result] : made)
        if (box.clickedButton() == b) return result;
    return set.escape;
}

std::optional<QString> QtDialogs::InputBox(const QString& prompt, const QString& title,
                                           const QString& defaultText) {
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), titleOr(title), prompt,
                                               QLineEdit::Normal, defaultText, &ok);
    // ok tells Cancel from an accepted empty text, which is returned as an empty string.
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> QtDialogs::ShowOpen(const FileDialogRequest& request) {
    return runFileDialog(request, false);
}

std::optional<QString> QtDialogs::ShowSave(const FileDialogRequest& request) {
    return runFileDialog(request, true);
}

// The question is recorded first, so a hook that reads prompts() already finds it.
void ScriptedDialogs::opened(Asked a) {
    asked_.push_back(std::move(a));
    if (whileOpen_) {
        auto f = whileOpen_;  // it may replace itself
        f(asked_.back());
    }
}

int ScriptedDialogs::MsgBox(const QString& prompt, int buttons, const QString& title) {
    Asked a{Kind::MsgBox, prompt, title, buttons, {}, {}, !msg_.empty()};
    opened(a);
    // The hook has run by now, so an answer it queued is used. A scripted number is returned as it
    // stands, without a check against the buttons asked for.
    if (msg_.empty()) return firstButton(buttons);
    const int r = msg_.front();
    msg_.pop_front();
    return r;
}

namespace {
// The next scripted answer of one kind; Cancel when the script has none left.
std::optional<QString> takeAnswer(std::deque<std::optional<QString>>& queue) {
    if (queue.empty()) return std::nullopt;
    // An empty optional in the queue is a scripted Cancel and is used up like any other answer.
    auto r = queue.front();
    queue.pop_front();
    return r;
}
}  // namespace

std::optional<QString> ScriptedDialogs::InputBox(const QString& prompt, const QString& title,
                                                 const QString& defaultText) {
    opened(Asked{Kind::InputBox, prompt, title, 0, defaultText, {}, !input_.empty()});
    return takeAnswer(input_);
}

std::optional<QString> ScriptedDialogs::ShowOpen(const FileDialogRequest& request) {
    opened(Asked{Kind::Open, {}, request.title, 0, {}, request, !open_.empty()});
    return takeAnswer(open_);
}

std::optional<QString> ScriptedDialogs::ShowSave(const FileDialogRequest& request) {
    opened(Asked{Kind::Save, {}, request.title, 0, {}, request, !save_.empty()});
    return takeAnswer(save_);
}

std::vector<QString> ScriptedDialogs::prompts() const {
    std::vector<QString> out;
    for (const auto& a : asked_)
        if (a.kind == Kind::MsgBox || a.kind == Kind::InputBox) out.push_back(a.prompt);
    return out;
}

// Counts since the last clear(), which empties asked_ as well.
int ScriptedDialogs::unanswered() const {
    int n = 0;
    for (const auto& a : asked_)
        if (!a.answered) ++n;
    return n;
}

// Drops answers and records but leaves the whileOpen_ hook in place.
void ScriptedDialogs::clear() {
    msg_.clear();
    input_.clear();
    open_.clear();
    save_.clear();
    asked_.clear();
}

namespace {
// Not owned: whoever sets it must call SetDialogs(nullptr) before the object dies.
Dialogs* gDialogs = nullptr;
}

Dialogs& CurrentDialogs() {
    static QtDialogs real;
    return gDialogs ? *gDialogs : real;
}

void SetDialogs(Dialogs* dialogs) {
    gDialogs = dialogs;
}

namespace {
// Flags, filterIndex and defaultExt keep the defaults of FileDialogRequest.
FileDialogRequest shortRequest(const QString& title, const QString& filter, const QString& fileName,
                               const QString& initialDir) {
    FileDialogRequest r;
    r.title = title;
    r.filter = filter;
    r.fileName = fileName;
    r.initialDir = initialDir;
    return r;
}
}  // namespace

std::optional<QString> ShowOpen(const QString& title, const QString& filter, const QString& fileName,
                                const QString& initialDir) {
    return ShowOpen(shortRequest(title, filter, fileName, initialDir));
}

std::optional<QString> ShowSave(const QString& title, const QString& filter, const QString& fileName,
                                const QString& initialDir) {
    return ShowSave(shortRequest(title, filter, fileName, initialDir));
}

}  // namespace forms
