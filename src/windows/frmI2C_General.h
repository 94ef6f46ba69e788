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
// The register panel (32 rows, the single-byte panel, the row buttons and the communication
// test) talks to any I2C device in the console's own request layout: a read is ReadCount (1),
// I2cReadAddr, the register, with a 2-byte reply (status, value); a write is WriteCount (1),
// I2cWriteAddr, the register, the value, with a 2-byte reply (status 3 = all acknowledged).
// The menu opens and saves register setup files (windows/registersetupfile.h) and shows the
// script window, the GPIO window and the about box.
#pragma once

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>
#include <optional>

#include "link/adapter_link.h"
#include "link/exchange.h"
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
    // A request of the register panel and its reply, through the guarded pair.
    lnk::Reply exchange(std::vector<uint8_t> request, uint32_t replyLength);

    // Event procedures.
    void ChKManUsbConn_Click();
    void cmdClearLog_Click();
    void cbReset_Click();
    void cmdexit_Click();
    void HScroll1_Change();
    void VScroll1_Change();
    // Lays out the scroll bars and the scrolling frame for the window's inner size.
    void Form_Resize();

    // Register panel.
    void cmdRead_Click();
    void cmdWrite1Byte_Click(int Index);
    void txtsbwr_KeyPress(int Index, int& KeyAscii);
    void txtUserRegAdr_KeyPress(int& KeyAscii);
    void txtRdByte_Click(int Index);
    void txtBWrite_DblClick(int Index);
    void txtBWrite_KeyPress(int Index, int& KeyAscii);
    void cmdReadRegs_Click();
    void Command7_Click();
    void cmdwriteAll_Click();
    void cmdTestComm_Click();
    void txtI2CAdr_KeyPress(int& KeyAscii);

    // Menus and register setup files.
    void mnuSetup_Open_Click();
    // Reads the file named in the open dialog (cdlFileName) into the address box and the rows.
    void Read_Param_File();
    void mnuSetup_Save_Click();
    void mnu_ScriptShow_Click();
    void mnuGPIO_Click();
    void frmAbout_Click();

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

    // Menus.
    QMenuBar* menuBar = nullptr;
    QMenu* mnuFileProcess = nullptr;  // "File"
    QMenu* mnuOPen = nullptr;         // "Open"
    QAction* mnuSetup_Open = nullptr;
    QAction* mnu_ScriptShow = nullptr;
    QAction* mnuGPIO = nullptr;
    QAction* mnuSetup_Save = nullptr;
    QAction* frmAbout = nullptr;
    // The open dialog's last chosen file (full name and title); the save proposes it.
    QString cdlFileName;
    QString cdlFileTitle;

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
    void buildMenus();
    void wireRegisterPanel();
    // Connection wrapping of the panel: unless KeepConnected, connect (or disconnect) and yield.
    void panelConnect();
    void panelDisconnect();
    // The register byte of a box: the low byte of its hex value; nullopt (logged) when the
    // text does not fit 16 bits.
    std::optional<uint8_t> registerByte(const QLineEdit* box);
    // The value check of the write boxes; invalidMark replaces a refused text.
    std::optional<uint8_t> checkedValue(QLineEdit* box, const QString& invalidMark);
    // One request and its reply in the console's layout; the status byte (0 when refused).
    uint8_t readRegister(uint8_t reg, uint8_t& value);
    uint8_t writeRegister(uint8_t reg, std::optional<uint8_t> value);  // no value: pointer only
    void paintCommTest(bool pass);
    void rowRead(int Index);
    void rowWrite(int Index, uint8_t value);

    // Set while a panel operation runs: a second one asked for meanwhile (it would share the
    // transfer record and close the link under the first) is not started.
    bool panelBusy_ = false;

    QWidget* buildStatusStrip();
    QWidget* buildRegisterFrame(int frame);
    QWidget* buildSideColumn();

    QVBoxLayout* mainLayout_ = nullptr;
    QWidget* client_ = nullptr;
};
