// The TSR63118 window stays responsive through long waits and paints at the screen's pace
// without losing its last state: user input delivered as the window system delivers it (through
// the top-level window), the fake clock, and what reached the simulated chip and the window's
// screen image.
#include <QAbstractScrollArea>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <map>
#include <set>

#include "collect_fixture.h"
#include "panels/common/panel_state.h"
#include "platform/forms/doevents.h"
#include "platform/forms/picturebox.h"
#include "support/drawn_fresh.h"
#include "support/window_input.h"

using panels::PanelState;

namespace {

// A click as the window system delivers it: press and release through the top-level window,
// which hands them to the control under the pointer.
void windowClick(QWidget* button) {
    testsupport::WindowClick(button);
}

class Responsive : public paneltest::CollectFixture {
protected:
    // The window with room for all of it, so every button is under the pointer it is clicked
    // with, whatever the test screen.
    frmTSR63118& open() {
        frmTSR63118& w = CollectFixture::open();
        w.resize(2400, 1600);
        testsupport::Settle();
        return w;
    }
    // Runs `act` at every pass of the event loop (yields and waits alike) while it is set.
    void everyEventPass(std::function<void()> act) {
        ticker_.setInterval(0);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            if (act_) act_();
        });
        act_ = std::move(act);
        ticker_.start();
    }
    void TearDown() override {
        ticker_.stop();
        act_ = nullptr;
        CollectFixture::TearDown();
    }

private:
    QTimer ticker_;
    std::function<void()> act_;
};

TEST_F(Responsive, AStopOneSecondIntoASixtySecondWaitEndsTheRunWithinMilliseconds) {
    frmTSR63118& w = open();
    w.OptMeasure.setValue(6, true);  // IR Cont.: paced by the interval
    w.Chart->txtInterval->setText("60000");
    clearTrace();
    int64_t waitFrom = -1, stopAt = -1;
    everyEventPass([&] {
        if (!lnk::Shared().CollectRunning || !lnk::Shared().KeepConnected || stopAt >= 0) return;
        if (waitFrom < 0) waitFrom = clock.nowMs();
        if (int64_t(clock.nowMs()) >= waitFrom + 1000) {
            stopAt = clock.nowMs();
            windowClick(w.cmdStopData);
        }
    });
    w.cmdCollectData->click();
    const int64_t endedAt = clock.nowMs();
    ASSERT_GE(stopAt, 0) << "the wait never handled an event";
    EXPECT_EQ(stopAt, waitFrom + 1000);
    EXPECT_LE(endedAt - stopAt, 5) << "the run went on waiting after Stop";
    // The pass in progress still read and stored its sample, then neither triggered nor counted.
    EXPECT_EQ(countOf(requests(), "OUT 2 02 89 02"), 1);
    EXPECT_GT(PanelState().SampleBuf[0], 1);
    EXPECT_EQ(PanelState().SampleCount, 0);
    EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
}

TEST_F(Responsive, AStopClickedWhileTheCollectionOpensItsLinkEndsTheRunBeforeItsFirstPass) {
    frmTSR63118& w = open();
    w.OptMeasure.setValue(6, true);
    clearTrace();
    bool posted = false, again = false;
    // At the yields themselves: the open's 10000 yields are too quick for a timer to see them.
    forms::SetYieldHook([&] {
        // A lost Stop would leave the run going: a second one ends it, so the test fails, not hangs.
        if (!again && PanelState().SampleCount > 0) {
            again = true;
            windowClick(w.cmdStopData);
        }
        // The start has shown Stop and is still opening the link.
        if (posted || !lnk::Shared().CollectRunning || lnk::Shared().KeepConnected) return;
        if (!w.cmdStopData->isVisible()) return;
        posted = true;
        windowClick(w.cmdStopData);
    });
    w.cmdCollectData->click();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(posted);
    EXPECT_FALSE(again) << "the first Stop was lost";
    EXPECT_EQ(countOf(requests(), "OUT 2 02 89 02"), 0) << "a pass ran after Stop";
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_FALSE(w.cmdStopData->isVisible());
}

// A Stop one second into a sixty-second delay ends it at once, and the pass it cut short
// stores nothing; a click other than Stop, delivered through the window, waits for the next
// yield after the delay.
TEST_F(Responsive, AStopEndsABoxDelayAtOnceOtherInputWaitsForTheNextYield) {
    frmTSR63118& w = open();
    w.Label13_DblClick();  // the developer view: the sampling frame and the register panel
    w.OptMeasure.setValue(6, true);
    w.txtSampling_Delay->setText("60000");
    QPushButton* rd = w.Frame2->cmdRDReg[4];
    ASSERT_NE(rd, nullptr);
    // The register panel's buttons are in the full view.
    if (!rd->isVisible()) w.Label13_DblClick();
    testsupport::Settle();
    ASSERT_TRUE(rd->isVisible());
    int64_t readClickedAt = -1, delayFrom = -1, stopAt = -1, haltedAt = -1;
    QObject::connect(rd, &QPushButton::clicked, [&] { readClickedAt = clock.nowMs(); });
    bool readClicked = false, stopAgain = false;
    everyEventPass([&] {
        if (stopAt >= 0 && haltedAt < 0 && w.Label18->text() == "Data Collection Halted")
            haltedAt = clock.nowMs();
        // A lost Stop would leave the loop going: a second one, from code, ends it, so the test
        // fails instead of hanging.
        if (stopAt >= 0 && haltedAt < 0 && !stopAgain && int64_t(clock.nowMs()) >= stopAt + 5000) {
            stopAgain = true;
            w.cmdEndSampling->click();
        }
        // Inside the delay: the sample loop holds the link and the delay counts as an exchange.
        if (!lnk::Shared().KeepConnected || !forms::TransferInFlight() || stopAt >= 0) return;
        if (delayFrom < 0) delayFrom = clock.nowMs();
        const int64_t now = clock.nowMs();
        if (!readClicked && now >= delayFrom + 500) {
            readClicked = true;
            windowClick(rd);
        }
        if (now >= delayFrom + 1000) {
            stopAt = now;
            windowClick(w.cmdEndSampling);
        }
    });
    clearTrace();
    w.cmdSample->click();
    ASSERT_GE(stopAt, 0);
    EXPECT_GE(haltedAt, stopAt);
    EXPECT_FALSE(stopAgain) << "the Stop clicked through the window was lost";
    EXPECT_LE(haltedAt - stopAt, 2) << "Stop waited for the delay";
    EXPECT_LE(int64_t(clock.nowMs()) - stopAt, 5) << "the delay went on after Stop";
    EXPECT_EQ(PanelState().SampleCount, 0) << "the pass the stop cut short stores nothing";
    EXPECT_EQ(countOf(requests(), "OUT 2 02 89 02"), 0) << "the cut pass read its unfinished conversion";
    ASSERT_GE(readClickedAt, 0) << "the held click was lost";
    EXPECT_GE(readClickedAt, stopAt) << "a click other than Stop ran inside the delay";
    EXPECT_GE(find(requests(), "OUT 2 01 89 04"), 0) << "the held click's register read went out";
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

TEST_F(Responsive, AfterStopTheScreenShowsTheRunsLastValuesInTheBoxesAndTheChart) {
    frmTSR63118& w = open();
    w.OptMeasure.setValue(6, true);
    w.Chart->txtInterval->setText("0");
    // Enough fast passes that many changes fall inside one frame and are held back.
    run(w, 300);
    // The program's event loop takes over again: the held repaint goes out within its frame.
    QDeadlineTimer patience(2000);
    while (forms::PaintDeferred(&w) && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(forms::PaintDeferred(&w)) << "the last state never reached the screen";

    QScreen* screen = w.screen();
    ASSERT_NE(screen, nullptr);
    const QImage shown = screen->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shown.isNull());
    // The window drawn afresh from its current state: what a complete repaint would show.
    const QImage current = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), current.size());
    auto rectOf = [&](QWidget* c) { return QRect(c->mapTo(&w, QPoint(0, 0)), c->size()); };
    forms::PictureBox* chart = w.Chart->Picture1;
    // On a small screen the window scrolls: the part of the chart its scroll port shows.
    QRect port = rectOf(&w);
    if (auto* area = w.findChild<QAbstractScrollArea*>(QString(), Qt::FindDirectChildrenOnly))
        port = rectOf(area->viewport());
    const QRect seen = rectOf(chart) & port;
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(
        shown.copy(seen),
        chart->Image().convertToFormat(QImage::Format_RGB32).copy(seen.translated(-rectOf(chart).topLeft())))
        << "the chart's last scroll";
    for (QWidget* box : {static_cast<QWidget*>(w.txtReading), static_cast<QWidget*>(w.lblLoop_Count),
                         static_cast<QWidget*>(w.txtADCRaw), static_cast<QWidget*>(w.txtTime1)}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(shown.copy(rectOf(box)), current.copy(rectOf(box)));
    }
    EXPECT_EQ(w.lblLoop_Count->property("text").toString(), " 290");
}

// Counts the layout requests that reach one window's widgets.
class LayoutCounter : public QObject {
public:
    explicit LayoutCounter(QWidget* window) : window_(window) {}
    int requests = 0;
    bool counting = false;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (counting && e->type() == QEvent::LayoutRequest && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w == window_ || window_->isAncestorOf(w)) ++requests;
        }
        return false;
    }

private:
    QWidget* window_;
};

TEST_F(Responsive, ARunningCollectionInTheDeveloperViewLaysTheWindowOutNoMore) {
    // Every pass shows a new count, time and reading: a control whose size follows its text
    // would have the whole window laid out again on each pass.
    frmTSR63118& w = open();
    w.Label13_DblClick();  // the full developer view, with the sampling frame and its count
    ASSERT_FALSE(PanelState().DeveloperView);
    w.OptMeasure.setValue(6, true);
    w.Chart->txtInterval->setText("0");
    LayoutCounter layouts(&w);
    QCoreApplication::instance()->installEventFilter(&layouts);
    bool countShown = false;
    // From the twentieth sample to the Stop: the run's start and end show and hide controls of
    // their own.
    run(w, 300, [&](int count) {
        layouts.counting = count >= 20 && count < 300;
        if (layouts.counting) countShown = countShown || w.lblLoop_Count->isVisible();
    });
    QCoreApplication::instance()->removeEventFilter(&layouts);
    EXPECT_TRUE(countShown);
    EXPECT_EQ(w.lblLoop_Count->text(), " 290");
    EXPECT_EQ(layouts.requests, 0);
}

// A text box the run sets shows its last text once the run has ended, as a box drawn afresh
// with that text would, in either view; while the run goes on, a hidden box lays out nothing.
TEST_F(Responsive, TheBoxesARunSetsShowTheirLastTextsAndHiddenOnesLayOutNothingWhileHidden) {
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "the developer view" : "the compact view");
        frmTSR63118& w = open();
        if (developer) w.Label13_DblClick();
        ASSERT_EQ(PanelState().DeveloperView, !developer);
        w.OptMeasure.setValue(6, true);
        w.Chart->txtInterval->setText("0");
        // (TextBox has no meta-object of its own: findChildren would give every line edit.)
        std::vector<forms::TextBox*> boxes;
        for (QLineEdit* e : w.findChildren<QLineEdit*>())
            if (auto* b = dynamic_cast<forms::TextBox*>(e)) boxes.push_back(b);
        // The text each box has laid out before the run, and the hidden ones the run changed.
        std::map<forms::TextBox*, QString> before;
        for (forms::TextBox* b : boxes) before[b] = static_cast<const QLineEdit*>(b)->text();
        std::set<QString> setWhileHidden;
        run(w, 300, [&](int count) {
            if (count < 20) return;
            for (forms::TextBox* b : boxes) {
                if (b->isVisible()) continue;
                EXPECT_EQ(static_cast<const QLineEdit*>(b)->text(), before[b])
                    << b->objectName().toStdString() << " was laid out while hidden";
                if (b->text() != before[b]) setWhileHidden.insert(b->objectName());
            }
        });
        // The compact view hides boxes the run fills every pass.
        if (!developer) EXPECT_FALSE(setWhileHidden.empty());
        // On a small screen the window scrolls: the boxes its scroll port shows whole.
        const auto shownWhole = [&w](const QWidget* c) {
            const auto rectOf = [&w](const QWidget* x) {
                return QRect(x->mapTo(&w, QPoint(0, 0)), x->size());
            };
            QRect port = w.rect();
            if (auto* area = w.findChild<QAbstractScrollArea*>(QString(), Qt::FindDirectChildrenOnly))
                port = rectOf(area->viewport());
            return port.contains(rectOf(c));
        };
        // The other view shows the boxes this one hid, with the texts the run left in them.
        for (bool otherView : {false, true}) {
            if (otherView) w.Label13_DblClick();
            testsupport::Settle();
            QDeadlineTimer patience(2000);
            while (forms::PaintDeferred(&w) && !patience.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            ASSERT_FALSE(forms::PaintDeferred(&w));
            for (forms::TextBox* b : boxes) {
                SCOPED_TRACE(b->objectName().toStdString());
                EXPECT_FALSE(b->TextHeld());
                EXPECT_EQ(static_cast<const QLineEdit*>(b)->text(), b->text());
                if (b->isVisible() && shownWhole(b))
                    EXPECT_EQ(testsupport::FaceOnScreen(b), testsupport::FaceDrawnFresh(*b, b->text()));
            }
        }
        EXPECT_EQ(w.txtReading->text(), QString::number(PanelState().CurrentReading));
        w.Unload();
    }
}

}  // namespace
