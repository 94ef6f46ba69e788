// The windows on the simulated board: fresh windows, scripted message boxes and the program's
// own wiring (log sink on the console, chip table mounting on the board).
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <string>
#include <vector>

#include "app/startup.h"
#include "link/log.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/form.h"
#include "support/sim_fixture.h"
#include "windows/chip_table.h"
#include "windows/program_info.h"

namespace testsupport {

// Runs the queued calls (the end-of-program check among them) as the event loop would.
inline void RunQueued() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class WindowsFixture : public SimFixture {
protected:
    // withConsoleLog: the log lives on the console, which the first log line loads (as in the
    // program); without it the log goes to the link layer's own box.
    explicit WindowsFixture(bool withConsoleLog = true) : withConsoleLog_(withConsoleLog) {}

    void SetUp() override {
        SimFixture::SetUp();
        forms::ResetRuntime();
        forms::SetDialogs(&dialogs);
        app::InstallWindows(backend->board());
        if (!withConsoleLog_) lnk::SetLogSink(nullptr);
    }
    void TearDown() override {
        RunQueued();
        forms::ResetRuntime();
        lnk::SetLogSink(nullptr);
        win::SetChipTable({});
        forms::SetDialogs(nullptr);
        SimFixture::TearDown();
    }

    forms::ScriptedDialogs dialogs;

private:
    bool withConsoleLog_;
};

// The user opens the list, moves to entry row and presses Enter.
inline void ChooseEntry(QComboBox* combo, int row) {
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    view->setCurrentIndex(combo->model()->index(row, 0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
}

inline std::string GpioReply(const std::string& first4) {
    std::string s = "IN 129 " + first4;
    for (int i = 4; i < 25; ++i) s += " 00";
    return s;
}

}  // namespace testsupport
