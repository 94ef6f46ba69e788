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

#include "panels/multifunction/frm63118INTR.h"
#include "panels/multifunction/frmProxOff.h"
#include "panels/multifunction/frmTSR63111.h"
#include "panels/multifunction/frmTSR63118.h"
#include "sim/tsr63118.h"
#include "windows/frmAbout2.h"
#include "windows/frmGPIO.h"
#include "windows/frmI2C_General.h"
#include "windows/frmScriptOps.h"
#include "windows/frmStartup.h"
#include "windows_fixture.h"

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

std::string describe(const QWidget* c) {
    std::string s = c->metaObject()->className();
    if (!c->objectName().isEmpty()) s += " " + c->objectName().toStdString();
    if (auto* b = qobject_cast<const QAbstractButton*>(c)) s += " \"" + b->text().toStdString() + "\"";
    if (auto* l = qobject_cast<const QLabel*>(c)) s += " \"" + l->text().toStdString() + "\"";
    if (auto* g = qobject_cast<const QGroupBox*>(c)) s += " \"" + g->title().toStdString() + "\"";
    return s;
}

// The caption's visible text: an access-key ampersand takes no room, a doubled one is one.
QString shown(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// How much wider the caption is than the room its control gives it (0 when it fits).
int overflow(const QWidget* c) {
    const QFontMetrics fm(c->font());
    auto widest = [&](const QString& text) {
        int w = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
        return w;
    };
    if (auto* l = qobject_cast<const QLabel*>(c)) {
        if (l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText) return 0;
        const int margin = 2 * l->margin() + (l->indent() > 0 ? l->indent() : 0);
        return std::max(0, widest(l->text()) + margin - l->contentsRect().width());
    }
    if (qobject_cast<const QCheckBox*>(c) || qobject_cast<const QRadioButton*>(c))
        return std::max(0, c->sizeHint().width() - c->width());
    if (auto* b = qobject_cast<const QPushButton*>(c)) {
        if (b->text().isEmpty()) return 0;
        // The room the style gives a caption: the button less its bevel and margins.
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        return std::max(0, widest(shown(b->text())) - room.width());
    }
    if (auto* g = qobject_cast<const QGroupBox*>(c)) {
        if (g->title().isEmpty()) return 0;
        return std::max(0, widest(shown(g->title())) + 8 - g->width());
    }
    return 0;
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

TEST_P(WindowLayout, EveryCaptionShowsWhole) {
    forms::Form& w = openView();
    for (QWidget* c : visibleControls(w)) EXPECT_EQ(overflow(c), 0) << describe(c) << " (pixels short)";
}

TEST_P(WindowLayout, ASmallerScreenScrollsWhatDoesNotFit) {
    forms::Form& w = openView();
    for (QScrollArea* a : w.findChildren<QScrollArea*>()) {
        if (!a->widget() || !insideScrollArea(a->widget(), &w)) continue;
        const QSize content = a->widget()->size();
        const QSize port = a->viewport()->size();
        // Whatever the port cannot show, a bar reaches: its range covers the hidden part.
        if (content.width() > port.width())
            EXPECT_GE(a->horizontalScrollBar()->maximum(), content.width() - port.width()) << describe(a);
        if (content.height() > port.height())
            EXPECT_GE(a->verticalScrollBar()->maximum(), content.height() - port.height()) << describe(a);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowLayout, ::testing::ValuesIn(allViews()),
                         [](const ::testing::TestParamInfo<WindowView>& info) { return info.param.name; });

}  // namespace
