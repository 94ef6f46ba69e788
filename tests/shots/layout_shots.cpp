// Screenshots of every window in every view, as the screen shows them: each window is shown
// alone at the screen's top-left corner and the whole screen is saved, so a window that does
// not fit shows its cut edge. Run under a virtual X display of the size to look at:
//     xvfb-run -a -s "-screen 0 1366x768x24" build/tests/luxbench_layout_shots OUTDIR
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/startup.h"
#include "link/link_state.h"
#include "panels/common/panel_state.h"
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
#include "platform/forms/dialogs.h"
#include "platform/forms/form.h"
#include "platform/usbkit/usbkit.h"
#include "sim/simbackend.h"
#include "sim/tsr63101.h"
#include "sim/tsr63103.h"
#include "sim/tsr63115.h"
#include "sim/tsr63118.h"
#include "sim/tsr63120.h"
#include "windows/frmAbout2.h"
#include "windows/frmGPIO.h"
#include "windows/frmI2C_General.h"
#include "windows/frmScriptOps.h"
#include "windows/frmStartup.h"

namespace {

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

struct Shot {
    const char* name;
    std::function<forms::Form&()> show;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    auto backend = std::make_shared<sim::SimBackend>(0x1234);
    backend->setTransferTimeUs(0);
    usbkit::SetBackend(backend);
    lnk::Link().VendorIdSetting = 0x1234;
    // Boxes and file dialogs answer at once (OK, Cancel), so no modal loop stops the run.
    forms::ScriptedDialogs dialogs;
    forms::SetDialogs(&dialogs);
    app::InstallWindows(backend->board());
    backend->board()->mount(0x44, std::make_shared<sim::Tsr63118>(sim::Scene::bench()));

    auto dblView = [](panels::SensorWindow& w) { w.Label13_DblClick(); };
    const std::vector<Shot> shots = {
        {"start",
         []() -> forms::Form& {
             auto& w = frmStartup::Default();
             w.Show();
             return w;
         }},
        {"about",
         []() -> forms::Form& {
             auto& w = frmAbout2::Default();
             w.Show();
             return w;
         }},
        {"console",
         []() -> forms::Form& {
             auto& w = frmI2C_General::Default();
             w.Show();
             return w;
         }},
        {"gpio",
         []() -> forms::Form& {
             auto& w = frmGPIO::Default();
             w.Show();
             return w;
         }},
        {"script",
         []() -> forms::Form& {
             auto& w = frmScriptOps::Default();
             w.Show();
             return w;
         }},
        {"tsr63118-compact",
         []() -> forms::Form& {
             frmProxOff::Default().Hide();
             auto& w = frmTSR63118::Default();
             w.Show();
             return w;
         }},
        {"tsr63118-developer",
         [&]() -> forms::Form& {
             auto& w = frmTSR63118::Default();
             dblView(w);
             w.Show();
             return w;
         }},
        // The chart's labels at their widest: the proximity unit and a ten-second interval.
        {"tsr63118-developer-prox-10s",
         [&]() -> forms::Form& {
             auto& w = frmTSR63118::Default();
             w.OptMeasure.setValue(7, true);  // "Prox. Cont"
             w.Chart->txtInterval->setText(QStringLiteral("10000"));
             w.Chart->txtInterval_LostFocus();
             w.Show();
             return w;
         }},
        {"interrupt",
         []() -> forms::Form& {
             auto& w = frm63118INTR::Default();
             w.Show();
             return w;
         }},
        {"proxoff",
         []() -> forms::Form& {
             auto& w = frmProxOff::Default();
             w.Show();
             return w;
         }},
        {"als-batch",
         [&]() -> forms::Form& {
             // After one run under a fluorescent lamp, so the labels and options are filled.
             backend->board()->mount(0x44, std::make_shared<sim::Tsr63115>(sim::Scene::fluorescent()));
             auto& w = ALS_Batch::Default();
             w.Show();
             w.cmdScript1_Click();
             backend->board()->mount(0x44, std::make_shared<sim::Tsr63118>(sim::Scene::bench()));
             return w;
         }},
        {"tsr63111-compact",
         []() -> forms::Form& {
             auto& w = frmTSR63111::Default();
             w.Show();
             return w;
         }},
        {"tsr63111-developer",
         [&]() -> forms::Form& {
             auto& w = frmTSR63111::Default();
             dblView(w);
             w.Show();
             return w;
         }},
        {"tsr63121-compact",
         []() -> forms::Form& {
             auto& w = frmTSR63121::Default();
             w.Show();
             return w;
         }},
        {"tsr63121-compact-test-comm",
         []() -> forms::Form& {
             auto& w = frmTSR63121::Default();
             w.OptMode[2]->click();
             w.Show();
             return w;
         }},
        {"tsr63121-developer",
         [&]() -> forms::Form& {
             auto& w = frmTSR63121::Default();
             dblView(w);
             w.Show();
             return w;
         }},
        {"tsr63123-compact",
         []() -> forms::Form& {
             auto& w = frmTSR63123::Default();
             w.Show();
             return w;
         }},
        {"tsr63123-developer",
         [&]() -> forms::Form& {
             auto& w = frmTSR63123::Default();
             dblView(w);
             w.Show();
             return w;
         }},
        // The light-and-proximity window on its own model: the reduced view the load leaves,
        // then the full view with a paired measurement in its boxes.
        {"tsr63115-reduced",
         [&]() -> forms::Form& {
             backend->board()->mount(0x44, std::make_shared<sim::Tsr63115>(sim::Scene::bench()));
             auto& w = frmTSR63115::Default();
             w.Show();
             return w;
         }},
        // The reduced view with the frame "(Prox-IR) Calculated" shows, and "Test Comm"'s result.
        {"tsr63115-reduced-prox-ir",
         [&]() -> forms::Form& {
             auto& w = frmTSR63115::Default();
             w.OptMeasure[4]->click();
             w.OptMode[2]->click();
             w.Show();
             return w;
         }},
        {"tsr63115-full",
         [&]() -> forms::Form& {
             auto& w = frmTSR63115::Default();
             dblView(w);
             w.OptMeasure[4]->click();
             w.cmdProx_IR_Click();
             w.Show();
             return w;
         }},
        // The engineering frames the stored layout hides, as the adjusted operation, the
        // stability box and automatic gain show them.
        {"tsr63115-engineering",
         [&]() -> forms::Form& {
             auto& w = frmTSR63115::Default();
             w.OptMeasure.setValue(9, true);
             w.ChStab->setValue(1);
             w.FrProxIRStab->setVisible(true);
             w.Frame13->setVisible(true);
             w.OptGainMode.setValue(1, true);
             w.cmdProx_IR_Click();
             w.Show();
             return w;
         }},
        // The second layout on its model without light sensing, the same two views.
        {"tsr63122-reduced",
         [&]() -> forms::Form& {
             backend->board()->mount(0x44, std::make_shared<sim::Tsr63115>(
                                               sim::Scene::bench(), sim::Tsr63115::Options::tsr63122()));
             auto& w = frmTSR63122::Default();
             w.Show();
             return w;
         }},
        {"tsr63122-full",
         [&]() -> forms::Form& {
             auto& w = frmTSR63122::Default();
             dblView(w);
             w.OptMeasure[4]->click();
             w.cmdProx_IR_Click();
             w.Show();
             return w;
         }},
    };
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QString suffix = QStringLiteral("-%1x%2.png").arg(screen.width()).arg(screen.height());
    for (const Shot& s : shots) {
        for (forms::Form* f : forms::LoadedForms()) f->hide();
        forms::Form& w = s.show();
        w.move(0, 0);
        w.raise();
        settle(600);
        if (qEnvironmentVariableIsSet("SHOTS_DEBUG"))
            for (QWidget* c : w.findChildren<QWidget*>())
                if (c->isVisibleTo(&w) && c->sizeHint().width() > 500)
                    std::printf("  wide %s %s %d\n", c->metaObject()->className(),
                                qPrintable(c->objectName()), c->sizeHint().width());
        const QString file = out + QStringLiteral("/") + QString::fromLatin1(s.name) + suffix;
        QGuiApplication::primaryScreen()->grabWindow(0).save(file);
        std::printf("%s: window %dx%d, hint %dx%d, min %dx%d\n", qPrintable(file), w.frameGeometry().width(),
                    w.frameGeometry().height(), w.sizeHint().width(), w.sizeHint().height(),
                    w.minimumSizeHint().width(), w.minimumSizeHint().height());
    }
    // A light-only window, idle and with a collection running on its own chip model. "Manual
    // Re-Scale" starts the run with a full scale above the bench scene's reading.
    const auto lightOnly = [&](const char* name, sim::Tsr63103::Options model,
                               panels::lo::LightOnlyWindow& (*open)(), const char* scale) {
        for (forms::Form* f : forms::LoadedForms()) f->hide();
        backend->board()->mount(0x44, std::make_shared<sim::Tsr63103>(sim::Scene::bench(), model));
        panels::lo::LightOnlyWindow& w = open();
        w.Show();
        w.move(0, 0);
        w.raise();
        settle(600);
        const QString idle = out + QStringLiteral("/") + QString::fromLatin1(name) + suffix;
        QGuiApplication::primaryScreen()->grabWindow(0).save(idle);
        std::printf("%s: window %dx%d\n", qPrintable(idle), w.frameGeometry().width(),
                    w.frameGeometry().height());
        // The chip leaves reset once its command register is written (the TSR63113 window's
        // load has written it already).
        w.cmdSetCommand_Click();
        // The communication test's result and the run's timing row both show while it runs.
        w.OptMode[2]->click();
        w.txtInterval->setText(QStringLiteral("20"));
        w.ChkIpol->setValue(1);
        const QString running =
            out + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral("-collecting") + suffix;
        QTimer::singleShot(6000, &w, [&w, running] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(running);
            std::printf("%s\n", qPrintable(running));
            w.cmdStopData_Click();
        });
        w.txtScale->setText(QString::fromLatin1(scale));
        w.cmdScale_Click();
    };
    lightOnly(
        "tsr63103", sim::Tsr63103::Options::tsr63103(),
        []() -> panels::lo::LightOnlyWindow& { return frmTSR63103::Default(); }, "40000");
    lightOnly(
        "tsr63113", sim::Tsr63103::Options::tsr63113(),
        []() -> panels::lo::LightOnlyWindow& { return frmTSR63113::Default(); }, "20000");
    // The TSR63101/2 window, idle and with a collection of diode 1 running on its chip model.
    {
        for (forms::Form* f : forms::LoadedForms()) f->hide();
        backend->board()->mount(0x44, std::make_shared<sim::Tsr63101>(sim::Scene::bench()));
        frmTSR63101& w = frmTSR63101::Default();
        w.Show();
        w.move(0, 0);
        w.raise();
        settle(600);
        const QString idle = out + QStringLiteral("/tsr63101") + suffix;
        QGuiApplication::primaryScreen()->grabWindow(0).save(idle);
        std::printf("%s: window %dx%d\n", qPrintable(idle), w.frameGeometry().width(),
                    w.frameGeometry().height());
        w.Lst63101_Mode->setCurrentRow(2);
        w.Lst63101_Mode_MouseUp();
        const QString running = out + QStringLiteral("/tsr63101-collecting") + suffix;
        QTimer::singleShot(6000, &w, [&w, running] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(running);
            std::printf("%s\n", qPrintable(running));
            w.cmdStopData_Click();
        });
        w.cmdCollectData_Click();
    }
    // The TSR63120 window on its own chip model: the compact view the load leaves, the full
    // view, and the full view with a collection running.
    {
        for (forms::Form* f : forms::LoadedForms()) f->hide();
        backend->board()->mount(0x44, std::make_shared<sim::Tsr63120>(sim::Scene::bench()));
        frmTSR63120& w = frmTSR63120::Default();
        w.Show();
        w.move(0, 0);
        w.raise();
        settle(600);
        const QString compact = out + QStringLiteral("/tsr63120-compact") + suffix;
        QGuiApplication::primaryScreen()->grabWindow(0).save(compact);
        std::printf("%s: window %dx%d\n", qPrintable(compact), w.frameGeometry().width(),
                    w.frameGeometry().height());
        // The compact view with the communication test's result and a collection running.
        w.OptMode[2]->click();
        const QString compactRunning =
            out + QStringLiteral("/tsr63120-compact-test-comm-collecting") + suffix;
        QTimer::singleShot(3000, &w, [&w, compactRunning] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(compactRunning);
            std::printf("%s: window %dx%d\n", qPrintable(compactRunning), w.frameGeometry().width(),
                        w.frameGeometry().height());
            w.cmdStopData_Click();
        });
        w.cmdCollectData_Click();
        w.Label13_DblClick();
        w.move(0, 0);
        settle(600);
        const QString full = out + QStringLiteral("/tsr63120-full") + suffix;
        QGuiApplication::primaryScreen()->grabWindow(0).save(full);
        std::printf("%s: window %dx%d\n", qPrintable(full), w.frameGeometry().width(),
                    w.frameGeometry().height());
        const QString running = out + QStringLiteral("/tsr63120-collecting") + suffix;
        QTimer::singleShot(6000, &w, [&w, running] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(running);
            std::printf("%s\n", qPrintable(running));
            w.cmdStopData_Click();
        });
        w.cmdCollectData_Click();
    }
    // The TSR63118 window: "Prox-IR External Calculated" in the compact view, a collection, its
    // stop, then the switch to the developer view.
    {
        for (forms::Form* f : forms::LoadedForms()) f->hide();
        backend->board()->mount(0x44, std::make_shared<sim::Tsr63118>(sim::Scene::bench()));
        forms::Unload<frmTSR63118>();
        frmProxOff::Default().Hide();
        frmTSR63118& w = frmTSR63118::Default();
        w.Show();
        w.move(0, 0);
        w.raise();
        w.OptMeasure[4]->click();
        settle(300);
        const QString prox = out + QStringLiteral("/tsr63118-compact-prox-ir") + suffix;
        QGuiApplication::primaryScreen()->grabWindow(0).save(prox);
        std::printf("%s: window %dx%d\n", qPrintable(prox), w.frameGeometry().width(),
                    w.frameGeometry().height());
        QTimer::singleShot(2000, &w, [&w] { w.cmdStopData_Click(); });
        w.cmdCollectData_Click();
        w.Label13_DblClick();
        settle(600);
        const QString dev = out + QStringLiteral("/tsr63118-developer-after-prox-ir-run") + suffix;
        QGuiApplication::primaryScreen()->grabWindow(0).save(dev);
        std::printf("%s: window %dx%d\n", qPrintable(dev), w.frameGeometry().width(),
                    w.frameGeometry().height());
    }
    forms::EndProgram();
    forms::ReleaseAll();
    return 0;
}
