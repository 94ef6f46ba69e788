// Windows with default instances, as the classic form runtime keeps them.
//
// A window class derives from forms::Form and gives itself an accessor:
//
//     class frmAbout2 : public forms::Form {
//         Q_OBJECT
//     public:
//         static frmAbout2& Default() { return forms::Default<frmAbout2>(); }
//     protected:
//         void Form_Load() override;
//     };
//
// The first reference builds the window hidden, registers it and then runs Form_Load, so a
// reference to the same window from inside its own load gets this object and starts no second
// load. The constructor only builds controls; anything that refers to other windows (or to
// this one through Default) belongs in Form_Load.
//
// Unload hides the window and marks it unloaded; the object stays alive (handlers of it may
// still be running further up the stack) and the next reference builds a fresh one with its
// controls at their design state. Every object is freed at program end (or by ResetRuntime).
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace forms {

class Form;

namespace detail {
struct FormAccess;
Form& Reference(std::type_index type, const char* typeName, Form* (*make)());
Form* CurrentOf(std::type_index type);
}  // namespace detail

class Form : public QWidget {
    Q_OBJECT
public:
    Form();
    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Shows the window without blocking; a window that is no longer loaded stays hidden.
    void Show();
    void Hide();
    // Asks Form_QueryUnload (which may refuse), runs Form_Unload, hides the window and marks it
    // unloaded. Returns true when the window is not loaded after the call; unloading a window
    // that is not loaded does nothing and returns true.
    bool Unload();
    bool IsLoaded() const { return loaded_; }
    // The class name ("frmTSR63118"), by which FindLoadedForm finds the window.
    QString Name() const;

protected:
    virtual void Form_Load() {}
    // Runs when this window becomes the program's active window (switching back from another
    // application to the same window does not count).
    virtual void Form_Activate() {}
    virtual void Form_QueryUnload(bool& cancel) { (void)cancel; }
    virtual void Form_Unload(bool& cancel) { (void)cancel; }

    // A close from the window frame is an unload that the window may refuse.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend struct detail::FormAccess;
    void finishUnload();

    bool loaded_ = false;
    bool unloading_ = false;
};

// The default instance of T, built and loaded on first reference and after an unload.
template <class T>
T& Default() {
    static_assert(std::is_base_of_v<Form, T>, "default instances are windows derived from forms::Form");
    return static_cast<T&>(detail::Reference(
        typeid(T), typeid(T).name(), +[]() -> Form* { return new T(); }));
}

// "Load frmX": the window is loaded (hidden unless already shown).
template <class T>
void Load() {
    Default<T>();
}

// "Unload frmX": unloads the default instance if it is loaded; never builds it.
template <class T>
bool Unload() {
    Form* f = detail::CurrentOf(typeid(T));
    return !f || f->Unload();
}

template <class T>
bool IsLoaded() {
    Form* f = detail::CurrentOf(typeid(T));
    return f && f->IsLoaded();
}

// The loaded windows, in the order they were loaded.
std::vector<Form*> LoadedForms();
// The loaded window of that class name (or object name), else nullptr.
Form* FindLoadedForm(const QString& name);

// A named control of a window that may have been unloaded or may lack it (the window held as
// "the active device window" can be either): nullptr then, and the caller skips its work.
template <class C>
C* FindControl(const Form* form, const QString& name) {
    if (!form || !form->IsLoaded()) return nullptr;
    return form->findChild<C*>(name);
}

// Unloads every loaded window, newest first; a window may refuse. Stops when the program end
// is requested on the way. True when no window is loaded afterwards.
bool UnloadAll();

// Ends the program from anywhere, also from deep inside nested handlers: every window is
// hidden at once, EndRequested() turns true for loops to see, and the application's event
// loop is told to quit from a queued call, so it returns once the stack has unwound (also when
// it had not been entered yet). No unload handler runs; from then on Show does nothing,
// Unload only hides and a window built by a late reference is not loaded.
void EndProgram();
bool EndRequested();

// Runs after a window is unloaded by code or from its frame. Hiding a window does not raise
// Qt's last-window signal the way closing it does, so the program's "nothing is shown any
// more" check hangs here too. nullptr removes it.
void SetUnloadedHook(std::function<void()> hook);

// Frees every window object. Called when the application's event loop has finished; never
// while a window's handler may be running.
void ReleaseAll();

// For tests: frees every window and clears the end request and any pending quit.
void ResetRuntime();

}  // namespace forms
