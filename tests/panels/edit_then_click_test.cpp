// A click right after editing a box, in every window and every box with a lost-focus handler.
// The press moves the focus out of the box, and the box's handler runs (and yields) before the
// press reaches the clicked control: a release that comes meanwhile must wait for it, so the
// click runs once, after the handler, and nothing stays drawn pressed. The click comes through
// the top-level window, as the window system delivers it.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QThread>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lightprox_fixture.h"
#include "mf_window_param.h"
#include "panels/common/chart.h"
#include "panels/common/register_panel.h"
#include "panels/common/sensor_window.h"
#include "panels/lightonly/frmTSR63103.h"
#include "panels/lightonly/frmTSR63113.h"
#include "panels/tsr63101/frmTSR63101.h"
#include "panels/tsr63120/frmTSR63120.h"
#include "platform/forms/controls.h"
#include "platform/forms/doevents.h"
#include "sensor_trace_fixture.h"
#include "sim/tsr63101.h"
#include "sim/tsr63103.h"
#include "sim/tsr63115.h"
#include "sim/tsr63118.h"
#include "sim/tsr63120.h"
#include "support/window_input.h"

namespace {

using namespace testsupport;

// One window: its chip, how the start window opens it, the boxes whose focus loss runs a
// handler, and an option and a button whose click sends requests.
struct Window {
    std::string name;
    std::function<std::shared_ptr<sim::I2cDevice>()> chip;
    std::function<QWidget&()> open;
    std::function<std::vector<QLineEdit*>(QWidget&)> boxes;
    std::function<QAbstractButton*(QWidget&)> option;
    std::function<QAbstractButton*(QWidget&)> button;
};

// A window larger than the screen scrolls: the user brings a control into sight before clicking.
void Reveal(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w, 8, 8);
}

void PrintTo(const Window& w, std::ostream* os) {
    *os << w.name;
}

// The first option of these arrays the window shows that is not selected yet.
QAbstractButton* FreeOption(std::initializer_list<const forms::OptionArray*> arrays) {
    for (const forms::OptionArray* options : arrays)
        for (int i : options->Indexes()) {
            QAbstractButton* b = (*options)[i];
            // "Test Comm" runs a test of its own.
            if (b->isVisible() && b->isEnabled() && !b->isChecked() &&
                b->text() != QStringLiteral("Test Comm"))
                return b;
        }
    return nullptr;
}

// The first of these buttons the window shows.
QAbstractButton* ShownButton(std::initializer_list<QAbstractButton*> buttons) {
    for (QAbstractButton* b : buttons)
        if (b && b->isVisible() && b->isEnabled()) return b;
    return nullptr;
}

std::vector<QLineEdit*> Shown(std::vector<QLineEdit*> boxes) {
    std::vector<QLineEdit*> out;
    for (QLineEdit* b : boxes)
        if (b && b->isVisible() && b->isEnabled()) out.push_back(b);
    return out;
}

// The interval box and the register panel's write boxes.
std::vector<QLineEdit*> ChartAndRegisters(panels::ChartPanel* chart, panels::RegisterPanel* regs) {
    std::vector<QLineEdit*> boxes{chart->txtInterval};
    for (int i : regs->txtRegHex.Indexes()) boxes.push_back(regs->txtRegHex[i]);
    return Shown(boxes);
}

Window Mf(const paneltest::MfWindowKind& k) {
    using W = panels::mf::MultiFunctionWindow;
    return {k.name,
            [model = k.model] { return std::make_shared<sim::Tsr63118>(sim::Scene::fixed({}), model); },
            [show = k.show]() -> QWidget& { return show(); },
            [](QWidget& w) { return ChartAndRegisters(static_cast<W&>(w).Chart, static_cast<W&>(w).Frame2); },
            [](QWidget& w) {
                return FreeOption({&static_cast<W&>(w).OptITime, &static_cast<W&>(w).OptMeasure});
            },
            [](QWidget& w) {
                return ShownButton({static_cast<W&>(w).Frame2->cmdRDReg[0], static_cast<W&>(w).cmdRead_ADC});
            }};
}

Window Lp(const lptest::LightProxKind& k) {
    using W = panels::lp::LightProxWindow;
    return {k.name,
            [model = k.model, light = k.light] {
                return std::make_shared<sim::Tsr63115>(sim::Scene::fixed(light), model);
            },
            [show = k.show]() -> QWidget& {
                W& w = show();
                w.Show();
                return w;
            },
            [](QWidget& w) { return ChartAndRegisters(static_cast<W&>(w).Chart, static_cast<W&>(w).Frame2); },
            [](QWidget& w) {
                return FreeOption({&static_cast<W&>(w).OptITime, &static_cast<W&>(w).OptMeasure});
            },
            [](QWidget& w) {
                return ShownButton({static_cast<W&>(w).Frame2->cmdRDReg[0], static_cast<W&>(w).cmdRead_ADC});
            }};
}

template <class W>
Window Lo(const char* name, sim::Tsr63103::Options options) {
    return {name,
            [options] {
                return std::make_shared<sim::Tsr63103>(sim::Scene::fixed({500, 0, 0, 0}), options);
            },
            []() -> QWidget& {
                W& w = W::Default();
                w.Show();
                return w;
            },
            [](QWidget& w) { return Shown({static_cast<W&>(w).txtInterval}); },
            [](QWidget& w) {
                return FreeOption({&static_cast<W&>(w).OptITime, &static_cast<W&>(w).OptGain});
            },
            [](QWidget& w) { return ShownButton({static_cast<W&>(w).cmdRead_Measurements}); }};
}

Window T120() {
    return {"TSR63120",
            [] {
                return std::make_shared<sim::Tsr63120>(
                    sim::Scene::fixed({.ambientLux = 500, .infrared = 100}), sim::Tsr63120::Options{500000});
            },
            []() -> QWidget& {
                frmTSR63120& w = frmTSR63120::Default();
                w.Show();
                return w;
            },
            [](QWidget& w) { return Shown({static_cast<frmTSR63120&>(w).txtInterval}); },
            [](QWidget& w) {
                auto& t = static_cast<frmTSR63120&>(w);
                return FreeOption({&t.OptPwr, &t.OptITime, &t.OptGain});
            },
            [](QWidget& w) {
                auto& t = static_cast<frmTSR63120&>(w);
                return ShownButton({t.cmdRead_ADC});
            }};
}

Window T101() {
    return {"TSR63101",
            [] {
                sim::Tsr63101::Options o = sim::Tsr63101::Options::tsr63102(0x44);
                return std::make_shared<sim::Tsr63101>(
                    sim::Scene::fixed({.ambientLux = 1000, .infrared = 290}), o);
            },
            []() -> QWidget& {
                frmTSR63101& w = frmTSR63101::Default();
                w.Show();
                return w;
            },
            [](QWidget& w) { return Shown({static_cast<frmTSR63101&>(w).txtInterval}); },
            [](QWidget& w) { return FreeOption({&static_cast<frmTSR63101&>(w).OptMode}); },
            [](QWidget& w) { return ShownButton({static_cast<frmTSR63101&>(w).cmdSetMode}); }};
}

std::vector<Window> AllWindows() {
    std::vector<Window> out;
    for (const paneltest::MfWindowKind& k : paneltest::MfKinds()) out.push_back(Mf(k));
    for (const lptest::LightProxKind& k : lptest::LightProxKinds()) out.push_back(Lp(k));
    out.push_back(Lo<frmTSR63103>("TSR63103", sim::Tsr63103::Options::tsr63103()));
    out.push_back(Lo<frmTSR63113>("TSR63113", sim::Tsr63103::Options::tsr63113()));
    out.push_back(T120());
    out.push_back(T101());
    return out;
}

// How the click arrives after the typing.
enum class Click {
    Slow,    // the press handled to its end before the release comes: the reference
    Tap,     // press and release both waiting before the press is handled
    InHold,  // press and release both arriving while the input is held
};

class EditThenClick : public sensortest::SensorTraceFixture, public ::testing::WithParamInterface<Window> {
protected:
    struct Outcome {
        std::vector<std::string> requests;
        bool selected = false;
        bool leftDown = false;
        bool ran = false;  // the case exists in this window
    };

    // A freshly loaded window and chip, in the view it opens with or in the other; the box
    // focused by a click and typed into, then one click on the option or the button.
    Outcome run(bool otherView, size_t boxIndex, bool onOption, Click how) {
        forms::ResetRuntime();
        panels::ResetSharedState();
        panels::ResetExitPending();
        backend->board()->unmountAll();
        backend->board()->mount(0x44, GetParam().chip());
        frmI2C_General::Default().Hide();
        QWidget& w = GetParam().open();
        if (otherView) static_cast<panels::SensorWindow&>(w).Label13_DblClick();
        // Room for the whole window: what this suite clicks must be under the pointer, whatever
        // the test screen's size.
        w.resize(2400, 1600);
        w.activateWindow();
        Settle();
        Outcome out;
        const std::vector<QLineEdit*> boxes = GetParam().boxes(w);
        if (boxIndex >= boxes.size()) return out;
        QLineEdit* box = boxes[boxIndex];
        QAbstractButton* target = onOption ? GetParam().option(w) : GetParam().button(w);
        // Not every view shows a control of these kinds.
        if (!target) return out;
        out.ran = true;
        Settle();
        Reveal(box);
        WindowClick(box);
        Settle();
        EXPECT_EQ(QApplication::focusWidget(), box);
        box->selectAll();
        WindowType(box, QStringLiteral("25"));
        Reveal(target);
        Settle();
        clearTrace();
        switch (how) {
            case Click::Slow:
                WindowPress(target);
                Settle();
                WindowRelease(target);
                break;
            case Click::Tap:
                QueueWindowTap(target);
                // The handler's yield then takes the system's events too, as after any pause.
                QThread::msleep(3);
                break;
            case Click::InHold: {
                const forms::InputHold held;
                WindowClick(target);
                break;
            }
        }
        Settle();
        out.requests = requests();
        out.selected = target->isChecked();
        out.leftDown = target->isDown();
        return out;
    }

    void check(bool onOption) {
        // The boxes each view shows: the table is read from the window itself.
        int boxes = 0;
        for (bool otherView : {false, true}) {
            for (size_t box = 0;; ++box) {
                SCOPED_TRACE((otherView ? "other view, box " : "box ") + std::to_string(box));
                const Outcome slow = run(otherView, box, onOption, Click::Slow);
                if (!slow.ran) break;
                ++boxes;
                ASSERT_FALSE(slow.requests.empty()) << "the click sends nothing to compare with";
                for (Click how : {Click::Tap, Click::InHold}) {
                    SCOPED_TRACE(how == Click::Tap ? "a quick tap" : "a click held");
                    const Outcome o = run(otherView, box, onOption, how);
                    EXPECT_EQ(o.requests, slow.requests) << "the click ran other than once";
                    EXPECT_FALSE(o.leftDown) << "the control is left drawn pressed";
                    if (onOption) {
                        EXPECT_TRUE(o.selected);
                    }
                }
            }
        }
        EXPECT_GT(boxes, 0) << "no box with a lost-focus handler";
    }
};

TEST_P(EditThenClick, AnOptionClickedOnceRunsOnce) {
    check(true);
}

TEST_P(EditThenClick, AButtonClickedOnceRunsOnce) {
    check(false);
}

INSTANTIATE_TEST_SUITE_P(Windows, EditThenClick, ::testing::ValuesIn(AllWindows()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
