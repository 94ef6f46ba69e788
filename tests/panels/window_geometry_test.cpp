// Nothing moves under the pointer: starting and stopping a collection or a sample run, and
// writing a run to its file, change captions and show and hide buttons, but no control of the
// window changes its place or size, in either view of either window.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>
#include <map>
#include <string>

#include "mf_window_param.h"
#include "platform/forms/doevents.h"
#include "support/caption_fit.h"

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

// Every control shown in both states keeps its rectangle.
void expectSame(const Geometry& before, const Geometry& after, const char* when) {
    for (const auto& [w, b] : before) {
        const auto it = after.find(w);
        if (it == after.end() || !b.visible || !it->second.visible) continue;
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

// Gain or IRDR on "Auto" shows the trip levels in either view: they take room of their own,
// so the chart and the collection's buttons stay where they were and in the window.
class TripLevelGeometry : public CollectionGeometry {};

TEST_P(TripLevelGeometry, ShowingThemMovesNoControl) {
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "developer view" : "compact view");
        panels::mf::MultiFunctionWindow& w = openIn(developer);
        const Geometry idle = geometryOf(w);

        for (const int auto_ : {0, 1}) {
            forms::OptionArray& mode = auto_ == 0 ? w.OptGainMode : w.OptIRDRMode;
            mode[1]->click();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const Geometry shown = geometryOf(w);
            ASSERT_TRUE(shown.at(w.Frame14).visible);
            EXPECT_TRUE(shown.at(&w).rect.contains(shown.at(w.Frame14).rect))
                << "the trip levels lie outside the window";
            expectSame(idle, shown, "when the trip levels showed");
            mode[0]->click();
            QCoreApplication::processEvents();
        }
        w.Unload();
        QCoreApplication::processEvents();
    }
}

LUXBENCH_MF_WINDOWS(CollectionGeometry);
LUXBENCH_MF_WINDOWS_WHERE(TripLevelGeometry, IsReferencePair);

}  // namespace
}  // namespace paneltest
