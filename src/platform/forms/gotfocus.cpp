#include "platform/forms/gotfocus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <memory>
#include <vector>

namespace forms {

namespace {

bool isInput(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        default:
            return false;
    }
}

// While a got-focus handler runs, input for its control waits here.
class HeldInput : public QObject {
public:
    explicit HeldInput(QWidget* control) : control_(control) { qApp->installEventFilter(this); }
    ~HeldInput() override {
        qApp->removeEventFilter(this);
        // Behind whatever the event loop holds now: the press that gave the focus is delivered
        // first, as it is still on its way to the control.
        for (auto& e : held_)
            if (control_) QCoreApplication::postEvent(control_, e.release());
    }

protected:
    bool eventFilter(QObject* target, QEvent* ev) override {
        if (target != control_ || !isInput(ev->type())) return false;
        held_.emplace_back(ev->clone());
        return true;
    }

private:
    QPointer<QWidget> control_;
    std::vector<std::unique_ptr<QEvent>> held_;
};

class GotFocusFilter : public QObject {
public:
    GotFocusFilter(QWidget* control, std::function<void()> handler)
        : QObject(control), control_(control), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() != QEvent::FocusIn) return false;
        const Qt::FocusReason r = static_cast<QFocusEvent*>(ev)->reason();
        if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason) return false;
        const HeldInput hold(control_);
        handler_();
        return false;
    }

private:
    QWidget* control_;
    std::function<void()> handler_;
};

}  // namespace

void OnGotFocus(QWidget* control, std::function<void()> handler) {
    control->installEventFilter(new GotFocusFilter(control, std::move(handler)));
}

}  // namespace forms
