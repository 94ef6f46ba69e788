// Every sensor window in each state a user brings it to (an option that shows or hides a frame,
// "Test Comm", a collection and a sampling run, both views): the window follows what it shows.
// On a full-HD screen nothing is clipped and no scroll bar shows; on any screen the window
// stays on it and what does not fit scrolls; and no control moves when the state changes,
// except through a view switch. ctest runs this suite on a 1920 x 1080 and a 1366 x 768 screen.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>
#include <map>
#include <string>

#include "link/link_state.h"
#include "panels/common/panel_state.h"
#include "panels/lightonly/frmTSR63103.h"
#include "panels/lightonly/frmTSR63113.h"
#include "panels/lightprox/frmTSR63115.h"
#include "panels/lightprox/frmTSR63122.h"
#include "panels/multifunction/frmProxOff.h"
#include "panels/multifunction/frmTSR63111.h"
#include "panels/multifunction/frmTSR63118.h"
#include "panels/multifunction/frmTSR63121.h"
#include "panels/multifunction/frmTSR63123.h"
#include "panels/tsr63101/frmTSR63101.h"
#include "panels/tsr63120/frmTSR63120.h"
#include "platform/forms/doevents.h"
#include "sim/tsr63101.h"
#include "sim/tsr63103.h"
#include "sim/tsr63115.h"
#include "sim/tsr63118.h"
#include "sim/tsr63120.h"
#include "support/caption_fit.h"
#include "support/window_input.h"
#include "windows_fixture.h"

using testsupport::describe;

namespace {

// What a state change needs of a window, whatever its family.
struct Controls {
    forms::OptionArray* mode = nullptr;  // OptMode, element 2 "Test Comm", 0 back to measuring
    QLabel* verdict = nullptr;           // the test's "Good" or "Fail"
    QPushButton* collect = nullptr;
    QPushButton* stop = nullptr;
    QPushButton* sample = nullptr;
    QPushButton* endSampling = nullptr;
    // Options that show a frame (on) and hide it again (off).
    struct Toggle {
        std::string what;
        std::function<void()> on, off;
    };
    std::vector<Toggle> toggles;
};

using Option = forms::OptionArray;

// A click as the user gives it: on a screen too small for the window, the control is first
// scrolled into view.
void click(QWidget* c) {
    for (QWidget* p = c->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(c, 0, 0);
            break;
        }
    QCoreApplication::processEvents();
    testsupport::WindowClick(c);
}

Controls::Toggle optionToggle(const char* what, Option& group, int on, int off) {
    return {what, [&group, on] { click(group[on]); }, [&group, off] { click(group[off]); }};
}

template <class W>
Controls common(W& w) {
    Controls c;
    c.mode = &w.OptMode;
    c.verdict = w.LblCommTest;
    c.collect = w.cmdCollectData;
    c.stop = w.cmdStopData;
    c.sample = w.cmdSample;
    c.endSampling = w.cmdEndSampling;
    return c;
}

// The option and gain frames both multi-function and light-and-proximity windows share.
template <class W>
void sharedToggles(W& w, Controls& c) {
    c.toggles.push_back(optionToggle("gain on Auto", w.OptGainMode, 1, 0));
    c.toggles.push_back(optionToggle("IRDR on Auto", w.OptIRDRMode, 1, 0));
    if (w.OptMeasure.Exists(4) && w.OptMeasure.Exists(5))
        c.toggles.push_back(optionToggle("Prox-IR operation", w.OptMeasure, 4, 5));
}

struct WindowCase {
    std::string name;
    // Mounts the window's chip and opens the window in its view.
    std::function<panels::SensorWindow&(sim::Board&)> open;
    std::function<Controls(panels::SensorWindow&)> controls;
    bool developer = false;
    QSize least;  // the client area the window keeps at least, where the screen has room
};

template <class F>
std::function<panels::SensorWindow&(sim::Board&)> opener(std::function<void(sim::Board&)> mount,
                                                         bool developer) {
    return [mount, developer](sim::Board& board) -> panels::SensorWindow& {
        mount(board);
        frmProxOff::Default().Hide();
        F& w = F::Default();
        if (developer) w.Label13_DblClick();
        w.Show();
        return w;
    };
}

void mount118(sim::Board& b) {
    b.mount(0x44, std::make_shared<sim::Tsr63118>(sim::Scene::bench()));
}
void mount115(sim::Board& b) {
    b.mount(0x44, std::make_shared<sim::Tsr63115>(sim::Scene::bench()));
}
void mount122(sim::Board& b) {
    b.mount(0x44, std::make_shared<sim::Tsr63115>(sim::Scene::bench(), sim::Tsr63115::Options::tsr63122()));
}
void mount103(sim::Board& b) {
    b.mount(0x44, std::make_shared<sim::Tsr63103>(sim::Scene::bench(), sim::Tsr63103::Options::tsr63103()));
}
void mount113(sim::Board& b) {
    b.mount(0x44, std::make_shared<sim::Tsr63103>(sim::Scene::bench(), sim::Tsr63103::Options::tsr63113()));
}
void mount120(sim::Board& b) {
    b.mount(0x44, std::make_shared<sim::Tsr63120>(sim::Scene::bench()));
}
void mount101(sim::Board& b) {
    b.mount(0x44, std::make_shared<sim::Tsr63101>(sim::Scene::bench()));
}

template <class F>
std::vector<WindowCase> twoViews(const char* name, void (*mount)(sim::Board&),
                                 std::function<Controls(panels::SensorWindow&)> controls, QSize least = {}) {
    std::vector<WindowCase> out;
    for (bool developer : {false, true})
        out.push_back({std::string(name) + (developer ? "Full" : "Compact"), opener<F>(mount, developer),
                       controls, developer, least});
    return out;
}

Controls mfControls(panels::SensorWindow& s) {
    auto& w = static_cast<panels::mf::MultiFunctionWindow&>(s);
    Controls c = common(w);
    sharedToggles(w, c);
    return c;
}
Controls lpControls(panels::SensorWindow& s) {
    auto& w = static_cast<panels::lp::LightProxWindow&>(s);
    Controls c = common(w);
    sharedToggles(w, c);
    return c;
}
Controls loControls(panels::SensorWindow& s) {
    auto& w = static_cast<panels::lo::LightOnlyWindow&>(s);
    Controls c = common(w);
    if (w.ChkCommand.Exists(2))
        c.toggles.push_back(
            {"external timing box", [&w] { click(w.ChkCommand[2]); }, [&w] { click(w.ChkCommand[2]); }});
    return c;
}
Controls t120Controls(panels::SensorWindow& s) {
    auto& w = static_cast<frmTSR63120&>(s);
    Controls c = common(w);
    for (int timing : {4, 5})
        if (w.OptITime.Exists(timing))
            c.toggles.push_back(
                optionToggle(timing == 4 ? "external timing" : "external time base", w.OptITime, timing, 1));
    return c;
}
Controls t101Controls(panels::SensorWindow& s) {
    return common(static_cast<frmTSR63101&>(s));
}

std::vector<WindowCase> allWindows() {
    std::vector<WindowCase> out;
    auto add = [&](std::vector<WindowCase> v) { out.insert(out.end(), v.begin(), v.end()); };
    add(twoViews<frmTSR63118>("Tsr63118", mount118, mfControls));
    add(twoViews<frmTSR63111>("Tsr63111", mount118, mfControls));
    add(twoViews<frmTSR63121>("Tsr63121", mount118, mfControls));
    add(twoViews<frmTSR63123>("Tsr63123", mount118, mfControls));
    // The light-and-proximity layout's client area is 1016 x 683.
    add(twoViews<frmTSR63115>("Tsr63115", mount115, lpControls, QSize(1016, 683)));
    add(twoViews<frmTSR63122>("Tsr63122", mount122, lpControls, QSize(1016, 683)));
    add(twoViews<frmTSR63120>("Tsr63120", mount120, t120Controls));
    out.push_back({"Tsr63103", opener<frmTSR63103>(mount103, false), loControls});
    out.push_back({"Tsr63113", opener<frmTSR63113>(mount113, false), loControls});
    out.push_back({"Tsr63101", opener<frmTSR63101>(mount101, false), t101Controls});
    return out;
}

struct Placed {
    QRect rect;
    bool visible;
};
using Geometry = std::map<const QWidget*, Placed>;

// Places in the window's content, so that a small screen's scrolling is no move.
Geometry geometryOf(const QWidget& window) {
    Geometry g;
    const QWidget* content = &window;
    if (auto* body = window.findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly))
        if (body->widget()) content = body->widget();
    for (const QWidget* c : content->findChildren<QWidget*>())
        g[c] = {QRect(c->mapTo(content, QPoint(0, 0)), c->size()), c->isVisibleTo(&window)};
    return g;
}

bool isScrollPort(const QWidget* w) {
    auto* area = qobject_cast<const QAbstractScrollArea*>(w ? w->parentWidget() : nullptr);
    return area && area->viewport() == w;
}

bool partOfScrollArea(const QWidget* c) {
    const QWidget* p = c->parentWidget();
    return qobject_cast<const QAbstractScrollArea*>(p) && !isScrollPort(c);
}

class WindowStates : public testsupport::WindowsFixture, public ::testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override {
        WindowsFixture::SetUp();
        lnk::Shared().ChipRevision = QStringLiteral("B");
    }

    panels::SensorWindow& openWindow() {
        panels::SensorWindow& w = GetParam().open(*backend->board());
        testsupport::RunQueued();
        settle();
        return w;
    }

    static void settle() {
        testsupport::Settle(5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // The window as the user sees it in this state: on its screen, on a full-HD screen with
    // nothing cut and no scroll bar, and with every control where it was before the change.
    void expectFits(panels::SensorWindow& w, const Geometry& before, const std::string& state) {
        SCOPED_TRACE(state);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRect avail = w.screen()->availableGeometry();
        const bool fullHd = avail.width() >= 1920 && avail.height() >= 1040;
        EXPECT_TRUE(avail.contains(w.frameGeometry()))
            << "window " << w.frameGeometry().width() << "x" << w.frameGeometry().height();
        const QSize least = GetParam().least;
        if (least.isValid() && avail.width() > least.width() + 8 && avail.height() > least.height() + 34) {
            EXPECT_GE(w.width(), least.width());
            EXPECT_GE(w.height(), least.height());
        }
        if (fullHd) {
            for (QScrollArea* a : w.findChildren<QScrollArea*>()) {
                EXPECT_FALSE(a->horizontalScrollBar()->isVisibleTo(&w)) << describe(a);
                EXPECT_FALSE(a->verticalScrollBar()->isVisibleTo(&w)) << describe(a);
            }
            // A frame's border shows whole: no frame lies on the window's edge.
            const QRect inner = w.rect().adjusted(1, 1, -1, -1);
            for (QGroupBox* g : w.findChildren<QGroupBox*>())
                if (g->isVisibleTo(&w) && !inner.contains(QRect(g->mapTo(&w, QPoint(0, 0)), g->size())))
                    ADD_FAILURE() << describe(g) << " lies on the window's edge";
        }
        int cuts = 0;
        for (QWidget* c : w.findChildren<QWidget*>()) {
            if (!c->isVisibleTo(&w) || partOfScrollArea(c)) continue;
            QRect r = c->rect();
            const QWidget* child = c;
            for (const QWidget* p = c->parentWidget(); p; child = p, p = p->parentWidget()) {
                r.translate(child->pos());
                if (isScrollPort(p) && !fullHd) {
                    // What the port does not show, its bars reach.
                    auto* area = static_cast<const QAbstractScrollArea*>(p->parentWidget());
                    if (r.right() > p->width() + area->horizontalScrollBar()->maximum() ||
                        r.bottom() > p->height() + area->verticalScrollBar()->maximum())
                        ADD_FAILURE() << describe(c) << " lies beyond the scroll range";
                    break;
                }
                if (!p->rect().contains(r)) {
                    if (++cuts <= 8)
                        ADD_FAILURE() << describe(c) << " at " << r.x() << "," << r.y() << " " << r.width()
                                      << "x" << r.height() << " is cut by " << describe(p) << " of "
                                      << p->width() << "x" << p->height();
                    break;
                }
                if (p == &w) break;
            }
        }
        const Geometry now = geometryOf(w);
        int moved = 0;
        for (const auto& [c, b] : before) {
            const auto it = now.find(c);
            // The window and its content as a whole grow and shrink with what it shows.
            if (it == now.end() || !b.visible || !it->second.visible || partOfScrollArea(c) ||
                isScrollPort(c) || qobject_cast<const QScrollArea*>(c) || isScrollPort(c->parentWidget()) ||
                isScrollPort(c->parentWidget()->parentWidget()))
                continue;
            if (it->second.rect != b.rect && ++moved <= 8)
                ADD_FAILURE() << describe(c) << " moved from " << b.rect.x() << "," << b.rect.y() << " "
                              << b.rect.width() << "x" << b.rect.height() << " to " << it->second.rect.x()
                              << "," << it->second.rect.y() << " " << it->second.rect.width() << "x"
                              << it->second.rect.height();
        }
    }

    // Starts a loop with a click and, once it has counted a few samples, checks the window
    // while it runs, then stops it.
    void runAndCheck(panels::SensorWindow& w, QPushButton* start, QPushButton* stop, const char* what) {
        const Geometry idle = geometryOf(w);
        bool checked = false;
        int last = -1, changes = 0;
        forms::SetYieldHook([&] {
            if (checked || forms::TransferInFlight()) return;
            // Three samples into the run (whatever count the last run left).
            const int n = panels::PanelState().SampleCount;
            if (n != last) ++changes;
            last = n;
            if (changes < 4) return;
            checked = true;
            forms::SetYieldHook(nullptr);
            expectFits(w, idle, std::string("while ") + what + " runs");
            click(stop);
        });
        click(start);
        forms::SetYieldHook(nullptr);
        settle();
        EXPECT_TRUE(checked) << what << " never counted three samples";
        expectFits(w, idle, std::string("after ") + what);
    }
};

TEST_P(WindowStates, TheWindowFollowsWhatItShowsAndNothingMoves) {
    panels::SensorWindow& w = openWindow();
    Controls c = GetParam().controls(w);
    expectFits(w, geometryOf(w), "as it opens");

    for (const Controls::Toggle& t : c.toggles) {
        Geometry before = geometryOf(w);
        t.on();
        settle();
        expectFits(w, before, t.what + " shown");
        before = geometryOf(w);
        t.off();
        settle();
        expectFits(w, before, t.what + " hidden again");
    }

    Geometry before = geometryOf(w);
    click((*c.mode)[2]);
    settle();
    ASSERT_TRUE(c.verdict->isVisibleTo(&w));
    expectFits(w, before, "\"Test Comm\"");
    if (c.mode->Exists(0)) {
        before = geometryOf(w);
        click((*c.mode)[0]);
        settle();
        expectFits(w, before, "measuring again");
    }

    if (c.collect->isVisibleTo(&w)) runAndCheck(w, c.collect, c.stop, "a collection");
    if (c.sample->isVisibleTo(&w)) runAndCheck(w, c.sample, c.endSampling, "a sampling run");

    // A view switch may move what its view moves; the other view fits as well.
    if (!GetParam().name.ends_with("Compact") && !GetParam().name.ends_with("Full")) return;
    w.Label13_DblClick();
    settle();
    expectFits(w, geometryOf(w), "in the other view");
    w.Label13_DblClick();
    settle();
    expectFits(w, geometryOf(w), "back in its first view");
}

// A run in an operation that shows a frame, then the view switch: the other view opens at the
// size its content needs, whatever the run and the frame left behind.
TEST_P(WindowStates, AViewSwitchAfterARunInAFramedOperationFits) {
    panels::SensorWindow& w = openWindow();
    auto* mf = dynamic_cast<panels::mf::MultiFunctionWindow*>(&w);
    auto* lp = dynamic_cast<panels::lp::LightProxWindow*>(&w);
    forms::OptionArray* measure = mf ? &mf->OptMeasure : lp ? &lp->OptMeasure : nullptr;
    if (!measure || !measure->Exists(4) || !(*measure)[4]->isVisibleTo(&w))
        GTEST_SKIP() << "no Prox-IR operation in this view";
    Controls c = GetParam().controls(w);
    click((*measure)[4]);
    settle();
    runAndCheck(w, c.collect, c.stop, "a collection");
    w.Label13_DblClick();
    settle();
    expectFits(w, geometryOf(w), "in the other view");
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowStates, ::testing::ValuesIn(allWindows()),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

}  // namespace
