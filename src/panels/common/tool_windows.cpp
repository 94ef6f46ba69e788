#include "panels/common/tool_windows.h"

#include "platform/forms/form.h"
#include "windows/frmAbout2.h"
#include "windows/frmGPIO.h"
#include "windows/frmI2C_General.h"

namespace panels {

void ConsoleConnect() {
    frmI2C_General::Default().cmdUSBConnect_Click();
}

void ConsoleDisconnect() {
    frmI2C_General::Default().cmdUSBDisconnect_Click();
}

uint8_t GpioExchange() {
    return frmGPIO::Default().cmdGPIO_Write_Click();
}

void ToggleAdapterLeds() {
    frmGPIO& gpio = frmGPIO::Default();
    for (int i = 0; i < 2; ++i) gpio.ChKLedData.setValue(i, gpio.ChKLedData.Value(i) == 0 ? 1 : 0);
    gpio.cmdGPIO_Write_Click();
}

void ShowAboutBox() {
    frmAbout2::Default().Show();
}

void UnloadForExit(forms::Form& window, const QStringList& others) {
    // By name: the about box, script and start windows need not exist in every build, and a
    // window never loaded is not built just to be unloaded.
    for (const char* name : {"frmAbout2", "frmScriptOps", "frmStartup"})
        if (forms::Form* f = forms::FindLoadedForm(QString::fromLatin1(name))) f->Unload();
    forms::Unload<frmI2C_General>();
    for (const QString& name : others)
        if (forms::Form* f = forms::FindLoadedForm(name)) f->Unload();
    window.Unload();
}

}  // namespace panels
