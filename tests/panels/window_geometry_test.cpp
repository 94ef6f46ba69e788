// Nothing moves under the pointer: starting and stopping a collection or a sample run, and
// writing a run to its file, change captions and show and hide buttons, but no control of the
// window changes its place or size, in either view of either window, nor in the light-only
// windows.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWidget>
#include <map>
#include <string>

#include "lightonly_fixture.h"
#include "lightprox_fixture.h"
#include "mf_window_param.h"
#include "platform/forms/doevents.h"
#include "support/caption_fit.h"
#include "tsr63101_fixture.h"
#include "tsr63120_fixture.h"

namespace paneltest {
namespace {

struct Placed {
    QRect rect;  // in window coordinates
    bool visible;
};
using Geometry = std::map<const QWidget*, Placed>;

Geometry geometryOf(const QWidget& window) {
    Geometry g;
    g[&window] = {QRect(QPoint(0, 0), window.size()), true};
    for (const QWidget* c : window.findChildren<QWidget*>())
        g[c] = {QRect(c->mapTo(&window, QPoint(0, 0)), c->size()), c->isVisibleTo(&window)};
    return g;
}

std::string nameOf(const QWidget* w) {
    std::string s = w->metaObject()->className();
    if (!w->objectName().isEmpty()) s += " " + w->objectName().toStdString();
    return s;
}

// The window and its scrolling frame: they grow and shrink with what the window shows.
bool followsContent(const QWidget* w) {
    if (w->isWindow() || qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QScrollBar*>(w))
        return true;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<const QScrollArea*>(p))
            return w == area->widget() || w->parentWidget() == p || w->parentWidget() == area->widget();
    return false;
}

// Every control shown in both states keeps its rectangle.
void expectSame(const Geometry& before, const Geometry& after, const char* when) {
    for (const auto& [w, b] : before) {
        const auto it = after.find(w);
        if (it == after.end() || !b.visible || !it->second.visible || followsContent(w)) continue;
        EXPECT_EQ(it->second.rect, b.rect) << nameOf(w) << " moved " << when;
    }
}

class CollectionGeometry : public MfWindowFixture {
protected:
    // The window in the view asked for, laid out, in "ALS Cont.".
    panels::mf::MultiFunctionWindow& openIn(bool developer) {
        panels::mf::MultiFunctionWindow& w = openKind();
        if (developer) w.Label13_DblClick();
        QCoreApplication::processEvents();
        w.OptMeasure.setValue(5, true);
        QCoreApplication::processEvents();
        return w;
    }
};

TEST_P(CollectionGeometry, StartingAndStoppingACollectionMovesNoControl) {
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "developer view" : "compact view");
        panels::mf::MultiFunctionWindow& w = openIn(developer);
        const Geometry idle = geometryOf(w);

        Geometry running;
        QStringList cutWhileRunning;
        bool stopped = false;
        forms::SetYieldHook([&] {
            if (stopped || forms::TransferInFlight()) return;
            if (panels::PanelState().SampleCount >= 3 && lnk::Shared().CollectRunning) {
                stopped = true;
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                running = geometryOf(w);
                // The run's captions ("Real Time data display is executing, …") show whole.
                for (QWidget* c : w.findChildren<QWidget*>())
                    if (c->isVisibleTo(&w) && testsupport::CaptionOverflow(c) > 0)
                        cutWhileRunning << QString::fromStdString(testsupport::describe(c));
                w.cmdStopData->click();
            }
        });
        w.cmdCollectData->click();
        forms::SetYieldHook(nullptr);
        QCoreApplication::processEvents();
        ASSERT_TRUE(stopped) << "the collection never counted three samples";

        EXPECT_TRUE(cutWhileRunning.isEmpty()) << cutWhileRunning.join(QStringLiteral(", ")).toStdString();
        expectSame(idle, running, "when the collection started");
        expectSame(idle, geometryOf(w), "when the collection ended");
        // The buttons that trade places while a run lasts were where the pointer expects them.
        EXPECT_TRUE(running.at(w.cmdStopData).visible);
        w.Unload();
        QCoreApplication::processEvents();
    }
}

// The sampling frame's Start, Stop and Terminate trade places while a run lasts and Terminate
// stays hidden after it; writing the run to a file then puts the longest status text up.
TEST_P(CollectionGeometry, ASampleRunAndItsRecordingMoveNoControl) {
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "developer view" : "compact view");
        panels::mf::MultiFunctionWindow& w = openIn(developer);
        const Geometry idle = geometryOf(w);

        Geometry running;
        bool stopped = false;
        forms::SetYieldHook([&] {
            if (stopped || forms::TransferInFlight()) return;
            if (panels::PanelState().SampleCount >= 25) {
                stopped = true;
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                running = geometryOf(w);
                w.cmdEndSampling->click();
            }
        });
        w.cmdSample->click();
        forms::SetYieldHook(nullptr);
        QCoreApplication::processEvents();
        ASSERT_TRUE(stopped) << "the sample loop never stored 25 samples";
        expectSame(idle, running, "when the sample loop started");
        expectSame(idle, geometryOf(w), "when the sample loop ended");

        QTemporaryDir dir;
        w.txtFilePath->setText(dir.filePath(QStringLiteral("run.txt")));
        w.cmdStartRec->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(w.Label18->text().contains(QStringLiteral("Measurement set(s) written")));
        expectSame(idle, geometryOf(w), "when the run was written");
        w.Unload();
        QCoreApplication::processEvents();
    }
}

// Options show frames of their own in either view: the trip levels of "Auto" gain or IRDR,
// and the three readings of "Prox-IR External Calculated". Each takes room of its own, so the
// chart and the collection's buttons stay where they were and inside the window.
class OptionFrameGeometry : public CollectionGeometry {};

TEST_P(OptionFrameGeometry, AFrameAnOptionShowsMovesNoControl) {
    using W = panels::mf::MultiFunctionWindow;
    struct Case {
        const char* what;
        forms::OptionArray& (*group)(W&);
        int on, off;  // the option that shows the frame, and the one that hides it again
        QWidget* (*frame)(W&);
    };
    const Case cases[] = {
        {"gain on Auto", [](W& w) -> forms::OptionArray& { return w.OptGainMode; }, 1, 0,
         [](W& w) -> QWidget* { return w.Frame14; }},
        {"IRDR on Auto", [](W& w) -> forms::OptionArray& { return w.OptIRDRMode; }, 1, 0,
         [](W& w) -> QWidget* { return w.Frame14; }},
        {"Prox-IR External Calculated", [](W& w) -> forms::OptionArray& { return w.OptMeasure; }, 4, 5,
         [](W& w) -> QWidget* { return w.Frame10; }},
    };
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "developer view" : "compact view");
        W& w = openIn(developer);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const Geometry before = geometryOf(w);
            c.group(w)[c.on]->click();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const Geometry shown = geometryOf(w);
            ASSERT_TRUE(shown.at(c.frame(w)).visible);
            // The options' own column may close up under the frame; the chart, the run's buttons,
            // the view switch and Exit stay put.
            for (QWidget* k :
                 std::initializer_list<QWidget*>{w.Picture2, w.cmdCollectData, w.Label13, w.Command4})
                EXPECT_EQ(shown.at(k).rect, before.at(k).rect) << nameOf(k) << " moved";
            c.group(w)[c.off]->click();
            QCoreApplication::processEvents();
        }
        w.Unload();
        QCoreApplication::processEvents();
    }
}

// The light-and-proximity windows: a collection's start and end, and the Prox-IR frame its
// operation shows, move nothing the pointer may be on, in either view.
class LightProxGeometry : public lptest::LayoutFixture {};

TEST_P(LightProxGeometry, ACollectionAndTheProxIrFrameMoveNoControl) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full view" : "reduced view");
        panels::lp::LightProxWindow& w = opened();
        if (full) w.Label13_DblClick();
        QCoreApplication::processEvents();
        const Geometry idle = geometryOf(w);
        Geometry running;
        QStringList cut;
        collect(w, 3, [&](int c) {
            if (c < 2 || !running.empty()) return;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            running = geometryOf(w);
            for (QWidget* k : w.findChildren<QWidget*>())
                if (k->isVisibleTo(&w) && testsupport::CaptionOverflow(k) > 0)
                    cut << QString::fromStdString(testsupport::describe(k));
        });
        QCoreApplication::processEvents();
        ASSERT_FALSE(running.empty());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
        expectSame(idle, running, "when the collection started");
        expectSame(idle, geometryOf(w), "when the collection ended");

        const Geometry before = geometryOf(w);
        w.OptMeasure[4]->click();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const Geometry shown = geometryOf(w);
        ASSERT_TRUE(shown.at(w.Frame10).visible);
        for (QWidget* k :
             std::initializer_list<QWidget*>{w.Picture2, w.cmdCollectData, w.Label13, w.Command4})
            EXPECT_EQ(shown.at(k).rect, before.at(k).rect) << nameOf(k) << " moved";
        forms::ResetRuntime();
        panels::ResetSharedState();
    }
}

// The TSR63120 window in both views: a collection with its trigger steps, a sampling run and
// the external-timing choice (which shows the sync boxes and, for the time base, its reading)
// change captions and visibility, but nothing moves.
class Tsr63120Geometry : public t120test::Tsr63120Fixture {
protected:
    frmTSR63120& openIn(bool developer) {
        forms::Unload<frmTSR63120>();
        frmTSR63120& w = open();
        if (developer) w.Label13_DblClick();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return w;
    }
};

TEST_F(Tsr63120Geometry, LoopsAndTimingChoicesMoveNoControl) {
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "full view" : "compact view");
        frmTSR63120& w = openIn(developer);
        const Geometry idle = geometryOf(w);
        Geometry running;
        QStringList cut;
        auto snapshot = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            running = geometryOf(w);
            for (QWidget* c : w.findChildren<QWidget*>())
                if (c->isVisibleTo(&w) && testsupport::CaptionOverflow(c) > 0)
                    cut << QString::fromStdString(testsupport::describe(c));
        };
        collect(w, 3, [&](int n) {
            if (n == 2 && running.empty()) snapshot();
        });
        QCoreApplication::processEvents();
        ASSERT_FALSE(running.empty());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
        expectSame(idle, running, "when the collection started");
        expectSame(idle, geometryOf(w), "when the collection ended");

        running.clear();
        sample(w, 3, [&](int n) {
            if (n == 2 && running.empty()) snapshot();
        });
        QCoreApplication::processEvents();
        ASSERT_FALSE(running.empty());
        expectSame(idle, running, "when the sample loop started");
        expectSame(idle, geometryOf(w), "when the sample loop ended");

        if (developer) {
            for (int timing : {4, 5, 1}) {
                w.OptITime.setValue(timing, true);
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                expectSame(idle, geometryOf(w), "with another timing choice");
            }
        }
        w.Unload();
        QCoreApplication::processEvents();
    }
}

LUXBENCH_LP_LAYOUTS(LightProxGeometry);
LUXBENCH_MF_WINDOWS(CollectionGeometry);

// The TSR63101/2 window: its sampling loop, collection, reset and recording change captions and
// show and hide controls without moving one, and the running captions show whole.
class Tsr63101Geometry : public t101test::Tsr63101Fixture {};

TEST_F(Tsr63101Geometry, LoopsResetAndRecordingMoveNoControl) {
    frmTSR63101& w = open();
    QCoreApplication::processEvents();
    const Geometry idle = geometryOf(w);
    clickRow(w.Lst63101_Mode, 2);
    expectSame(idle, geometryOf(w), "after a mode write");

    for (const bool collect : {false, true}) {
        SCOPED_TRACE(collect ? "collection" : "sampling");
        Geometry running;
        QStringList cut;
        bool stopped = false;
        forms::SetYieldHook([&] {
            if (stopped || forms::TransferInFlight() || panels::PanelState().SampleCount < 21) return;
            stopped = true;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            running = geometryOf(w);
            for (QWidget* c : w.findChildren<QWidget*>())
                if (c->isVisibleTo(&w) && testsupport::CaptionOverflow(c) > 0)
                    cut << QString::fromStdString(testsupport::describe(c));
            (collect ? w.cmdStopData : w.cmdEndSampling)->click();
        });
        (collect ? w.cmdCollectData : w.cmdSample)->click();
        forms::SetYieldHook(nullptr);
        QCoreApplication::processEvents();
        ASSERT_TRUE(stopped);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
        expectSame(idle, running, "while the loop ran");
        expectSame(idle, geometryOf(w), "when the loop ended");
    }
    QTemporaryDir dir;
    w.txtFilePath->setText(dir.filePath(QStringLiteral("run.txt")));
    w.cmdStartRec->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.Label18->text().contains(QStringLiteral("Measurement set(s) written")));
    w.cbReset->setText(QStringLiteral("Resetting ADC"));
    QCoreApplication::processEvents();
    expectSame(idle, geometryOf(w), "after the recording and the reset caption");
}
LUXBENCH_MF_WINDOWS_WHERE(OptionFrameGeometry, IsReferencePair);

}  // namespace
}  // namespace paneltest

// The light-only windows: a collection and a sample run trade the run's buttons and captions
// without moving a control, and the running captions show whole.

namespace lotest {
namespace {

class LightOnlyGeometry : public LightOnlyWindows {
protected:
    panels::lo::LightOnlyWindow& openKind() {
        panels::lo::LightOnlyWindow& w = open();
        w.cmdSetCommand_Click();  // the chip leaves reset
        clock.sleepMs(200);
        QCoreApplication::processEvents();
        return w;
    }
};

TEST_P(LightOnlyGeometry, CollectionAndSampleRunsMoveNoControl) {
    panels::lo::LightOnlyWindow& w = openKind();
    w.ChkIpol->setValue(1);
    QCoreApplication::processEvents();
    const paneltest::Geometry idle = paneltest::geometryOf(w);
    paneltest::Geometry running;
    QStringList cut;
    auto capture = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        running = paneltest::geometryOf(w);
        for (QWidget* c : w.findChildren<QWidget*>())
            if (c->isVisibleTo(&w) && testsupport::CaptionOverflow(c) > 0)
                cut << QString::fromStdString(testsupport::describe(c));
    };
    collect(w, 3, [&](int n) {
        if (n == 2 && running.empty()) capture();
    });
    ASSERT_FALSE(running.empty());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
    paneltest::expectSame(idle, running, "when the collection started");
    EXPECT_TRUE(running.at(w.cmdStopData).visible);
    paneltest::expectSame(idle, paneltest::geometryOf(w), "when the collection ended");

    running.clear();
    sample(w, 3, [&](int n) {
        if (n == 2 && running.empty()) capture();
    });
    ASSERT_FALSE(running.empty());
    paneltest::expectSame(idle, running, "when the sample loop started");
    paneltest::expectSame(idle, paneltest::geometryOf(w), "when the sample loop ended");
}

LUXBENCH_LIGHTONLY_WINDOWS(LightOnlyGeometry);

}  // namespace
}  // namespace lotest
