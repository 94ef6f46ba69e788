// The general I2C console: owner of the adapter link, the program log and the link's status
// shapes. Loaded hidden by the start window's chip choice (or by the first log line) and kept
// loaded until the program ends; its unload ends the program, and it refuses to close while
// the link is open.
//
// Every window wraps its register operations in the console's connect and disconnect:
//     frmI2C_General::Default().cmdUSBConnect_Click();
//     ... transfers ...
//     frmI2C_General::Default().cmdUSBDisconnect_Click();
// unless lnk::Shared().KeepConnected is set.
//
// The register panel's controls (32 rows, the single-byte panel, the row buttons and the
// communication test) are built here with their design texts; their handlers, the menus and
// the register setup files are added on top of this class.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>

#include "link/adapter_link.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/shape.h"
#include "platform/forms/timer.h"

class frmI2C_General : public forms::Form, public lnk::ConsoleSteps {
    Q_OBJECT
public:
    static constexpr int kRows = 32;

    frmI2C_General();
    static frmI2C_General& Default() { return forms::Default<frmI2C_General>(); }

    // The link's open and close with the console's status controls.
    void Connect_Usb();
    void Disconnect_USB();
    // Connect_Usb, then Exit is hidden (the link must be closed before the console can go).
    void cmdUSBConnect_Click();
    // Disconnect_USB, then the handle shape black, "Closed", Send All and Reset hidden, Exit shown.
    void cmdUSBDisconnect_Click();
    // The guarded transfers of the register panel.
    void writePipe();
    void readPipe();

    // Event procedures.
    void ChKManUsbConn_Click();
    void cmdClearLog_Click();
    void cbReset_Click();
    void cmdexit_Click();
    void HScroll1_Change();
    void VScroll1_Change();
    // Lays out the scroll bars and the scrolling frame for the window's inner size.
    void Form_Resize();

    // Link status strip (always visible above the scrolling frame).
    QLineEdit* txthDriver = nullptr;
    QPushButton* cbNoc = nullptr;
    std::array<forms::Shape*, 2> shpUSBCon{};  // 0 lit while connected, 1 while disconnected
    forms::Shape* ShpHandleStatus = nullptr;
    forms::Shape* ShpAttach = nullptr;
    forms::Shape* shpLogStatus = nullptr;

    // Log and link controls.
    QPlainTextEdit* Txtlog = nullptr;
    QPushButton* cmdClearLog = nullptr;
    forms::CheckBox* ChKManUsbConn = nullptr;
    QLabel* lblUSBConnect = nullptr;
    QPushButton* cmdUSBConnect = nullptr;
    QPushButton* cmdUSBDisconnect = nullptr;
    QPushButton* cmdexit = nullptr;
    QPushButton* cbSend = nullptr;
    QPushButton* cbReset = nullptr;

    // Device address.
    QLineEdit* txtI2CAdr = nullptr;
    QLineEdit* txtActualWrtAddress = nullptr;
    QLineEdit* txtActualReadAddress = nullptr;
    QLabel* Label3 = nullptr;
    std::array<QLabel*, 2> Label6{};

    // Scrolling frame: pbinner holds the tabs and moves inside pbouter.
    QWidget* PbForm = nullptr;
    QWidget* pbouter = nullptr;
    QWidget* pbinner = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QTabWidget* SSTab1 = nullptr;

    // Register panel: rows 0-15 in Frame1(0), 16-31 in Frame1(1).
    std::array<QGroupBox*, 2> Frame1{};
    std::array<QLabel*, 8> Label2{};  // column captions, four per frame
    std::array<QLineEdit*, kRows> Reg_Adr{};
    std::array<QLineEdit*, kRows> Reg_Desc{};
    std::array<QLineEdit*, kRows> txtBWrite{};
    std::array<QLineEdit*, kRows> txtRdByte{};
    std::array<forms::Shape*, kRows> shpBwrite{};
    std::array<forms::Shape*, kRows> Shape1{};

    // Single-byte panel.
    QGroupBox* FRGEN = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtUserRegAdr = nullptr;
    std::array<QLineEdit*, 2> txtsbwr{};
    std::array<QPushButton*, 2> cmdWrite1Byte{};
    QLineEdit* txtReadByte = nullptr;
    QPushButton* cmdRead = nullptr;
    std::array<forms::Shape*, 3> Shape2{};
    forms::Shape* Shape3 = nullptr;
    QLabel* lblNak = nullptr;

    // Row buttons.
    QPushButton* cmdReadRegs = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* cmdwriteAll = nullptr;

    // Communication test.
    QPushButton* cmdTestComm = nullptr;
    std::array<QLineEdit*, 2> txtTstReg{};
    QLabel* lblCommTest = nullptr;
    QLabel* lblReadCount = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QPushButton* Command1 = nullptr;

    forms::Timer* TmrSample = nullptr;

    // The console's main layout (a menu bar goes into it with setMenuBar) and the area below
    // the menu that the scroll bars and the scrolling frame fill.
    QVBoxLayout* mainLayout() const { return mainLayout_; }
    QWidget* clientArea() const { return client_; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(bool& cancel) override;
    void Form_Unload(bool& cancel) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // lnk::ConsoleSteps
    uintptr_t windowHandle() override;
    void showDriverHandle(int32_t handle) override;
    void showInitFailure() override;
    void initSucceeded() override;
    void connectionShapesOpen() override;
    void openCompleted() override;
    void connectionShapesClosed() override;

private:
    QWidget* buildStatusStrip();
    QWidget* buildRegisterFrame(int frame);
    QWidget* buildSideColumn();

    QVBoxLayout* mainLayout_ = nullptr;
    QWidget* client_ = nullptr;
};
