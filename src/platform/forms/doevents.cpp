#include "platform/forms/doevents.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/forms/form.h"
#include "platform/forms/widgets.h"
#include "platform/usbkit/usbkit.h"

namespace forms {

namespace {
long long gYields = 0;
int gTransferDepth = 0;
int gHoldDepth = 0;
int gEventDepth = 0;
extern bool gFullPassNext;
std::function<void()> gHook;

bool isUserInput(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

bool isMouse(QEvent::Type t) {
    return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
           t == QEvent::MouseButtonDblClick || t == QEvent::MouseMove;
}

// The widgets a responsive sleep lets user input reach (see SleepResponsive), else nullptr.
const std::vector<QWidget*>* gInputOnlyTo = nullptr;

bool isAllowed(const QWidget* w) {
    if (!w) return false;
    for (QWidget* allowed : *gInputOnlyTo)
        if (allowed && (allowed == w || allowed->isAncestorOf(w))) return true;
    return false;
}

// The top-level widget a window-system window belongs to.
QWidget* widgetOfWindow(const QObject* window) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window) return top;
    return nullptr;
}

// The window that took a press let through to a stop button: its moves and the release follow
// the press, wherever the pointer goes meanwhile.
QPointer<QObject> gPressLetThrough;

// Input from the window system comes to the top-level window, which hands a click to the
// control under the pointer and a key to the focus widget: the control it would reach decides.
bool inputAllowedDuringSleep(QObject* receiver, QEvent* e) {
    if (!gInputOnlyTo) return false;
    if (receiver->isWidgetType()) return isAllowed(static_cast<QWidget*>(receiver));
    if (!receiver->isWindowType()) return false;
    QWidget* top = widgetOfWindow(receiver);
    if (!top) return false;
    const QEvent::Type t = e->type();
    if (isMouse(t)) {
        if (gPressLetThrough == receiver) {
            if (t == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->buttons() == Qt::NoButton)
                gPressLetThrough = nullptr;
            return true;
        }
        const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
        if (!isAllowed(top->childAt(at))) return false;
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) gPressLetThrough = receiver;
        return true;
    }
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == top && isAllowed(focus);
}

// Holds back user input while an InputHold exists (also input sent directly, which the event
// loop's own exclusion flag does not cover) and delivers it once the last one has ended.
class HeldInput : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        if (gHoldDepth == 0 || !isUserInput(e->type())) return false;
        if (inputAllowedDuringSleep(receiver, e)) return false;
        held_.push_back({QPointer<QObject>(receiver), std::unique_ptr<QEvent>(e->clone())});
        return true;
    }
    // Behind whatever the event loop holds now: a press that is still on its way to its
    // control (the one whose focus change a handler held) gets there first.
    void release() {
        auto held = std::move(held_);
        held_.clear();
        if (!held.empty()) gFullPassNext = true;
        for (auto& h : held)
            if (h.receiver) QCoreApplication::postEvent(h.receiver, h.event.release());
    }

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::vector<Held> held_;
};

using Steady = std::chrono::steady_clock;
constexpr auto kFrame = std::chrono::milliseconds(16);

// Holds back the repaints of each window to one per display frame. Qt asks a window to repaint
// with one posted UpdateRequest and posts no other until that one has been handled, so a held
// request keeps every later change of the window in one repaint, which goes out as soon as the
// frame is due (at the next yield, or from a timer when no loop yields) and never inside a
// PaintHold.
class PaintPacer : public QObject {
public:
    PaintPacer() {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { releaseDue(false); });
    }

    bool eventFilter(QObject* receiver, QEvent* e) override {
        if (e->type() != QEvent::UpdateRequest) return false;
        auto* w = qobject_cast<Form*>(receiver);
        if (!w) {
            if (receiver->isWidgetType()) ShowHeldTexts(static_cast<QWidget*>(receiver));
            return false;
        }
        Window& st = windowOf(w);
        const auto now = Steady::now();
        if (st.forced || (gPaintHold == 0 && (!st.painted || now - st.last >= kFrame))) {
            st.forced = false;
            st.deferred = false;
            st.painted = true;
            st.last = now;
            // The boxes' held texts join this repaint: one text layout per box and frame.
            ShowHeldTexts(w);
            return false;
        }
        st.deferred = true;
        anyDeferred_ = true;
        arm();
        return true;
    }

    // Posts the held repaints whose frame is due (all of them when now is set).
    void releaseDue(bool all) {
        if (!anyDeferred_ || (gPaintHold > 0 && !all)) return;
        const auto now = Steady::now();
        anyDeferred_ = false;
        for (Window& st : windows_) {
            if (!st.deferred || !st.widget) continue;
            if (all || now - st.last >= kFrame) {
                st.deferred = false;
                st.forced = true;
                QCoreApplication::postEvent(st.widget, new QEvent(QEvent::UpdateRequest),
                                            Qt::LowEventPriority);
            } else {
                anyDeferred_ = true;
            }
        }
        if (anyDeferred_) arm();
    }
    bool anyDeferred() const { return anyDeferred_; }
    bool deferred(const QWidget* w) const {
        for (const Window& st : windows_)
            if (st.widget == w) return st.deferred || st.forced;
        return false;
    }

private:
    struct Window {
        QPointer<QWidget> widget;
        Steady::time_point last{};
        bool painted = false;
        bool deferred = false;
        bool forced = false;  // a released request, let through whatever the time
    };
    Window& windowOf(QWidget* w) {
        for (Window& st : windows_)
            if (st.widget == w) return st;
        windows_.erase(
            std::remove_if(windows_.begin(), windows_.end(), [](const Window& st) { return !st.widget; }),
            windows_.end());
        windows_.push_back({QPointer<QWidget>(w)});
        return windows_.back();
    }
    // A timer for when no loop yields (the program idles in its event loop).
    void arm() {
        if (gPaintHold > 0 || timer_.isActive()) return;
        timer_.start(int(std::chrono::duration_cast<std::chrono::milliseconds>(kFrame).count()));
    }

    std::vector<Window> windows_;
    bool anyDeferred_ = false;
    QTimer timer_;

public:
    static inline int gPaintHold = 0;
};

struct Filters {
    QPointer<HeldInput> input;
    QPointer<PaintPacer> paints;
};

Filters& filters() {
    static Filters f;
    return f;
}

// Installs the runtime's event filters on the application once it exists.
bool ensureFilters() {
    Filters& f = filters();
    if (f.input) return true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    f.paints = new PaintPacer;
    f.paints->setParent(app);
    app->installEventFilter(f.paints);
    f.input = new HeldInput;
    f.input->setParent(app);
    app->installEventFilter(f.input);  // installed last, so it sees events first
    return true;
}

HeldInput* heldInput() {
    return ensureFilters() ? filters().input.data() : nullptr;
}

// A full pass of the event loop asks the system for its events (a poll of the display
// connection and the wake-up descriptors), which costs more than a microsecond and, on a loaded
// machine, several: a loop that yields thousands of times in a row, or around every transfer,
// needs it only every few milliseconds, which no one can tell from at once. Posted events go out
// on every yield, so their order with the yields and the kit's notifications is the one a full
// pass would give.
constexpr auto kSystemPoll = std::chrono::milliseconds(2);
Steady::time_point gLastPoll{};
// The posting of held input and a yield made while a yield delivers events take the full pass,
// so the event loop's own rules decide what such a nested yield delivers, as they always did.
bool gFullPassNext = false;
int gDelivering = 0;

void yieldOnce(QEventLoop::ProcessEventsFlags flags) {
    ++gYields;
    if (gHook) {
        auto hook = gHook;  // the hook may replace itself
        hook();
    }
    usbkit::WDU_Pump();
    if (!ensureFilters()) return;
    PaintPacer* pacer = filters().paints.data();
    if (pacer && pacer->anyDeferred()) pacer->releaseDue(false);
    const auto now = Steady::now();
    ++gDelivering;
    ++gEventDepth;
    if (gFullPassNext || gDelivering > 1 || now - gLastPoll >= kSystemPoll) {
        gFullPassNext = false;
        gLastPoll = now;
        QCoreApplication::processEvents(flags);
    } else {
        QCoreApplication::sendPostedEvents();
    }
    --gEventDepth;
    --gDelivering;
}
}  // namespace

PaintHold::PaintHold() {
    ++PaintPacer::gPaintHold;
}
PaintHold::~PaintHold() {
    if (--PaintPacer::gPaintHold == 0)
        if (PaintPacer* p = filters().paints.data()) p->releaseDue(false);
}

void FlushPaints() {
    if (PaintPacer* p = filters().paints.data()) p->releaseDue(true);
}

bool PaintDeferred(const QWidget* window) {
    PaintPacer* p = filters().paints.data();
    return p && p->deferred(window);
}

InputHold::InputHold() {
    ++gHoldDepth;
}
InputHold::~InputHold() {
    if (--gHoldDepth == 0)
        if (HeldInput* h = heldInput()) h->release();
}

bool InputHeld() {
    return gHoldDepth > 0;
}

int EventDepth() {
    return gEventDepth;
}

void DoEvents() {
    // The window system's input stays in its queue, in order, for the yield after the hold.
    yieldOnce(gHoldDepth > 0 ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
}

void DoEventsInTransfer() {
    TransferScope scope;
    yieldOnce(QEventLoop::ExcludeUserInputEvents);
}

bool TransferInFlight() {
    return gTransferDepth > 0;
}

TransferScope::TransferScope() {
    ++gTransferDepth;
}
TransferScope::~TransferScope() {
    --gTransferDepth;
}

void SleepResponsive(uint32_t ms, const std::function<bool()>& stopped,
                     const std::vector<QWidget*>& onlyInputTo) {
    platform::Clock& clock = platform::CurrentClock();
    if (ms == 0) return;
    // The same end as Sleep: the ms-th millisecond boundary after the call.
    const uint64_t targetUs = (clock.nowUs() / 1000 + ms) * 1000;
    const uint32_t untilMs = static_cast<uint32_t>(targetUs / 1000);
    std::optional<TransferScope> restricted;
    const std::vector<QWidget*>* outerOnly = gInputOnlyTo;
    if (!onlyInputTo.empty()) {
        restricted.emplace();
        gInputOnlyTo = &onlyInputTo;
    }
    const bool real = dynamic_cast<platform::SteadyClock*>(&clock) != nullptr;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const bool events = ensureFilters() && dispatcher;
    // Made only for a wait long enough to need it: a paced pass's short wait is one sleep.
    std::optional<QTimer> wake;
    // The last few milliseconds are one precise sleep: the wake then ends on its tick as Sleep's
    // would, and a short wait costs one sleep, not a wake-up per event-loop round.
    constexpr uint64_t kFinalUs = 4000;
    for (;;) {
        if (stopped && stopped()) break;
        const uint64_t now = clock.nowUs();
        if (now >= targetUs) break;
        if (!events) {
            clock.sleepMs(untilMs - static_cast<uint32_t>(now / 1000));
            break;
        }
        // A restricted sleep takes the window system's input, so a click on a stop button acts.
        const QEventLoop::ProcessEventsFlags flags =
            restricted || gHoldDepth == 0 ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        if (!real) {
            // A test clock moves only when slept on: a millisecond at a time, with the events
            // that came meanwhile handled after each.
            clock.sleepMs(1);
            ++gEventDepth;
            QCoreApplication::processEvents(flags);
            --gEventDepth;
            continue;
        }
        const uint64_t left = targetUs - now;
        if (left <= kFinalUs + 1000) {
            clock.sleepMs(untilMs - static_cast<uint32_t>(now / 1000));
            break;
        }
        // Until the next event or the start of the last stretch, whichever comes first.
        if (!wake) {
            wake.emplace();
            wake->setSingleShot(true);
            wake->setTimerType(Qt::PreciseTimer);
        }
        wake->start(std::max(1, int((left - kFinalUs) / 1000)));
        ++gEventDepth;
        dispatcher->processEvents(flags | QEventLoop::WaitForMoreEvents);
        --gEventDepth;
    }
    gInputOnlyTo = outerOnly;
    if (!gInputOnlyTo) gPressLetThrough = nullptr;
}

long long YieldCount() {
    return gYields;
}
void SetYieldHook(std::function<void()> hook) {
    gHook = std::move(hook);
}

}  // namespace forms
