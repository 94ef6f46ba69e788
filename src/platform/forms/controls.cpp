/*
 * Gives Qt check boxes, radio buttons and raw key and mouse events the event rules of the classic
 * runtime. A change of a button's checked state arrives as Qt's toggled signal, becomes the
 * control's Click, and is sent on by the array that holds it as Click(index). Keys and mouse
 * releases take another path: a filter object installed on the widget sees the event before the
 * widget does and calls the handler. Only the key filter can hold an event back or put another in
 * its place.
 */
#include "platform/forms/controls.h"

#include <QAbstractScrollArea>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/forms/doevents.h"

namespace forms {

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    // toggled, not clicked: a value set from code runs the handler as a click does.
    connect(this, &QCheckBox::toggled, this, [this](bool) { emit Click(); });
}

bool CheckBox::setValue(int v) {
    if (v != 0 && v != 1) return false;
    setChecked(v == 1);
    return true;
}

OptionButton::OptionButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {
    // Selecting one button also toggles its sibling off, so reacting to on alone gives one Click
    // per selection.
    connect(this, &QRadioButton::toggled, this, [this](bool on) {
        if (on) emit Click();
    });
}

void OptionButton::setValue(bool on) {
    // Only clearing a button that is now checked needs the detour below.
    if (on || !isChecked()) {
        setChecked(on);
        return;
    }
    // Qt keeps one button of an exclusive set checked; the classic runtime lets code clear it.
    QButtonGroup* g = group();
    // Exclusivity can come from a button group or from autoExclusive among siblings, and either
    // one makes Qt refuse the uncheck. Both are switched off for that one call and then put back
    // as they were.
    const bool groupExclusive = g && g->exclusive();
    const bool autoEx = autoExclusive();
    if (groupExclusive) g->setExclusive(false);
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(autoEx);
    if (groupExclusive) g->setExclusive(true);
}

OptionButton* OptionArray::add(int index, OptionButton* button) {
    items_.add(index, button);
    connect(button, &OptionButton::Click, this, [this, index] { emit Click(index); });
    return button;
}

bool OptionArray::Value(int index) const {
    OptionButton* b = items_[index];
    return b && b->Value();
}

bool OptionArray::setValue(int index, bool on) {
    OptionButton* b = items_[index];
    if (!b) return false;
    b->setValue(on);
    return true;
}

int OptionArray::Selected() const {
    // Indexes() leaves out elements whose control has been destroyed, so items_[i] is not null
    // here.
    for (int i : items_.Indexes())
        if (items_[i]->Value()) return i;
    return -1;
}

CheckBox* CheckArray::add(int index, CheckBox* box) {
    items_.add(index, box);
    connect(box, &CheckBox::Click, this, [this, index] { emit Click(index); });
    return box;
}

int CheckArray::Value(int index) const {
    CheckBox* b = items_[index];
    return b ? b->Value() : 0;
}

bool CheckArray::setValue(int index, int v) {
    CheckBox* b = items_[index];
    return b && b->setValue(v);
}

namespace {

int keyAsciiOf(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 0;  // moves the focus; no character
        default:
            break;
    }
    const QString t = e->text();
    if (t.isEmpty()) return 0;
    return t.at(0).unicode();
}

class KeyPressFilter : public QObject {
public:
    KeyPressFilter(QObject* parent, std::function<void(int&)> h) : QObject(parent), handler_(std::move(h)) {}

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::KeyPress || replaying_) return false;
        auto* ke = static_cast<QKeyEvent*>(ev);
        const int code = keyAsciiOf(ke);
        if (code == 0) return false;
        int k = code;
        handler_(k);
        // For a typed "a" the handler gets 97: left at 97 the event goes on, 65 sends an "A"
        // instead, 0 drops the key.
        if (k == code) return false;
        if (k != 0) {
            // Typed as the character the handler chose instead.
            QKeyEvent other(QEvent::KeyPress, k == 13 ? Qt::Key_Return : Qt::Key_unknown, ke->modifiers(),
                            QString(QChar(k)));
            // sendEvent delivers at once and passes through this filter again; the flag lets the
            // replacement reach the control without a second handler call.
            replaying_ = true;
            QCoreApplication::sendEvent(obj, &other);
            replaying_ = false;
        }
        return true;
    }

private:
    std::function<void(int&)> handler_;
    bool replaying_ = false;
};

class MouseUpFilter : public QObject {
public:
    MouseUpFilter(QObject* parent, std::function<void(Qt::MouseButton, QPoint)> h)
        : QObject(parent), handler_(std::move(h)) {}

protected:
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() != QEvent::MouseButtonRelease) return false;
        auto* me = static_cast<QMouseEvent*>(ev);
        handler_(me->button(), me->position().toPoint());
        return false;
    }

private:
    std::function<void(Qt::MouseButton, QPoint)> handler_;
};

}  // namespace

void OnKeyPress(QWidget* control, std::function<void(int& keyAscii)> handler) {
    // The filter is a child of the control and is deleted with it.
    control->installEventFilter(new KeyPressFilter(control, std::move(handler)));
}

void OnMouseUp(QWidget* control, std::function<void(Qt::MouseButton, QPoint)> handler) {
    QWidget* target = control;
    // Scroll areas receive mouse events on their viewport, so pos is in viewport coordinates
    // there.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) target = area->viewport();
    target->installEventFilter(new MouseUpFilter(control, std::move(handler)));
}

}  // namespace forms
