// Every window in every view on the screen the test runs on (ctest runs this suite on a
// 1920 x 1080, a 1366 x 768 and the default offscreen screen): the window lies on the screen,
// no control is lost outside it, on a full-HD screen nothing is clipped or scrolled away, and
// every caption shows whole at its layout size.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <functional>
#include <string>

#include "panels/lightonly/frmTSR63103.h"
#include "panels/lightonly/frmTSR63113.h"
#include "panels/lightprox/ALS_Batch.h"
#include "panels/lightprox/frmTSR63115.h"
#include "panels/lightprox/frmTSR63122.h"
#include "panels/multifunction/frm63118INTR.h"
#include "panels/multifunction/frmProxOff.h"
#include "panels/multifunction/frmTSR63111.h"
#include "panels/multifunction/frmTSR63118.h"
#include "panels/multifunction/frmTSR63121.h"
#include "panels/multifunction/frmTSR63123.h"
#include "panels/tsr63101/frmTSR63101.h"
#include "panels/tsr63120/frmTSR63120.h"
#include "sim/tsr63118.h"
#include "support/caption_fit.h"
#include "windows/frmAbout2.h"
#include "windows/frmGPIO.h"
#include "windows/frmI2C_General.h"
#include "windows/frmScriptOps.h"
#include "windows/frmStartup.h"
#include "windows_fixture.h"

using testsupport::CaptionOverflow;
using testsupport::describe;

namespace {

struct WindowView {
    std::string name;
    std::function<forms::Form&()> open;
};

forms::Form& sensorView(panels::SensorWindow& w, bool developer) {
    if (developer) w.Label13_DblClick();  // the load leaves the compact view
    w.Show();
    return w;
}

template <class F>
WindowView plain(const char* name) {
    return {name, []() -> forms::Form& {
                F& w = F::Default();
                w.Show();
                return w;
            }};
}

std::vector<WindowView> allViews() {
    return {
        plain<frmStartup>("StartWindow"),
        plain<frmAbout2>("AboutBox"),
        plain<frmI2C_General>("Console"),
        plain<frmGPIO>("Gpio"),
        plain<frmScriptOps>("ScriptWindow"),
        plain<frm63118INTR>("InterruptWindow"),
        plain<frmProxOff>("ProxOff"),
        plain<ALS_Batch>("AlsBatch"),
        plain<frmTSR63101>("Tsr63101"),
        {"Tsr63118Compact",
         []() -> forms::Form& {
             frmProxOff::Default().Hide();
             return sensorView(frmTSR63118::Default(), false);
         }},
        {"Tsr63118Developer",
         []() -> forms::Form& {
             frmProxOff::Default().Hide();
             return sensorView(frmTSR63118::Default(), true);
         }},
        {"Tsr63111Compact", []() -> forms::Form& { return sensorView(frmTSR63111::Default(), false); }},
        {"Tsr63111Developer", []() -> forms::Form& { return sensorView(frmTSR63111::Default(), true); }},
        {"Tsr63121Compact", []() -> forms::Form& { return sensorView(frmTSR63121::Default(), false); }},
        {"Tsr63121Developer", []() -> forms::Form& { return sensorView(frmTSR63121::Default(), true); }},
        {"Tsr63123Compact", []() -> forms::Form& { return sensorView(frmTSR63123::Default(), false); }},
        {"Tsr63123Developer", []() -> forms::Form& { return sensorView(frmTSR63123::Default(), true); }},
        // The light-only windows have one view.
        plain<frmTSR63103>("Tsr63103"),
        plain<frmTSR63113>("Tsr63113"),
        {"Tsr63115Reduced", []() -> forms::Form& { return sensorView(frmTSR63115::Default(), false); }},
        {"Tsr63115Full", []() -> forms::Form& { return sensorView(frmTSR63115::Default(), true); }},
        {"Tsr63120Compact", []() -> forms::Form& { return sensorView(frmTSR63120::Default(), false); }},
        {"Tsr63120Developer", []() -> forms::Form& { return sensorView(frmTSR63120::Default(), true); }},
        {"Tsr63122Reduced", []() -> forms::Form& { return sensorView(frmTSR63122::Default(), false); }},
        {"Tsr63122Full", []() -> forms::Form& { return sensorView(frmTSR63122::Default(), true); }},
    };
}

// A scroll area's viewport, or the console's own scrolling frame: what lies beyond it is
// reached by scrolling, not lost.
bool isScrollPort(const QWidget* w) {
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(w ? w->parentWidget() : nullptr))
        return area->viewport() == w;
    return w && w->objectName() == QLatin1String("pbouter");
}

bool insideScrollArea(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p)) return true;
    return false;
}

// The controls a person sees: shown, not the scroll bars' parts, not a grid's cells.
std::vector<QWidget*> visibleControls(QWidget& window) {
    std::vector<QWidget*> out;
    for (QWidget* c : window.findChildren<QWidget*>()) {
        if (!c->isVisibleTo(&window) || c->isWindow()) continue;
        const QWidget* p = c->parentWidget();
        if (qobject_cast<const QAbstractScrollArea*>(p) && !isScrollPort(c)) continue;  // its bars
        out.push_back(c);
    }
    return out;
}

class WindowLayout : public testsupport::WindowsFixture, public ::testing::WithParamInterface<WindowView> {
protected:
    void SetUp() override {
        WindowsFixture::SetUp();
        backend->board()->mount(0x44, std::make_shared<sim::Tsr63118>(sim::Scene::fixed({})));
        lnk::Shared().ChipRevision = QStringLiteral("B");
    }

    forms::Form& openView() {
        forms::Form& w = GetParam().open();
        testsupport::RunQueued();
        return w;
    }
};

TEST_P(WindowLayout, TheWindowLiesOnItsScreenAndEveryControlCanBeReached) {
    forms::Form& w = openView();
    const QRect avail = w.screen()->availableGeometry();
    const bool fullHd = avail.width() >= 1920 && avail.height() >= 1040;
    EXPECT_TRUE(avail.contains(w.frameGeometry()))
        << "window " << w.frameGeometry().width() << "x" << w.frameGeometry().height() << " on a screen of "
        << avail.width() << "x" << avail.height();
    if (fullHd) {
        // Its natural size fits a full-HD screen: nothing has to scroll.
        EXPECT_LE(w.sizeHint().width(), avail.width());
        EXPECT_LE(w.sizeHint().height(), avail.height() - 34);
        for (QScrollArea* a : w.findChildren<QScrollArea*>()) {
            EXPECT_FALSE(a->horizontalScrollBar()->isVisibleTo(&w)) << describe(a);
            EXPECT_FALSE(a->verticalScrollBar()->isVisibleTo(&w)) << describe(a);
        }
    }
    for (QWidget* c : visibleControls(w)) {
        // Walk up to the window: each parent must hold the control, except that a scroll port
        // may cut it (the bars reach it) on a screen too small for the window.
        QRect r = c->rect();
        const QWidget* child = c;
        for (const QWidget* p = c->parentWidget(); p; child = p, p = p->parentWidget()) {
            r.translate(child->pos());
            if (isScrollPort(p) && !fullHd) break;
            if (!p->rect().contains(r)) {
                ADD_FAILURE() << describe(c) << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                              << r.height() << " is cut by " << describe(p) << " of " << p->width() << "x"
                              << p->height();
                break;
            }
            if (p == &w) break;
        }
    }
}

TEST_P(WindowLayout, TheChartKeepsItsPixelSizes) {
    forms::Form& w = openView();
    if (auto* outer = w.findChild<QWidget*>(QStringLiteral("Picture2"))) {
        EXPECT_EQ(outer->size(), QSize(504, 360));
        auto* plot = w.findChild<QWidget*>(QStringLiteral("Picture1"));
        ASSERT_NE(plot, nullptr);
        EXPECT_EQ(plot->size(), QSize(404, 304));
        EXPECT_EQ(plot->parentWidget(), outer);
    }
}

TEST_P(WindowLayout, EveryCaptionShowsWhole) {
    forms::Form& w = openView();
    for (QWidget* c : visibleControls(w))
        EXPECT_EQ(CaptionOverflow(c), 0) << describe(c) << " (pixels short)";
}

TEST_P(WindowLayout, ASmallerScreenScrollsWhatDoesNotFit) {
    forms::Form& w = openView();
    for (QScrollArea* a : w.findChildren<QScrollArea*>()) {
        if (!a->widget() || !insideScrollArea(a->widget(), &w)) continue;
        const QSize content = a->widget()->size();
        const QSize port = a->viewport()->size();
        // Whatever the port cannot show, a bar reaches: its range covers the hidden part.
        if (content.width() > port.width()) {
            EXPECT_GE(a->horizontalScrollBar()->maximum(), content.width() - port.width()) << describe(a);
        }
        if (content.height() > port.height()) {
            EXPECT_GE(a->verticalScrollBar()->maximum(), content.height() - port.height()) << describe(a);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowLayout, ::testing::ValuesIn(allViews()),
                         [](const ::testing::TestParamInfo<WindowView>& info) { return info.param.name; });

}  // namespace
