#include "platform/forms/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <map>
#include <set>

#include "platform/forms/screen_fit.h"
#include "platform/forms/timer.h"

namespace forms {

namespace detail {

struct FormAccess {
    static void setLoaded(Form& f, bool on) { f.loaded_ = on; }
    static void load(Form& f) { f.Form_Load(); }
};

namespace {

struct Runtime {
    std::map<std::type_index, QPointer<Form>> current;  // the default instance of each class
    std::vector<QPointer<Form>> all;                    // every object built, freed at the end
    std::vector<QPointer<Form>> loaded;                 // in load order
    std::set<std::type_index> building;
    QPointer<Form> lastActive;
    QPointer<QTimer> pendingQuit;
    bool endRequested = false;
    bool releaseHooked = false;
    std::function<void()> unloadedHook;
};

Runtime& rt() {
    static Runtime r;
    return r;
}

void dropLoaded(Form* f) {
    auto& v = rt().loaded;
    v.erase(std::remove_if(v.begin(), v.end(), [f](const QPointer<Form>& p) { return !p || p == f; }),
            v.end());
}

void hookRelease() {
    if (rt().releaseHooked || !QCoreApplication::instance()) return;
    rt().releaseHooked = true;
    // The event loop has returned, so no handler of any window is on the stack any more.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { ReleaseAll(); });
}

}  // namespace

Form& Reference(std::type_index type, const char* typeName, Form* (*make)()) {
    Runtime& r = rt();
    auto it = r.current.find(type);
    if (it != r.current.end() && it->second) {
        // After the end request a late reference gets the object it finds, loaded or not.
        if (it->second->IsLoaded() || r.endRequested) return *it->second;
    }
    if (r.building.count(type))
        qFatal("forms: window %s refers to itself while it is being built; move that into Form_Load",
               typeName);
    hookRelease();

    r.building.insert(type);
    Form* f = nullptr;
    try {
        f = make();
    } catch (...) {
        r.building.erase(type);
        throw;
    }
    r.building.erase(type);

    // Registered before its load runs: references from inside the load get this object.
    r.current[type] = f;
    r.all.emplace_back(f);
    if (r.endRequested) return *f;
    FormAccess::setLoaded(*f, true);
    r.loaded.emplace_back(f);
    FormAccess::load(*f);
    return *f;
}

Form* CurrentOf(std::type_index type) {
    auto it = rt().current.find(type);
    return it == rt().current.end() ? nullptr : it->second.data();
}

}  // namespace detail

using detail::rt;

Form::Form() : QWidget(nullptr) {
    setAttribute(Qt::WA_DeleteOnClose, false);
}

Form::~Form() {
    detail::dropLoaded(this);
}

QString Form::Name() const {
    return QString::fromLatin1(metaObject()->className());
}

void Form::Show() {
    if (!loaded_ || rt().endRequested) return;
    // A window holding its content in a scroll area opens at a size its screen has room for.
    if (!isVisible() && findChild<ScrollBody*>(QString(), Qt::FindDirectChildrenOnly)) FitToScreen(this);
    show();
    raise();
    activateWindow();
}

void Form::Hide() {
    hide();
}

bool Form::Unload() {
    if (!loaded_) return true;
    // Already on its way out further up the stack (its unload handler yielded): that call
    // decides; this one leaves the window as it is.
    if (unloading_) return false;
    if (!rt().endRequested) {
        unloading_ = true;
        bool cancel = false;
        Form_QueryUnload(cancel);
        if (!cancel && !rt().endRequested) Form_Unload(cancel);
        unloading_ = false;
        if (cancel && !rt().endRequested) return false;
    }
    finishUnload();
    return true;
}

void Form::finishUnload() {
    // The window's timers die with it in the classic runtime; here the object lives on, so
    // they are stopped.
    for (Timer* t : findChildren<Timer*>()) t->setEnabled(false);
    hide();
    loaded_ = false;
    detail::dropLoaded(this);
    if (rt().lastActive == this) rt().lastActive = nullptr;
    if (rt().unloadedHook && !rt().endRequested) rt().unloadedHook();
}

void Form::closeEvent(QCloseEvent* event) {
    if (Unload())
        event->accept();
    else
        event->ignore();
}

void Form::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !loaded_) return;
    if (rt().lastActive == this) return;
    rt().lastActive = this;
    Form_Activate();
}

std::vector<Form*> LoadedForms() {
    std::vector<Form*> out;
    for (const auto& p : rt().loaded)
        if (p && p->IsLoaded()) out.push_back(p.data());
    return out;
}

Form* FindLoadedForm(const QString& name) {
    for (Form* f : LoadedForms())
        if (f->Name() == name || f->objectName() == name) return f;
    return nullptr;
}

bool UnloadAll() {
    std::vector<Form*> forms = LoadedForms();
    for (auto it = forms.rbegin(); it != forms.rend() && !rt().endRequested; ++it) {
        // An earlier unload handler may have unloaded (or freed) this one already.
        QPointer<Form> f = *it;
        if (f && f->IsLoaded()) f->Unload();
    }
    return LoadedForms().empty();
}

void EndProgram() {
    auto& r = rt();
    if (r.endRequested) return;
    r.endRequested = true;
    for (const auto& p : r.all)
        if (p) p->hide();
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
    if (QCoreApplication::instance()) {
        // Quitting from here would be lost if the event loop has not been entered yet, and
        // would leave the handlers above us running on a loop that has gone: queue it.
        auto* t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, t, [t] {
            t->deleteLater();
            QCoreApplication::exit(0);
        });
        t->start(0);
        r.pendingQuit = t;
    }
}

bool EndRequested() {
    return rt().endRequested;
}

void SetUnloadedHook(std::function<void()> hook) {
    rt().unloadedHook = std::move(hook);
}

void ReleaseAll() {
    auto& r = rt();
    std::vector<QPointer<Form>> all;
    all.swap(r.all);
    r.current.clear();
    r.loaded.clear();
    r.lastActive = nullptr;
    for (auto& p : all) delete p.data();
}

void ResetRuntime() {
    ReleaseAll();
    auto& r = rt();
    if (r.pendingQuit) delete r.pendingQuit.data();
    r.pendingQuit = nullptr;
    r.endRequested = false;
    r.building.clear();
    r.unloadedHook = nullptr;
}

}  // namespace forms
