// Every sensor window as the start window opens it (its row of the chip table mounts the chip's
// model), as a test parameter, with the controls all of them share found by their names: a
// suite written once runs against all ten.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <string>
#include <vector>

#include "app/chip_table.h"
#include "panels/lightonly/frmTSR63103.h"
#include "panels/lightonly/frmTSR63113.h"
#include "panels/lightprox/frmTSR63115.h"
#include "panels/lightprox/frmTSR63122.h"
#include "panels/multifunction/frmTSR63111.h"
#include "panels/multifunction/frmTSR63118.h"
#include "panels/multifunction/frmTSR63121.h"
#include "panels/multifunction/frmTSR63123.h"
#include "panels/tsr63101/frmTSR63101.h"
#include "panels/tsr63120/frmTSR63120.h"
#include "sensor_trace_fixture.h"
#include "support/reveal.h"
#include "support/window_input.h"
#include "windows/chip_table.h"
#include "windows/frmStartup.h"

namespace everywin {

// The user's double click on the view label, through the window: the other view.
inline void SwitchView(QWidget& w) {
    auto* toggle = w.findChild<QWidget*>(QStringLiteral("Label13"));
    ASSERT_NE(toggle, nullptr) << "no view label";
    testsupport::Reveal(toggle);
    testsupport::WindowDoubleClick(toggle);
    testsupport::Settle();
}

// The user switches to the view that shows the control where the one open hides it.
inline void Showing(QWidget& w, QWidget* c) {
    if (c->isVisible()) return;
    SwitchView(w);
    EXPECT_TRUE(c->isVisible()) << c->objectName().toStdString();
}

// A button pressed and released through the top-level window on the part of it the window
// shows, as a hand clicks it. A button that does not show, or that another control covers
// there, fails the test and is not pressed: its handler would run under click() all the same.
inline bool UserClick(QAbstractButton* b) {
    if (!b) {
        ADD_FAILURE() << "no button";
        return false;
    }
    if (!b->isVisible()) {
        ADD_FAILURE() << '"' << b->text().toStdString() << "\" is hidden: no hand can click it";
        return false;
    }
    testsupport::Reveal(b);
    const QPoint at = testsupport::ShownPoint(b);
    QWidget* hit = testsupport::HitAt(b, at);
    if (hit != b && !b->isAncestorOf(hit)) {
        ADD_FAILURE() << '"' << b->text().toStdString() << "\" is covered by "
                      << (hit ? hit->objectName().toStdString() : std::string("nothing of the window"));
        return false;
    }
    testsupport::WindowPress(b, at);
    testsupport::WindowRelease(b, at);
    return true;
}

struct WindowKind {
    const char* name;   // the start window's entry
    const char* label;  // for test names
    std::function<QWidget*()> window;
    // A chart with a Scale Min box, whose span may be negative (an upside-down chart).
    bool scaleMin;
};

inline void PrintTo(const WindowKind& k, std::ostream* os) {
    *os << k.name;
}

template <class W>
std::function<QWidget*()> Instance() {
    return [] { return static_cast<QWidget*>(&W::Default()); };
}

inline std::vector<WindowKind> Kinds() {
    return {
        {"TSR63101/2", "TSR63101", Instance<frmTSR63101>(), false},
        {"TSR63103/4", "TSR63103", Instance<frmTSR63103>(), false},
        {"TSR63111", "TSR63111", Instance<frmTSR63111>(), true},
        {"TSR63113", "TSR63113", Instance<frmTSR63113>(), false},
        {"TSR63115", "TSR63115", Instance<frmTSR63115>(), true},
        {"TSR63118", "TSR63118", Instance<frmTSR63118>(), true},
        {"TSR63120", "TSR63120", Instance<frmTSR63120>(), false},
        {"TSR63121", "TSR63121", Instance<frmTSR63121>(), true},
        {"TSR63122", "TSR63122", Instance<frmTSR63122>(), true},
        {"TSR63123", "TSR63123", Instance<frmTSR63123>(), true},
    };
}

class EveryWindowFixture : public sensortest::SensorTraceFixture,
                           public ::testing::WithParamInterface<WindowKind> {
protected:
    void TearDown() override {
        win::SetChipTable({});
        SensorTraceFixture::TearDown();
    }

    // The entry chosen in the start window; the window shown and active.
    QWidget& openKind() {
        app::InstallChipTable(backend->board());
        frmStartup& start = frmStartup::Default();
        const int row = start.cboDeviceSelect->findText(QString::fromLatin1(GetParam().name));
        EXPECT_GE(row, 0) << GetParam().name;
        start.cboDeviceSelect->setCurrentIndex(row);
        start.cboDeviceSelect_Click();
        QWidget* w = GetParam().window();
        EXPECT_TRUE(w->isVisible());
        w->activateWindow();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        clearTrace();
        return *w;
    }

    // The user switches to the view that shows the control where the one open hides it.
    static void showing(QWidget& w, QWidget* c) { Showing(w, c); }
    // A click into the box (in the view that shows it), everything in it selected, the text
    // typed in its place.
    static void typeInto(QWidget& w, QLineEdit* box, const QString& text) {
        showing(w, box);
        testsupport::ClickShown(box);
        testsupport::WindowKey(box, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            testsupport::WindowKey(box, Qt::Key_Delete);
        else
            testsupport::WindowType(box, text);
    }

    // A control of the window by its name (a control array's element 0 by name_0).
    template <class T>
    static T* control(QWidget& w, const char* name) {
        const QString n = QString::fromLatin1(name);
        T* c = w.findChild<T*>(n);
        if (!c) c = w.findChild<T*>(n + QStringLiteral("_0"));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};

inline std::string KindName(const ::testing::TestParamInfo<WindowKind>& info) {
    return info.param.label;
}

}  // namespace everywin

#define LUXBENCH_EVERY_WINDOW(suite)                                                       \
    INSTANTIATE_TEST_SUITE_P(EveryWindow, suite, ::testing::ValuesIn(::everywin::Kinds()), \
                             ::everywin::KindName)
