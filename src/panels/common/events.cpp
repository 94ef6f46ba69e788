/*
 * Runs handlers on mouse and focus events; the mouse ones hang a filter object on the control that
 * watches its events without consuming them.
 */
#include "panels/common/events.h"

#include <QEvent>
#include <QFocusEvent>

#include "platform/forms/gotfocus.h"

namespace panels {

namespace {

class EventFilter : public QObject {
public:
    // The control is the parent and so deletes the filter with itself. Another registration adds a
    // filter beside the earlier one.
    EventFilter(QObject* parent, std::function<bool(QEvent*)> test, std::function<void()> handler)
        : QObject(parent), test_(std::move(test)), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject*, QEvent* ev) override {
        if (test_(ev)) handler_();
        return false;
    }

private:
    std::function<bool(QEvent*)> test_;
    std::function<void()> handler_;
};

}  // namespace

void OnClick(QWidget* control, std::function<void()> handler) {
    // No button is tested, so any mouse button counts, and a double-click brings two releases.
    control->installEventFilter(new EventFilter(
        control, [](QEvent* e) { return e->type() == QEvent::MouseButtonRelease; }, std::move(handler)));
}

void OnDoubleClick(QWidget* control, std::function<void()> handler) {
    control->installEventFilter(new EventFilter(
        control, [](QEvent* e) { return e->type() == QEvent::MouseButtonDblClick; }, std::move(handler)));
}

void OnGotFocus(QWidget* control, std::function<void()> handler) {
    forms::OnGotFocus(control, std::move(handler));
}

}  // namespace panels
