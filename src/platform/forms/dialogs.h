// Message boxes, input boxes and file dialogs behind one seam. Every window asks through
// CurrentDialogs() (or the free functions below); tests install ScriptedDialogs, which answers
// from a script and records what was asked, because a real modal box would hang a test.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace forms {

// Button pressed.
enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7
};

// Buttons code: one button set, plus an icon, plus a default button.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

// The common dialog's flags that matter here.
enum FileDialogFlags : int {
    cdlOFNOverwritePrompt = 0x2,   // save: ask before replacing an existing file
    cdlOFNHideReadOnly = 0x4,      // no read-only check box (ours never has one)
    cdlOFNFileMustExist = 0x1000,  // open: only existing files
};

struct FileDialogRequest {
    QString title;
    // Classic "Text Files (*.txt)|*.txt|All Files (*.*)|*.*"; a Qt filter ("A (*.a);;B (*.b)")
    // is taken as it is.
    QString filter;
    int filterIndex = 1;  // 1-based, as the common dialog counts
    QString fileName;     // proposed name, may carry a folder
    QString initialDir;
    QString defaultExt;  // "txt" or "*.txt"
    int flags = 0;       // FileDialogFlags
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // An empty title shows the application's name.
    virtual int MsgBox(const QString& prompt, int buttons = vbOKOnly, const QString& title = {}) = 0;
    // The text entered, or nullopt for Cancel.
    virtual std::optional<QString> InputBox(const QString& prompt, const QString& title = {},
                                            const QString& defaultText = {}) = 0;
    // The chosen path, or nullopt for Cancel.
    virtual std::optional<QString> ShowOpen(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> ShowSave(const FileDialogRequest& request) = 0;
};

// The real modal dialogs (QMessageBox, QInputDialog, QFileDialog).
class QtDialogs : public Dialogs {
public:
    int MsgBox(const QString& prompt, int buttons = vbOKOnly, const QString& title = {}) override;
    std::optional<QString> InputBox(const QString& prompt, const QString& title = {},
                                    const QString& defaultText = {}) override;
    std::optional<QString> ShowOpen(const FileDialogRequest& request) override;
    std::optional<QString> ShowSave(const FileDialogRequest& request) override;

    // The Qt name filters of a classic filter text ("A|*.a|B|*.b" -> "A (*.a)", "B (*.b)").
    static QStringList QtFilters(const QString& filter);
};

// Answers from per-kind queues and records every question in order.
class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { MsgBox, InputBox, Open, Save };
    struct Asked {
        Kind kind;
        QString prompt;  // message or input prompt; empty for file dialogs
        QString title;   // as passed (empty when the caller left it to the application's name)
        int buttons = 0;
        QString defaultText;        // input box default
        FileDialogRequest request;  // file dialogs
        bool answered = true;       // false when the script had no answer left
    };

    void answerMsgBox(int result) { msg_.push_back(result); }
    void answerInput(std::optional<QString> text) { input_.push_back(std::move(text)); }
    void answerOpen(std::optional<QString> path) { open_.push_back(std::move(path)); }
    void answerSave(std::optional<QString> path) { save_.push_back(std::move(path)); }

    // Runs while a box is "open", after it was recorded and before it answers: the place to
    // act as timers or other handlers would under a real modal box.
    void setWhileOpen(std::function<void(const Asked&)> f) { whileOpen_ = std::move(f); }

    const std::vector<Asked>& asked() const { return asked_; }
    std::vector<QString> prompts() const;  // the message box and input box prompts, in order
    int unanswered() const;                // questions the script had no answer for
    void clear();

    // Without an answer left: a message box returns its first button (OK, Abort, Yes or
    // Retry), an input box and the file dialogs return Cancel.
    int MsgBox(const QString& prompt, int buttons = vbOKOnly, const QString& title = {}) override;
    std::optional<QString> InputBox(const QString& prompt, const QString& title = {},
                                    const QString& defaultText = {}) override;
    std::optional<QString> ShowOpen(const FileDialogRequest& request) override;
    std::optional<QString> ShowSave(const FileDialogRequest& request) override;

private:
    void opened(Asked a);

    std::deque<int> msg_;
    std::deque<std::optional<QString>> input_, open_, save_;
    std::vector<Asked> asked_;
    std::function<void(const Asked&)> whileOpen_;
};

// The dialogs in use; the real ones unless SetDialogs installed others (caller keeps
// ownership; nullptr restores the real ones).
Dialogs& CurrentDialogs();
void SetDialogs(Dialogs* dialogs);

inline int MsgBox(const QString& prompt, int buttons = vbOKOnly, const QString& title = {}) {
    return CurrentDialogs().MsgBox(prompt, buttons, title);
}
inline std::optional<QString> InputBox(const QString& prompt, const QString& title = {},
                                       const QString& defaultText = {}) {
    return CurrentDialogs().InputBox(prompt, title, defaultText);
}
inline std::optional<QString> ShowOpen(const FileDialogRequest& request) {
    return CurrentDialogs().ShowOpen(request);
}
inline std::optional<QString> ShowSave(const FileDialogRequest& request) {
    return CurrentDialogs().ShowSave(request);
}
// The short forms: title, filter, proposed name, folder.
std::optional<QString> ShowOpen(const QString& title, const QString& filter, const QString& fileName = {},
                                const QString& initialDir = {});
std::optional<QString> ShowSave(const QString& title, const QString& filter, const QString& fileName = {},
                                const QString& initialDir = {});

}  // namespace forms
