/*
 * Ends the program once nothing is on screen: a zero-delay timer looks for visible windows after
 * control is back in the event loop, and the USB link is closed before the forms layer is told to
 * end.
 */
#include "windows/program_end.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "link/adapter_link.h"
#include "link/link_state.h"
#include "platform/forms/form.h"
#include "windows/frmI2C_General.h"

namespace win {

namespace {
bool gChoosing = false;

bool anyWindowShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow()) return true;
    return false;
}
}  // namespace

void SetChoiceInProgress(bool on) {
    gChoosing = on;
}

void EndProgramCleanly() {
    if (forms::EndRequested()) return;
    lnk::Shared().KeepConnected = false;
    if (lnk::Link().UsbOpened) {
        if (forms::IsLoaded<frmI2C_General>())
            frmI2C_General::Default().cmdUSBDisconnect_Click();
        else
            lnk::Close_Usb();
    }
    forms::EndProgram();
}

void EndIfNoWindowShown() {
    if (!QCoreApplication::instance()) return;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        // Tested when the timer fires, not when it was queued, so a window shown in between keeps
        // the program running.
        if (forms::EndRequested() || gChoosing || anyWindowShown()) return;
        EndProgramCleanly();
    });
}

}  // namespace win
