// Controls with the classic runtime's event rules.
//
// Values set from code fire handlers: a check box's Click runs whenever its value changes,
// from the user or from code; an option button's Click runs when it becomes selected, from the
// user or from code; setting the state it already has runs nothing. A caller that selects an
// option and then also calls the handler itself gets the handler twice, as the design has it.
//
// Control arrays hold typed pointers by element index; elements may be missing (an array with
// elements 0 and 3 only), and one handler takes the index.
#pragma once

#include <QCheckBox>
#include <QPointer>
#include <QRadioButton>
#include <functional>
#include <map>
#include <vector>

namespace forms {

class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString& caption = {}, QWidget* parent = nullptr);
    // 0 unchecked, 1 checked.
    int Value() const { return isChecked() ? 1 : 0; }
    // Runs Click when the value changes; values other than 0 and 1 are refused (false).
    bool setValue(int v);

signals:
    void Click();
};

class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    explicit OptionButton(const QString& caption = {}, QWidget* parent = nullptr);
    bool Value() const { return isChecked(); }
    // True selects it (its siblings in the same container are deselected) and runs Click when
    // it was not selected; false deselects it without running anything, leaving none of its
    // group selected.
    void setValue(bool on);

signals:
    void Click();
};

// A control array: element index -> typed pointer.
template <class T>
class ControlArray {
public:
    T* add(int index, T* control) {
        items_[index] = control;
        return control;
    }
    // The element, or nullptr where the array has none.
    T* operator[](int index) const {
        auto it = items_.find(index);
        return it == items_.end() ? nullptr : it->second.data();
    }
    bool Exists(int index) const { return (*this)[index] != nullptr; }
    std::vector<int> Indexes() const {
        std::vector<int> out;
        for (const auto& [i, p] : items_)
            if (p) out.push_back(i);
        return out;
    }
    int LBound() const { return items_.empty() ? 0 : items_.begin()->first; }
    int UBound() const { return items_.empty() ? -1 : items_.rbegin()->first; }

private:
    std::map<int, QPointer<T>> items_;
};

// Option buttons by index with one Click(index) handler.
class OptionArray : public QObject {
    Q_OBJECT
public:
    explicit OptionArray(QObject* parent = nullptr) : QObject(parent) {}
    OptionButton* add(int index, OptionButton* button);
    OptionButton* operator[](int index) const { return items_[index]; }
    bool Exists(int index) const { return items_.Exists(index); }
    std::vector<int> Indexes() const { return items_.Indexes(); }
    bool Value(int index) const;
    // As OptionButton::setValue on element index; false when the element does not exist.
    bool setValue(int index, bool on);
    // The lowest selected index, or -1.
    int Selected() const;

signals:
    void Click(int index);

private:
    ControlArray<OptionButton> items_;
};

// Check boxes by index with one Click(index) handler.
class CheckArray : public QObject {
    Q_OBJECT
public:
    explicit CheckArray(QObject* parent = nullptr) : QObject(parent) {}
    CheckBox* add(int index, CheckBox* box);
    CheckBox* operator[](int index) const { return items_[index]; }
    bool Exists(int index) const { return items_.Exists(index); }
    std::vector<int> Indexes() const { return items_.Indexes(); }
    int Value(int index) const;
    // As CheckBox::setValue on element index; false when the element does not exist.
    bool setValue(int index, int v);

signals:
    void Click(int index);

private:
    ControlArray<CheckBox> items_;
};

// Key press with the classic character code: Enter 13, Backspace 8, Escape 27, printable keys
// their character code; keys without a character (arrows, function keys, Tab) do not call it.
// The handler may set the code to 0 to swallow the key or to another code to type that
// character instead; left alone, the key passes through unchanged. Works on line edits, text
// edits and any other widget that takes key presses.
void OnKeyPress(QWidget* control, std::function<void(int& keyAscii)> handler);

// Lost focus as the design means it: focus moving to another control. Focus lost because the
// window was deactivated (another application, another window) or because a popup opened is
// ignored. The user's input waits while the handler runs (InputHold), as for got focus.
void OnLostFocus(QWidget* control, std::function<void()> handler);

// Mouse-button release on the control (on its viewport for list and text views): for list
// boxes that act on the release and on nothing else.
void OnMouseUp(QWidget* control, std::function<void(Qt::MouseButton button, QPoint pos)> handler);

}  // namespace forms
