// The about box: the program's title, version and description, a disclaimer, and a button
// that starts the system-information tool found through the registry.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <array>
#include <functional>

#include "platform/forms/form.h"
#include "platform/forms/picturebox.h"
#include "platform/registry/registry.h"

class frmAbout2 : public forms::Form {
    Q_OBJECT
public:
    frmAbout2();
    static frmAbout2& Default() { return forms::Default<frmAbout2>(); }

    void cmdOK_Click();
    void cmdSysInfo_Click();
    // Starts the system-information tool named in the registry, or logs that there is none.
    void StartSysInfo();
    // Reads a registry value as text (strings as stored, 32-bit numbers as "&h" + bytes).
    static bool GetKeyValue(registry::HKEY KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                            QString& KeyVal);

    // How a program is started: a new process without a shell, with no arguments. Tests
    // replace it; an empty function restores the real one.
    using ProgramStarter = std::function<bool(const QString& program)>;
    static void SetProgramStarter(ProgramStarter starter);

    forms::PictureBox* picMorvaneLogo = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    std::array<QLabel*, 2> lblDisclaimer{};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;
};
