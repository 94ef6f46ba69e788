#include "platform/forms/widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "platform/forms/controls.h"
#include "support/paint_counter.h"
#include "support/window_input.h"

namespace {

using testsupport::PaintCounter;
using testsupport::RunEvents;

TEST(TextBox, ASetFromCodeRaisesChangeAndRepaintsOnlyWhenTheTextChanges) {
    struct Case {
        const char* shown;
        const char* set;
        int changes;
        bool repainted;
    };
    const Case cases[] = {
        {" 1234", " 1234", 0, false}, {" 1234", " 1235", 1, true},
        {" 1234", "1234", 1, true},  // the leading blank is part of the text
        {"", "", 0, false},           {"NA", "", 1, true},
    };
    for (const Case& c : cases) {
        forms::TextBox* box = forms::MakeEdit(QStringLiteral("txtReading"), QString::fromLatin1(c.shown), 70);
        box->show();
        // The user has put the cursor into the box: a set that changes nothing leaves it there.
        box->setCursorPosition(1);
        RunEvents();
        int changes = 0;
        QObject::connect(box, &QLineEdit::textChanged, [&] { ++changes; });
        PaintCounter paints;
        box->installEventFilter(&paints);

        box->setText(QString::fromLatin1(c.set));
        RunEvents();

        EXPECT_EQ(changes, c.changes) << c.shown << " -> " << c.set;
        EXPECT_EQ(paints.paints > 0, c.repainted) << c.shown << " -> " << c.set;
        EXPECT_EQ(box->text(), QString::fromLatin1(c.set));
        if (!c.repainted) {
            EXPECT_EQ(box->cursorPosition(), std::min<int>(1, box->text().size()));
        }
        delete box;
    }
}

// One line, whatever way the text arrives: pasted through the clipboard, typed as a key whose
// text holds a line end, committed by an input method, or set from code. Each is delivered
// through the window, to the box that has the focus.
class SingleLineBox : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        box = forms::MakeEdit(QStringLiteral("txtInterval"), QString(), 120);
        layout->addWidget(box);
        forms::OnKeyPress(box, [this](int& key) { keys.push_back(key); });
        QObject::connect(box, &QLineEdit::textChanged, [this](const QString& t) { shown.push_back(t); });
        window->show();
        window->activateWindow();
        testsupport::Settle();
        testsupport::WindowClick(box);
        testsupport::Settle();
    }
    // What the box ever showed held no control character.
    void expectNeverBroken() const {
        for (const QString& t : shown)
            for (QChar c : t) EXPECT_NE(c.category(), QChar::Other_Control) << t.toStdString();
    }
    std::unique_ptr<QWidget> window;
    forms::TextBox* box = nullptr;
    std::vector<int> keys;
    QStringList shown;
};

TEST_F(SingleLineBox, APasteKeepsNoLineEndsOrOtherControlCharacters) {
    struct Case {
        const char* before;
        int cursor;
        const char* clip;
        const char* after;
        int cursorAfter;
    };
    const Case cases[] = {
        {"", 0, "10\r\n", "10", 2},  // a spreadsheet cell
        {"", 0, "7\r\nEND\r\n 0, 99999, 1", "7END 0, 99999, 1", 16},
        {"12", 1, "\t3\x0b\x1b", "132", 2},  // into the middle: the cursor stands after the paste
        {"5", 1,
         "\xe2\x80\xa8"
         "6",
         "56", 2},  // a line separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        ASSERT_EQ(QApplication::focusWidget(), box);
        box->setText(QString::fromUtf8(c.before));
        box->setCursorPosition(c.cursor);
        shown.clear();
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clip));
        testsupport::WindowKey(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text(), QString::fromUtf8(c.after));
        EXPECT_EQ(box->cursorPosition(), c.cursorAfter);
        expectNeverBroken();
    }
}

TEST_F(SingleLineBox, TypedAndCommittedTextKeepsNoLineEndsAndEnterStillReachesTheHandler) {
    // A key whose text carries a line end (as a remote keyboard or a key mapper sends it).
    QTest::sendKeyEvent(QTest::Press, testsupport::TopWindow(box), Qt::Key_unknown, QStringLiteral("8\n"),
                        Qt::NoModifier);
    EXPECT_EQ(box->text(), "8");
    // An input method's commit.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("1\r\n2"));
    QCoreApplication::sendEvent(box, &commit);
    EXPECT_EQ(box->text(), "812");
    // Set from code.
    box->setText(QStringLiteral("25\r\n"));
    EXPECT_EQ(box->text(), "25");
    expectNeverBroken();

    keys.clear();
    testsupport::WindowKey(box, Qt::Key_Return);
    EXPECT_EQ(keys, std::vector<int>{13});
    EXPECT_EQ(box->text(), "25");
}

TEST(SingleLine, DropsControlCharactersAndLineSeparatorsOnly) {
    EXPECT_EQ(forms::SingleLine(QStringLiteral("7\r\nEND\r\n 0,\t99999, 1")), "7END 0,99999, 1");
    EXPECT_EQ(forms::SingleLine(QString::fromUtf8("a\xe2\x80\xa9\x7f\xc2\x85 b\xc3\xa9")),
              QString::fromUtf8("a b\xc3\xa9"));
    EXPECT_EQ(forms::SingleLine(QStringLiteral("Reg0:&h00 :Reg1 &h40")), "Reg0:&h00 :Reg1 &h40");
}

}  // namespace
