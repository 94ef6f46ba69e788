#include "platform/forms/doevents.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <memory>
#include <vector>

#include "platform/usbkit/usbkit.h"

namespace forms {

namespace {
long long gYields = 0;
int gTransferDepth = 0;
std::function<void()> gHook;

bool isUserInput(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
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

// Holds back user input that arrives while a transfer is on its way (also input sent
// directly, which the event loop's own exclusion flag does not cover) and delivers it at
// the next ordinary yield.
class InputHold : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        if (gTransferDepth == 0 || !isUserInput(e->type())) return false;
        held_.push_back({QPointer<QObject>(receiver), std::unique_ptr<QEvent>(e->clone())});
        return true;
    }
    void release() {
        auto held = std::move(held_);
        held_.clear();
        for (auto& h : held)
            if (h.receiver) QCoreApplication::postEvent(h.receiver, h.event.release());
    }
    bool holding() const { return !held_.empty(); }

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::vector<Held> held_;
};

InputHold* inputHold() {
    static QPointer<InputHold> hold;
    if (!hold && QCoreApplication::instance()) {
        hold = new InputHold;
        hold->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(hold);
    }
    return hold.data();
}

void yieldOnce(QEventLoop::ProcessEventsFlags flags) {
    ++gYields;
    if (gHook) {
        auto hook = gHook;  // the hook may replace itself
        hook();
    }
    usbkit::WDU_Pump();
    if (!QCoreApplication::instance()) return;
    inputHold();
    QCoreApplication::processEvents(flags);
}
}  // namespace

void DoEvents() {
    yieldOnce(gTransferDepth > 0 ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
}

void DoEventsInTransfer() {
    TransferScope scope;
    yieldOnce(QEventLoop::ExcludeUserInputEvents);
}

bool TransferInFlight() { return gTransferDepth > 0; }

TransferScope::TransferScope() { ++gTransferDepth; }
TransferScope::~TransferScope() {
    if (--gTransferDepth == 0)
        if (InputHold* h = inputHold()) h->release();
}

long long YieldCount() { return gYields; }
void SetYieldHook(std::function<void()> hook) { gHook = std::move(hook); }

}  // namespace forms
