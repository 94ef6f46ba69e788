/*
 * Checks the platform's form controls and input hooks on widgets that stay hidden. Each test
 * builds its controls under the fixture's window, connects a recorder to a signal or hook, then
 * drives the control by value, by click or by a hand-made event, and compares what was recorded.
 * Recorders are connected after the starting state is set, so the setup does not count. Events go
 * out through sendEvent, which delivers them before it returns, so no event loop has to run.
 */
#include "platform/forms/controls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <memory>

using namespace forms;

namespace {

// A window that is never shown: hidden windows must work fully.
struct Hidden : ::testing::Test {
    // Owns the controls created with new under it. Controls a test keeps on its stack are
    // destroyed before this member, so they leave the parent first and are not deleted twice.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
};

using CheckBoxTest = Hidden;

// Click follows a change of value, not the call: 0 to 1 gives one click, 1 to 1 gives none.
// setValue still returns true when nothing changes.
TEST_F(CheckBoxTest, ValueFromCodeRunsClickExactlyWhenItChanges) {
    struct C {
        int start;
        int set;
        int clicks;
    };
    const C cases[] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        CheckBox box(QStringLiteral("Append"), window.get());
        // Set before the connection, so reaching a start of 1 adds no click to the count.
        box.setValue(c.start);
        int clicks = 0;
        QObject::connect(&box, &CheckBox::Click, [&] { ++clicks; });
        EXPECT_TRUE(box.setValue(c.set));
        EXPECT_EQ(clicks, c.clicks) << c.start << " -> " << c.set;
        EXPECT_EQ(box.Value(), c.set);
    }
}

TEST_F(CheckBoxTest, DisabledBoxStillRunsItsHandlerFromCodeAndUserClickRunsItOnce) {
    CheckBox box(QStringLiteral("LED"), window.get());
    int clicks = 0;
    QObject::connect(&box, &CheckBox::Click, [&] { ++clicks; });
    box.click();  // as the user does
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(box.Value(), 1);

    // Disabling stops the user, not the code: going from 1 to 0 still raises the count to 2.
    box.setEnabled(false);
    box.setValue(0);
    EXPECT_EQ(clicks, 2);

    // An out-of-range value is refused with false and leaves both value and click count as they
    // were.
    EXPECT_FALSE(box.setValue(2));
    EXPECT_EQ(box.Value(), 0);
    EXPECT_EQ(clicks, 2);
}

TEST_F(CheckBoxTest, ArrayPassesTheIndex) {
    CheckArray leds;
    leds.add(0, new CheckBox(QStringLiteral("0"), window.get()));
    leds.add(7, new CheckBox(QStringLiteral("7"), window.get()));
    std::vector<int> seen;
    QObject::connect(&leds, &CheckArray::Click, [&](int i) { seen.push_back(i); });
    EXPECT_TRUE(leds.setValue(7, 1));
    // Succeeds without a change, so 7 appears once in seen.
    EXPECT_TRUE(leds.setValue(7, 1));
    EXPECT_FALSE(leds.setValue(3, 1));  // no such element
    EXPECT_TRUE(leds.setValue(0, 1));
    EXPECT_EQ(seen, (std::vector<int>{7, 0}));
    EXPECT_EQ(leds.Value(7), 1);
    EXPECT_EQ(leds.Indexes(), (std::vector<int>{0, 7}));
}

// An option array with elements 0 and 3 only, in one frame.
struct OptionArrayTest : Hidden {
    // The base class's window is constructed before this member, so it can serve as the parent
    // here.
    QWidget* frame = new QWidget(window.get());
    OptionArray opt;
    std::vector<int> clicks;

    void SetUp() override {
        opt.add(0, new OptionButton(QStringLiteral("Zero"), frame));
        opt.add(3, new OptionButton(QStringLiteral("Three"), frame));
        // Selected before the connection, so each test starts with option 0 on and an empty clicks
        // list.
        opt.setValue(0, true);
        QObject::connect(&opt, &OptionArray::Click, [this](int i) { clicks.push_back(i); });
    }
};

// Option 0 loses its selection without a Click of its own, so the list holds just 3.
TEST_F(OptionArrayTest, SelectingFromCodeRunsTheNewOptionsClickOnly) {
    EXPECT_TRUE(opt.setValue(3, true));
    EXPECT_EQ(clicks, (std::vector<int>{3}));
    EXPECT_FALSE(opt.Value(0));
    EXPECT_EQ(opt.Selected(), 3);

    opt.setValue(3, true);  // already selected: nothing
    EXPECT_EQ(clicks, (std::vector<int>{3}));

    EXPECT_FALSE(opt.setValue(1, true));  // missing element
    EXPECT_FALSE(opt.Exists(2));
    EXPECT_EQ(opt[2], nullptr);
    EXPECT_EQ(clicks, (std::vector<int>{3}));
}

TEST_F(OptionArrayTest, ClearingFromCodeLeavesNoneSelectedAndRunsNothing) {
    opt.setValue(0, false);
    EXPECT_EQ(opt.Selected(), -1);
    EXPECT_TRUE(clicks.empty());
    opt.setValue(0, true);  // and it can be selected again
    EXPECT_EQ(clicks, (std::vector<int>{0}));
}

TEST_F(OptionArrayTest, UserClickAndTheDesignsExplicitCallRunTheHandlerTwice) {
    opt[3]->click();
    EXPECT_EQ(clicks, (std::vector<int>{3}));
    opt[3]->click();  // already selected
    EXPECT_EQ(clicks, (std::vector<int>{3}));

    // Select and then call the handler, as the design does in places.
    clicks.clear();
    auto handler = [this](int i) { clicks.push_back(i); };
    // Option 3 is selected at this point, so this is a real change and records the first 0; the
    // direct call below adds the second.
    opt.setValue(0, true);
    handler(0);
    EXPECT_EQ(clicks, (std::vector<int>{0, 0}));
}

// The two arrays have different parent widgets, so moving opt from 0 to 3 leaves b on 1.
TEST_F(OptionArrayTest, OptionsInAnotherFrameAreIndependent) {
    QWidget* other = new QWidget(window.get());
    OptionArray b;
    b.add(0, new OptionButton(QStringLiteral("B0"), other));
    b.add(1, new OptionButton(QStringLiteral("B1"), other));
    b.setValue(1, true);
    opt.setValue(3, true);
    EXPECT_TRUE(b.Value(1));
    EXPECT_TRUE(opt.Value(3));
}

void sendKey(QWidget* w, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
}

using KeyPressTest = Hidden;

TEST_F(KeyPressTest, HandlerSeesClassicCodesAndMaySwallowOrReplaceTheKey) {
    QLineEdit* box = new QLineEdit(window.get());
    std::vector<int> seen;
    OnKeyPress(box, [&](int& k) {
        seen.push_back(k);
        if (k == '5') k = 0;    // swallowed
        if (k == 'a') k = 'A';  // typed as another character
    });
    sendKey(box, Qt::Key_B, QStringLiteral("b"));
    sendKey(box, Qt::Key_5, QStringLiteral("5"));
    sendKey(box, Qt::Key_A, QStringLiteral("a"));
    sendKey(box, Qt::Key_Left, QString());  // no character: not seen, still acts
    sendKey(box, Qt::Key_Return, QStringLiteral("\r"));
    // Return and keypad Enter both arrive as 13, and Enter and Backspace are reported although
    // their events carry no text.
    sendKey(box, Qt::Key_Enter, QString());
    sendKey(box, Qt::Key_Backspace, QString());
    EXPECT_EQ(seen, (std::vector<int>{'b', '5', 'a', 13, 13, 8}));
    // "bA" typed, the cursor moved back between them, and the backspace took the "b".
    EXPECT_EQ(box->text(), "A");
}

using LostFocusTest = Hidden;

TEST_F(LostFocusTest, OnlyFocusMovingToAnotherControlCounts) {
    QLineEdit* box = new QLineEdit(window.get());
    int lost = 0;
    OnLostFocus(box, [&] { ++lost; });
    struct C {
        Qt::FocusReason reason;
        int counted;
    };
    const C cases[] = {{Qt::TabFocusReason, 1},   {Qt::MouseFocusReason, 1},
                       {Qt::OtherFocusReason, 1}, {Qt::ActiveWindowFocusReason, 0},
                       {Qt::PopupFocusReason, 0}, {Qt::BacktabFocusReason, 1}};
    for (const auto& c : cases) {
        lost = 0;
        // A hidden box gets no real focus changes, so the event is built by hand with the reason
        // under test.
        QFocusEvent out(QEvent::FocusOut, c.reason);
        QCoreApplication::sendEvent(box, &out);
        EXPECT_EQ(lost, c.counted) << int(c.reason);
    }
}

TEST_F(Hidden, ListBoxActsOnMouseReleaseOnly) {
    QListWidget* list = new QListWidget(window.get());
    list->addItems({QStringLiteral("TSR63101/2"), QStringLiteral("TSR63103/4")});
    std::vector<Qt::MouseButton> ups;
    OnMouseUp(list, [&](Qt::MouseButton b, QPoint) { ups.push_back(b); });
    list->setCurrentRow(1);  // code selection: nothing
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // A list view takes its mouse input through its viewport, so the events are sent there and not
    // to the list itself.
    QCoreApplication::sendEvent(list->viewport(), &press);
    EXPECT_TRUE(ups.empty());
    // The buttons argument is the state after the event, hence NoButton once the left one is up.
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &release);
    EXPECT_EQ(ups, (std::vector<Qt::MouseButton>{Qt::LeftButton}));
}

}  // namespace
