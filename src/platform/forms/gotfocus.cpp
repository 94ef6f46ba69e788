#include "platform/forms/gotfocus.h"

#include <QEvent>
#include <QFocusEvent>

#include "platform/forms/controls.h"
#include "platform/forms/doevents.h"

namespace forms {

namespace {

// Focus arriving (FocusIn) or leaving (FocusOut) for any reason but a window activation or a
// popup. The handler may yield: a press that moved the focus reaches its control only after
// it, so the input hold keeps back what arrives meanwhile (the release of that press among it).
class FocusChangeFilter : public QObject {
public:
    FocusChangeFilter(QWidget* control, QEvent::Type type, std::function<void()> handler)
        : QObject(control), type_(type), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() != type_) return false;
        const Qt::FocusReason r = static_cast<QFocusEvent*>(ev)->reason();
        if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason) return false;
        const InputHold hold;
        handler_();
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> handler_;
};

}  // namespace

void OnGotFocus(QWidget* control, std::function<void()> handler) {
    control->installEventFilter(new FocusChangeFilter(control, QEvent::FocusIn, std::move(handler)));
}

void OnLostFocus(QWidget* control, std::function<void()> handler) {
    control->installEventFilter(new FocusChangeFilter(control, QEvent::FocusOut, std::move(handler)));
}

}  // namespace forms
