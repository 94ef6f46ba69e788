/*
 * Checks the dialog functions in two ways: through ScriptedDialogs, which answers from queued
 * replies and records the questions, and through QtDialogs, whose real boxes block until something
 * closes them. For the real ones whenModal must be called first: it starts a timer that fires
 * inside the box's own event loop and acts on the box there. The free functions MsgBox, InputBox,
 * ShowSave and ShowOpen go to the object installed with SetDialogs.
 */
#include "platform/forms/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "platform/forms/doevents.h"

using namespace forms;

namespace {

struct ScriptedDialogsTest : ::testing::Test {
    ScriptedDialogs script;
    void SetUp() override { SetDialogs(&script); }
    // The script dies with the fixture, so the installed pointer is withdrawn first.
    void TearDown() override { SetDialogs(nullptr); }
};

TEST_F(ScriptedDialogsTest, AnswersFromTheScriptAndRecordsWhatWasAsked) {
    script.answerMsgBox(vbCancel);
    script.answerInput(QStringLiteral("25"));
    // An empty optional is a real answer, Cancel, so it does not count as unanswered below.
    script.answerInput(std::nullopt);
    script.answerSave(QStringLiteral("/tmp/Data.txt"));

    EXPECT_EQ(
        MsgBox(QStringLiteral("Script Pause Line :3 Click OK to Continue, Cancel to Abort"), vbOKCancel),
        vbCancel);
    EXPECT_EQ(InputBox(QStringLiteral("Interval"), QStringLiteral("Graph Timing"), QStringLiteral("8")),
              std::optional<QString>(QStringLiteral("25")));
    EXPECT_EQ(InputBox(QStringLiteral("Again")), std::nullopt);
    FileDialogRequest req;
    req.title = QStringLiteral("Select File For Recording");
    req.filter = QStringLiteral("All Files (*.*)|*.*|TSR6310x Data Files(*.txt)|*.txt");
    req.defaultExt = QStringLiteral("*.txt");
    EXPECT_EQ(ShowSave(req), std::optional<QString>(QStringLiteral("/tmp/Data.txt")));

    // Ends the test on a wrong size, as the indexing below relies on four entries.
    ASSERT_EQ(script.asked().size(), 4u);
    EXPECT_EQ(script.asked()[0].kind, ScriptedDialogs::Kind::MsgBox);
    EXPECT_EQ(script.asked()[0].buttons, vbOKCancel);
    EXPECT_EQ(script.asked()[0].title, QString());
    EXPECT_EQ(script.asked()[1].title, "Graph Timing");
    EXPECT_EQ(script.asked()[1].defaultText, "8");
    EXPECT_EQ(script.asked()[3].kind, ScriptedDialogs::Kind::Save);
    EXPECT_EQ(script.asked()[3].title, "Select File For Recording");
    EXPECT_EQ(script.asked()[3].request.defaultExt, "*.txt");
    // Three prompts for four questions: the file dialog has a title but adds no prompt.
    EXPECT_EQ(script.prompts(),
              (std::vector<QString>{"Script Pause Line :3 Click OK to Continue, Cancel to Abort", "Interval",
                                    "Again"}));
    EXPECT_EQ(script.unanswered(), 0);
}

TEST_F(ScriptedDialogsTest, WithoutAnAnswerLeftTheFirstButtonOrCancelAndTheQuestionIsCounted) {
    struct C {
        int buttons;
        int result;
    };
    // The fallback is the first button of the set, not the cancelling one: vbOKCancel gives vbOK.
    // Icon flags such as vbCritical leave it unchanged.
    const C cases[] = {{vbOKOnly, vbOK},       {vbOKCancel | vbQuestion, vbOK}, {vbAbortRetryIgnore, vbAbort},
                       {vbYesNoCancel, vbYes}, {vbYesNo | vbCritical, vbYes},   {vbRetryCancel, vbRetry}};
    for (const auto& c : cases) EXPECT_EQ(MsgBox(QStringLiteral("?"), c.buttons), c.result) << c.buttons;
    EXPECT_EQ(InputBox(QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(ShowOpen(QStringLiteral("t"), QStringLiteral("All Files (*.*)|*.*")), std::nullopt);
    // Six message boxes, one input box and one file dialog.
    EXPECT_EQ(script.unanswered(), 8);
}

TEST_F(ScriptedDialogsTest, WhileOpenRunsBeforeTheAnswerAsHandlersDoUnderAModalBox) {
    std::vector<int> order;
    script.setWhileOpen([&](const ScriptedDialogs::Asked& a) {
        order.push_back(1);
        EXPECT_EQ(a.prompt, "Save More Measurements");
    });
    MsgBox(QStringLiteral("Save More Measurements"));
    order.push_back(2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(QtDialogsFilters, ClassicFiltersBecomeQtNameFilters) {
    // The classic form alternates description and pattern, divided by bars. A description that
    // already shows its pattern is kept; otherwise the pattern is added in brackets with its
    // semicolons turned into blanks, as the Scripts case shows.
    EXPECT_EQ(QtDialogs::QtFilters(QStringLiteral("All Files (*.*)|*.*|TSR63103 Setup Files(*.tsr)|*.tsr")),
              (QStringList{"All Files (*.*)", "TSR63103 Setup Files(*.tsr)"}));
    EXPECT_EQ(QtDialogs::QtFilters(QStringLiteral("Scripts|*.txt;*.scr")),
              (QStringList{"Scripts (*.txt *.scr)"}));
    EXPECT_EQ(QtDialogs::QtFilters(QStringLiteral("A (*.a);;B (*.b)")), (QStringList{"A (*.a)", "B (*.b)"}));
    EXPECT_TRUE(QtDialogs::QtFilters(QString()).isEmpty());
}

// The real boxes, answered by a timer that acts on the modal box as a user would.
void whenModal(std::function<void(QWidget*)> act) {
    // Owned by the application because it must outlive this function, which returns before the box
    // opens.
    auto* poll = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, tries] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // The timer's own signal is running this lambda, so an immediate delete would destroy
            // the lambda while in use.
            poll->deleteLater();
            // act may close and destroy the box; the QPointer then turns null instead of dangling.
            QPointer<QWidget> box(w);
            act(w);
            // A failed expectation inside act must not leave the box blocking the test.
            if (box && box->isVisible())
                if (auto* d = qobject_cast<QDialog*>(box.data())) d->reject();
        } else if (++*tries > 2000) {
            poll->deleteLater();  // no box came up; the test's expectations report it
        }
    });
    poll->start(1);
}

TEST(QtDialogsReal, MessageBoxButtonsMapToTheClassicResults) {
    struct C {
        int buttons;
        QMessageBox::StandardButton press;  // NoButton: the Escape key
        int result;
    };
    // The icon flags do not affect the result. A box with only OK has no cancel result, so
    // dismissing it counts as vbOK.
    const C cases[] = {
        {vbYesNo, QMessageBox::No, vbNo},
        {vbYesNo | vbQuestion, QMessageBox::Yes, vbYes},
        {vbOKCancel, QMessageBox::NoButton, vbCancel},
        {vbOKOnly | vbInformation, QMessageBox::NoButton, vbOK},
        {vbRetryCancel, QMessageBox::Retry, vbRetry},
        {vbAbortRetryIgnore | vbExclamation, QMessageBox::Ignore, vbIgnore},
        {vbYesNoCancel, QMessageBox::Cancel, vbCancel},
    };
    QtDialogs real;
    for (const auto& c : cases) {
        QString seenTitle, seenText;
        // Set up before the call because MsgBox returns only once the box is closed. A failed
        // ASSERT leaves just this lambda; whenModal then rejects the box and the test goes on.
        whenModal([&, press = c.press](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            seenTitle = box->windowTitle();
            seenText = box->text();
            if (press == QMessageBox::NoButton) {
                box->reject();  // what Escape does
            } else {
                ASSERT_NE(box->button(press), nullptr);
                box->button(press)->click();
            }
        });
        EXPECT_EQ(
            real.MsgBox(QStringLiteral("Save More Measurements"), c.buttons, QStringLiteral("LuxBench")),
            c.result)
            << c.buttons;
        // Copied while the box was open; both strings stay empty if none came up, and so fail
        // here.
        EXPECT_EQ(seenTitle, "LuxBench");
        EXPECT_EQ(seenText, "Save More Measurements");
    }
}

TEST(QtDialogsReal, DefaultButtonFlagChoosesWhatEnterPresses) {
    QtDialogs real;
    whenModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->defaultButton(), nullptr);
        // Stands in for the Enter key. vbDefaultButton2 makes the second button of Yes and No the
        // default, hence vbNo.
        box->defaultButton()->click();
    });
    EXPECT_EQ(real.MsgBox(QStringLiteral("Continue?"), vbYesNo | vbDefaultButton2), vbNo);
}

TEST(QtDialogsReal, InputBoxGivesTheTextOrCancel) {
    QtDialogs real;
    whenModal([](QWidget* w) {
        auto* d = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->textValue(), "8");
        d->setTextValue(QStringLiteral("25"));
        d->accept();
    });
    EXPECT_EQ(real.InputBox(QStringLiteral("Interval"), QStringLiteral("t"), QStringLiteral("8")),
              std::optional<QString>(QStringLiteral("25")));
    // Cancel must differ from an empty text, so it gives nullopt, not an empty string.
    whenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(real.InputBox(QStringLiteral("Interval")), std::nullopt);
}

}  // namespace
