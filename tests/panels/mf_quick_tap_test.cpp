// The operation options of the multi-function windows tapped quickly: a press and its release
// arriving together (a touchpad tap) must do what a slow click does, once, and leave the option
// drawn up, although the option's got-focus handler yields while the focus moves to it.
#include <QApplication>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "mf_window_param.h"
#include "platform/forms/form.h"

namespace {

using paneltest::MfWindowFixture;

class MfQuickTap : public MfWindowFixture {
protected:
    // The press or release as the window system delivers it (spontaneous, so the press moves
    // the focus), queued behind what is already waiting: two of them arrive together.
    static void queue(QWidget* w, QEvent::Type t) {
        QTimer::singleShot(0, w, [w, t] {
            const QPoint p(8, w->height() / 2);  // on the indicator: the part a click hits
            if (t == QEvent::MouseButtonPress)
                QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, p);
            else
                QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p);
        });
    }
    static void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }
    // What reached the chip when each option is clicked in a window just opened, the focus
    // starting elsewhere.
    std::vector<std::vector<std::string>> clickEach(bool quick) {
        std::vector<std::vector<std::string>> out;
        std::vector<int> indexes;
        for (int i : openKind().OptMeasure.Indexes()) indexes.push_back(i);
        for (int i : indexes) {
            SCOPED_TRACE(i);
            forms::ResetRuntime();
            panels::ResetSharedState();
            panels::mf::MultiFunctionWindow& w = openKind();
            w.activateWindow();
            settle();
            QRadioButton* b = w.OptMeasure[i];
            if (!b->isVisible() || !b->isEnabled() || b->isChecked()) continue;
            w.cmdCollectData->setFocus(Qt::OtherFocusReason);
            settle();
            clearTrace();
            queue(b, QEvent::MouseButtonPress);
            if (!quick) settle();
            queue(b, QEvent::MouseButtonRelease);
            settle();
            EXPECT_TRUE(b->isChecked());
            EXPECT_FALSE(b->isDown()) << "the option is left drawn pressed";
            EXPECT_EQ(QApplication::focusWidget(), b);
            out.push_back(trace());
        }
        return out;
    }
};

TEST_P(MfQuickTap, ATapRunsTheClickOnceOnEveryOperationOption) {
    const auto slow = clickEach(false);
    const auto quick = clickEach(true);
    // The reduced layout of the second pair shows two operations besides Power Down.
    ASSERT_GE(slow.size(), paneltest::IsReferencePair(kind()) ? 4u : 2u);
    ASSERT_EQ(quick.size(), slow.size());
    for (size_t k = 0; k < slow.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(slow[k].empty()) << "a click writes the operation";
        EXPECT_EQ(quick[k], slow[k]);
    }
}

LUXBENCH_MF_WINDOWS(MfQuickTap);

}  // namespace
