#include "platform/forms/gotfocus.h"

#include <QEvent>
#include <QFocusEvent>

#include "platform/forms/doevents.h"

namespace forms {

namespace {

class GotFocusFilter : public QObject {
public:
    GotFocusFilter(QWidget* control, std::function<void()> handler)
        : QObject(control), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() != QEvent::FocusIn) return false;
        const Qt::FocusReason r = static_cast<QFocusEvent*>(ev)->reason();
        if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason) return false;
        const InputHold hold;
        handler_();
        return false;
    }

private:
    std::function<void()> handler_;
};

}  // namespace

void OnGotFocus(QWidget* control, std::function<void()> handler) {
    control->installEventFilter(new GotFocusFilter(control, std::move(handler)));
}

}  // namespace forms
