/*
 * Drives the main window of an I2C console: two frames of register rows, a single-byte panel, an
 * address test, link controls and setup files that hold the rows. The constructor builds and wires
 * the widgets, and Form_Load sets the shared link state and tries the link once. A panel operation
 * claims panelBusy_ through BusyScope, opens the link with panelConnect, sends its bytes through
 * exchange, colours an indicator by the status in the first reply byte and ends with
 * panelDisconnect. The device addresses live in lnk::Shared() and stand until Form_Load, the
 * address test or a loaded file replaces them. While KeepConnected is set, the open and close
 * steps are skipped and the link stays as the user left it.
 */
#include "windows/frmI2C_General.h"

#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <algorithm>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "link/log.h"
#include "platform/forms/convert.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/verdict.h"
#include "platform/forms/screen_fit.h"
#include "platform/forms/widgets.h"
#include "plot/modwaveform_als.h"
#include "windows/frmAbout2.h"
#include "windows/frmGPIO.h"
#include "windows/frmScriptOps.h"
#include "windows/registersetupfile.h"

namespace {

// Positions and steps of the scrolling frame are reckoned in twips, 15 to the pixel.
constexpr int kTw = 15;
// The strip's fixed height and the top of pbouter both come from this value and both divide it by
// 15, so 400 gives 26 pixels in either place and the two meet without overlapping.
constexpr int kStripTw = 400;  // the status strip above the scrolling frame
constexpr int kLightGreen = 10;
constexpr int kBlack = 0;

// Converts twips to pixels by truncating division and holds width and height at 0 or more. In
// Form_Resize a client 34 pixels high (510 twips), less a 16-pixel bar (240) and the strip (400),
// leaves -130, which becomes a height of 0.
void place(QWidget* w, int leftTw, int topTw, int widthTw, int heightTw) {
    w->setGeometry(leftTw / kTw, topTw / kTw, std::max(0, widthTw / kTw), std::max(0, heightTw / kTw));
}

// Keeps a scroll range within 0 to 32767 twips. A longer overhang is cut to 32767, which is about
// 2184 pixels of travel.
int to16(int v) {
    return std::clamp(v, 0, 32767);
}

}  // namespace

// The widgets must exist before the connect calls and Form_Resize, which dereference them. Widgets
// made without a parent get one when a layout or tab takes them, so Qt frees them together with
// the form.
frmI2C_General::frmI2C_General() {
    setWindowTitle(QStringLiteral("Tessaron I2C Communications Software"));

    mainLayout_ = new QVBoxLayout(this);
    mainLayout_->setContentsMargins(0, 0, 0, 0);
    mainLayout_->setSpacing(0);
    client_ = new QWidget;
    mainLayout_->addWidget(client_);

    PbForm = new QWidget(client_);
    PbForm->setObjectName(QStringLiteral("PbForm"));
    auto* pbLayout = new QVBoxLayout(PbForm);
    pbLayout->setContentsMargins(0, 0, 0, 0);
    pbLayout->addWidget(buildStatusStrip());
    pbLayout->addStretch();

    // pbouter is the viewport and pbinner the full-size panel inside it. Scrolling moves pbinner,
    // and pbouter clips whatever falls outside, as a Qt parent does for its children.
    pbouter = new QWidget(client_);
    pbouter->setObjectName(QStringLiteral("pbouter"));
    pbinner = new QWidget(pbouter);
    pbinner->setObjectName(QStringLiteral("pbinner"));
    SSTab1 = new QTabWidget(pbinner);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));

    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(buildRegisterFrame(0), 0, 0);
    grid->addWidget(buildRegisterFrame(1), 0, 1);
    grid->addWidget(buildSideColumn(), 0, 2);
    Txtlog = new QPlainTextEdit;
    Txtlog->setObjectName(QStringLiteral("Txtlog"));
    Txtlog->setReadOnly(true);
    Txtlog->setMinimumHeight(140);
    grid->addWidget(Txtlog, 1, 0, 1, 2);
    cmdClearLog = forms::MakeButton({}, QStringLiteral("Clear Log"));
    grid->addWidget(cmdClearLog, 1, 2, Qt::AlignTop | Qt::AlignLeft);
    SSTab1->addTab(page, QStringLiteral("Registers"));
    ensurePolished();  // sizes as the window will show them
    SSTab1->adjustSize();
    pbinner->resize(SSTab1->size());

    VScroll1 = new QScrollBar(Qt::Vertical, client_);
    HScroll1 = new QScrollBar(Qt::Horizontal, client_);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Only the thickness matters here: Form_Resize reads it back as VScroll1->width() and
    // HScroll1->height(), and replaces the 100.
    VScroll1->resize(bar, 100);
    HScroll1->resize(100, bar);
    // PbForm covers the strip and the whole area below it, so pbouter has to stay above it in the
    // stacking order to be seen and to receive the mouse.
    pbouter->raise();

    TmrSample = new forms::Timer(this);

    connect(cmdUSBConnect, &QPushButton::clicked, this, [this] { cmdUSBConnect_Click(); });
    connect(cmdUSBDisconnect, &QPushButton::clicked, this, [this] { cmdUSBDisconnect_Click(); });
    connect(cmdClearLog, &QPushButton::clicked, this, [this] { cmdClearLog_Click(); });
    connect(cbReset, &QPushButton::clicked, this, [this] { cbReset_Click(); });
    connect(cmdexit, &QPushButton::clicked, this, [this] { cmdexit_Click(); });
    connect(ChKManUsbConn, &forms::CheckBox::Click, this, [this] { ChKManUsbConn_Click(); });
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });
    // cbNoc, cbSend and Command1 do nothing when clicked.
    buildMenus();
    wireRegisterPanel();

    // Large enough for the whole panel where the screen allows; the scroll bars reach the rest.
    // The menu bar above the client area comes on top of the panel.
    mainLayout_->activate();
    // The difference is what the layout puts around client_, such as the menu bar. It is right
    // only after buildMenus has set the menu bar and activate() has applied the layout.
    const QSize chrome = size() - client_->size();
    const QSize room = forms::RoomOnScreen(this);
    // Asks for the panel plus the strip, one scroll bar and the 4 pixels by which Form_Resize can
    // offset pbinner, capped by the room on the screen.
    resize(std::min(room.width(), pbinner->width() + bar + 4 + chrome.width()),
           std::min(room.height(), pbinner->height() + kStripTw / kTw + bar + 4 + chrome.height()));
    // Passes the new size on to client_ at once, because Form_Resize below works from client_'s
    // width and height.
    mainLayout_->activate();
    client_->installEventFilter(this);
    // A hidden window gets no resize event until it is shown; lay it out now.
    Form_Resize();
}

// Creates the indicators that the link methods colour later. shpUSBCon[0] stands for connected and
// shpUSBCon[1] for disconnected; connectionShapesOpen and connectionShapesClosed each turn one
// green and the other black.
QWidget* frmI2C_General::buildStatusStrip() {
    auto* strip = new QWidget;
    strip->setFixedHeight(kStripTw / kTw);
    auto* h = new QHBoxLayout(strip);
    h->setContentsMargins(4, 1, 4, 1);
    auto label = [h](const QString& text) { h->addWidget(new QLabel(text)); };
    shpUSBCon[0] = forms::MakeShape(QStringLiteral("shpUSBCon0"));
    shpUSBCon[1] = forms::MakeShape(QStringLiteral("shpUSBCon1"));
    h->addWidget(shpUSBCon[0]);
    label(QStringLiteral("Connected"));
    h->addWidget(shpUSBCon[1]);
    label(QStringLiteral("Disconnected"));
    h->addSpacing(12);
    ShpHandleStatus = forms::MakeShape(QStringLiteral("ShpHandleStatus"));
    h->addWidget(ShpHandleStatus);
    label(QStringLiteral("Handle"));
    txthDriver = forms::MakeEdit({}, QStringLiteral("Not Initialized"), 110);
    txthDriver->setMaximumHeight(22);
    h->addWidget(txthDriver);
    h->addSpacing(12);
    ShpAttach = forms::MakeShape(QStringLiteral("ShpAttach"));
    h->addWidget(ShpAttach);
    label(QStringLiteral("USB Attach"));
    h->addSpacing(12);
    shpLogStatus = forms::MakeShape(QStringLiteral("shpLogStatus"));
    h->addWidget(shpLogStatus);
    label(QStringLiteral("USB Comm Log Status"));
    h->addSpacing(12);
    cbNoc = forms::MakeButton({}, QStringLiteral("USB Initialized"));
    cbNoc->setMaximumHeight(22);
    h->addWidget(cbNoc);
    h->addStretch();
    return strip;
}

// Builds one frame of 16 rows over arrays that run on across both frames: frame 1, row 3 is index
// 1 * 16 + 3 = 19, and the captions of frame 1 are Label2[4] to Label2[7]. The rest of the form
// uses this flat index, so a single loop over kRows serves both frames.
QWidget* frmI2C_General::buildRegisterFrame(int frame) {
    Frame1[frame] = new QGroupBox(QStringLiteral("Active Device Registers"));
    auto* g = new QGridLayout(Frame1[frame]);
    g->setVerticalSpacing(2);
    g->setHorizontalSpacing(4);
    const char* const captions[4] = {"Adr", "Description", "Write", "Read"};
    // Columns 3 and 5 are kept for the circles beside the Write and Read boxes, which is why the
    // Read caption goes to column 4.
    const int columns[4] = {0, 1, 2, 4};
    for (int c = 0; c < 4; ++c) {
        Label2[frame * 4 + c] = new QLabel(QString::fromLatin1(captions[c]));
        g->addWidget(Label2[frame * 4 + c], 0, columns[c]);
    }
    for (int r = 0; r < 16; ++r) {
        const int i = frame * 16 + r;
        Reg_Adr[i] = forms::MakeEdit({}, QString(), 30);
        Reg_Desc[i] = forms::MakeEdit({}, QString(), 150);
        txtBWrite[i] = forms::MakeEdit({}, QString(), 36);
        txtRdByte[i] = forms::MakeEdit({}, QString(), 36);
        shpBwrite[i] = forms::MakeShape(QStringLiteral("shpBwrite%1").arg(i), 11);
        Shape1[i] = forms::MakeShape(QStringLiteral("Shape1_%1").arg(i), 11);
        shpBwrite[i]->setKind(forms::Shape::Kind::Circle);
        Shape1[i]->setKind(forms::Shape::Kind::Circle);
        g->addWidget(Reg_Adr[i], r + 1, 0);
        g->addWidget(Reg_Desc[i], r + 1, 1);
        g->addWidget(txtBWrite[i], r + 1, 2);
        g->addWidget(shpBwrite[i], r + 1, 3);
        g->addWidget(txtRdByte[i], r + 1, 4);
        g->addWidget(Shape1[i], r + 1, 5);
    }
    // Spare height goes to row 17, below the captions in row 0 and the registers in rows 1 to 16,
    // so the rows stay packed at the top.
    g->setRowStretch(17, 1);
    return Frame1[frame];
}

// Only creates and places the controls. The link buttons are connected in the constructor and the
// register controls in wireRegisterPanel, so a new control needs its handler added in one of
// those.
QWidget* frmI2C_General::buildSideColumn() {
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);

    // Device address and communication test.
    auto* comm = new QFrame;
    comm->setFrameShape(QFrame::StyledPanel);
    auto* cg = new QGridLayout(comm);
    Label3 = new QLabel(QStringLiteral("IC2 Addr"));
    // Form_Load reads this text as hex, so the default gives write address 0x88 and read address
    // 0x89.
    txtI2CAdr = forms::MakeEdit({}, QStringLiteral("88"), 44, QStringLiteral("Enter I2C Address"));
    Label6[0] = new QLabel(QStringLiteral("Write Adr"));
    Label6[1] = new QLabel(QStringLiteral("Read Adr"));
    txtActualWrtAddress = forms::MakeEdit({}, QString(), 44, QStringLiteral("Actual I2C Write Address"));
    txtActualReadAddress = forms::MakeEdit({}, QString(), 44, QStringLiteral("Actual I2C Read Address"));
    cmdTestComm =
        forms::MakeButton({}, QStringLiteral("Test"), QStringLiteral("Click to test Communications"));
    lblCommTest = new QLabel;
    // A QLabel paints its palette background only with this set, and without it a background
    // colour given through the palette would not show.
    lblCommTest->setAutoFillBackground(true);
    lblCommTest->setMinimumWidth(44);
    lblCommTest->setAlignment(Qt::AlignCenter);
    Label9 = new QLabel(QStringLiteral("Transfer Count"));
    Label10 = new QLabel(QStringLiteral("Value"));
    txtTstReg[0] = forms::MakeEdit({}, QString(), 44, QStringLiteral("If good Com, will be equal to 1."));
    txtTstReg[1] = forms::MakeEdit({}, QString(), 44);
    lblReadCount = new QLabel(QStringLiteral("--"));
    // Stays hidden; readRegister and writeRegister leave the status of the last transfer in it.
    lblReadCount->setVisible(false);
    cg->addWidget(Label3, 0, 0);
    cg->addWidget(txtI2CAdr, 0, 1);
    cg->addWidget(cmdTestComm, 0, 2);
    cg->addWidget(lblCommTest, 0, 3);
    cg->addWidget(Label6[0], 1, 0);
    cg->addWidget(txtActualWrtAddress, 1, 1);
    cg->addWidget(Label9, 1, 2);
    cg->addWidget(txtTstReg[0], 1, 3);
    cg->addWidget(Label6[1], 2, 0);
    cg->addWidget(txtActualReadAddress, 2, 1);
    cg->addWidget(Label10, 2, 2);
    cg->addWidget(txtTstReg[1], 2, 3);
    cg->addWidget(lblReadCount, 3, 0);
    v->addWidget(comm);

    // Single-byte panel.
    FRGEN = new QGroupBox(QStringLiteral("Single Byte Transfer User Panel"));
    auto* sg = new QGridLayout(FRGEN);
    Label4 = new QLabel(QStringLiteral("Device Register Address"));
    txtUserRegAdr =
        forms::MakeEdit({}, QStringLiteral("00"), 44,
                        QStringLiteral("Sets Device Register Accessed for Writes and Reads in Single Byte "
                                       "Transfer User Panel"));
    sg->addWidget(Label4, 0, 0, 1, 6);
    sg->addWidget(txtUserRegAdr, 1, 0, 1, 2);
    const QString writeTip =
        QStringLiteral("Writes Data entered below to  Address in Device Register Address Text Box");
    const char* const defaults[2] = {"AA", "55"};
    // Pair k takes grid columns 2k and 2k + 1: for k = 1 the WRITE button spans columns 2 and 3,
    // its box sits in 2 and its indicator in 3. READ follows in columns 4 and 5 with Shape2[2].
    for (int k = 0; k < 2; ++k) {
        cmdWrite1Byte[k] = forms::MakeButton({}, QStringLiteral("WRITE"), writeTip);
        txtsbwr[k] = forms::MakeEdit({}, QString::fromLatin1(defaults[k]), 44);
        Shape2[k] = forms::MakeShape(QStringLiteral("Shape2_%1").arg(k));
        sg->addWidget(cmdWrite1Byte[k], 2, 2 * k, 1, 2);
        sg->addWidget(txtsbwr[k], 3, 2 * k);
        sg->addWidget(Shape2[k], 3, 2 * k + 1);
    }
    cmdRead = forms::MakeButton({}, QStringLiteral("READ"),
                                QStringLiteral("Reads Address in Device Register Address Text Box"));
    txtReadByte = forms::MakeEdit({}, QStringLiteral("--"), 44);
    Shape2[2] = forms::MakeShape(QStringLiteral("Shape2_2"));
    sg->addWidget(cmdRead, 2, 4, 1, 2);
    sg->addWidget(txtReadByte, 3, 4);
    sg->addWidget(Shape2[2], 3, 5);
    Shape3 = forms::MakeShape(QStringLiteral("Shape3"));
    lblNak = new QLabel(QStringLiteral("NAK"));
    // Nothing is shown before the first single-byte transfer; cmdRead_Click and
    // cmdWrite1Byte_Click then reveal both and colour the shape by the result.
    Shape3->setVisible(false);
    lblNak->setVisible(false);
    sg->addWidget(Shape3, 4, 0);
    sg->addWidget(lblNak, 4, 1);
    v->addWidget(FRGEN);

    // Row buttons.
    cmdReadRegs = forms::MakeButton({}, QStringLiteral("Read All Active   Registers"),
                                    QStringLiteral("Performs Single Byte Reads on all Registers"));
    Command7 = forms::MakeButton(
        {}, QStringLiteral("Set Write Data = Read Data "),
        QStringLiteral("Moves Active Device Registers  Read Data Into Associated Write Boxes"));
    cmdwriteAll = forms::MakeButton({}, QStringLiteral("Write All Active  Registers"),
                                    QStringLiteral("Performs Single Byte Writes  on all Registers"));
    v->addWidget(cmdReadRegs);
    v->addWidget(Command7);
    v->addWidget(cmdwriteAll);

    // Link controls.
    auto* link = new QFrame;
    link->setFrameShape(QFrame::StyledPanel);
    auto* lg = new QGridLayout(link);
    lblUSBConnect = new QLabel(QStringLiteral("Manual User Connect"));
    ChKManUsbConn = new forms::CheckBox(QStringLiteral("Manual USB Connect / Disconnect"));
    ChKManUsbConn->setToolTip(QStringLiteral("Check to disable automatic open / closing of USB connection."));
    cmdUSBConnect = forms::MakeButton({}, QStringLiteral("USB Connect"),
                                      QStringLiteral("Connect and leave USB connection open."));
    cmdUSBDisconnect =
        forms::MakeButton({}, QStringLiteral("USB Disconnect"), QStringLiteral("Close USB Connection."));
    cbSend =
        forms::MakeButton({}, QStringLiteral("Send All"),
                          QStringLiteral("Updates all writable registers and samples internal registers."));
    cbReset = forms::MakeButton({}, QStringLiteral("Reset"), QStringLiteral("Reset Procedure"));
    Command1 = forms::MakeButton({}, QString());
    Command1->setVisible(false);
    cmdexit = forms::MakeButton({}, QStringLiteral("Exit"));
    lg->addWidget(lblUSBConnect, 0, 0, 1, 2);
    lg->addWidget(ChKManUsbConn, 1, 0, 1, 2);
    lg->addWidget(cmdUSBConnect, 2, 0);
    lg->addWidget(cmdUSBDisconnect, 2, 1);
    lg->addWidget(cbSend, 3, 0);
    lg->addWidget(cbReset, 3, 1);
    lg->addWidget(Command1, 4, 0);
    lg->addWidget(cmdexit, 4, 1);
    v->addWidget(link);
    v->addStretch();
    return column;
}

// Watches client_, whose resize lays out the scrolling area again, and the write boxes, whose
// double click starts a row write. The resize still goes on to the base class. The double click is
// consumed by returning true, so QLineEdit does not also select the word under the mouse.
bool frmI2C_General::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) Form_Resize();
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < kRows; ++i)
            if (watched == txtBWrite[i]) {
                txtBWrite_DblClick(i);
                return true;
            }
    }
    return forms::Form::eventFilter(watched, event);
}

// Registers this form as the active one and resets the link flags before the first connect, since
// the link code works on that shared state. The link is then opened and closed once, and only
// afterwards are the rows and indicators put into their starting state.
void frmI2C_General::Form_Load() {
    lnk::SharedState& S = lnk::Shared();
    lnk::Link().ActiveDeviceForm = this;
    plot::Waveform().TraceColor = plot::Rgb{255, 0, 0};
    S.GpioState = {0x00, 0x00, 0xFF, 0xFF};
    S.KeepConnected = false;
    lnk::Link().UsbOpened = false;

    // If the text does not parse, the shared addresses keep what they held, and the two boxes
    // below show those values, so the display matches what transfers will use.
    if (auto adr = lnk::HexToInt(txtI2CAdr->text())) {
        S.I2cWriteAddr = static_cast<uint8_t>(*adr & 0xFF);
        S.I2cReadAddr = static_cast<uint8_t>(S.I2cWriteAddr + 1);
    }
    txtActualWrtAddress->setText(lnk::HexU(S.I2cWriteAddr));
    txtActualReadAddress->setText(lnk::HexU(S.I2cReadAddr));

    // The link test.
    lnk::Link().UsbError = false;
    Connect_Usb();
    forms::DoEvents();
    Disconnect_USB();
    forms::DoEvents();

    cmdexit->setVisible(true);
    SSTab1->setCurrentIndex(0);
    Frame1[0]->setVisible(true);
    Frame1[1]->setVisible(true);
    cmdReadRegs->setVisible(true);
    Command7->setVisible(true);
    cmdwriteAll->setVisible(true);
    TmrSample->setEnabled(false);

    lnk::InitColors();
    ShpAttach->setFillColorIndex(kBlack);

    for (int i = 0; i < kRows; ++i) {
        Reg_Desc[i]->clear();
        txtBWrite[i]->clear();
        txtRdByte[i]->clear();
        txtBWrite[i]->setToolTip(
            QStringLiteral("Double click, or press ENTER key to write to single register"));
        txtRdByte[i]->setToolTip(QStringLiteral("Single click to read register"));
        shpBwrite[i]->setFillColorIndex(kBlack);
        Shape1[i]->setFillColorIndex(kBlack);
        // A row's index is its default register address in hex, so row 19 gets 13. The two digits
        // matter: cmdReadRegs_Click and cmdwriteAll_Click treat only rows with a two-character
        // address as active.
        Reg_Adr[i]->setText(lnk::Hex2(static_cast<uint32_t>(i)));
        Reg_Adr[i]->setToolTip(QStringLiteral("Register Address 0x00 to 0xFF"));
    }
    for (int i = 0; i < kRows; ++i)
        if (i < 20 || i > 23) Reg_Desc[i]->clear();

    cbSend->setVisible(false);
    cbReset->setVisible(false);
    forms::DoEvents();

    frmGPIO::Default().cmdGPIO_Write_Click();
    forms::DoEvents();
}

// Claims the active-form slot again on each activation, so that it points here even if another
// form has set it since Form_Load.
void frmI2C_General::Form_Activate() {
    lnk::Link().ActiveDeviceForm = this;
}

// Refuses to close while the link is open and says why in the log. UsbOpened decides this, not the
// state of the buttons, so it also holds when the close does not come from Exit.
void frmI2C_General::Form_QueryUnload(bool& cancel) {
    if (lnk::Link().UsbOpened) {
        cancel = true;
        lnk::LogMsg(
            QStringLiteral("Form will not close until USB Connection is closed. Click USB Disconnect"),
            lnk::kCrLf);
    }
}

void frmI2C_General::Form_Unload(bool&) {
    // Lets events that are already queued run while the form still exists, before the program
    // ends.
    forms::DoEvents();
    // The console is the last window of the program: its unload ends it.
    forms::EndProgram();
}

// --- the link ---------------------------------------------------------------------------

void frmI2C_General::Connect_Usb() {
    lnk::OpenLink(this);
}
void frmI2C_General::Disconnect_USB() {
    lnk::CloseLink(this);
}

// Hides Exit because Form_QueryUnload would refuse the close while the link is open. panelConnect
// comes through here as well, so Exit is also hidden for the length of an automatic panel
// operation.
void frmI2C_General::cmdUSBConnect_Click() {
    Connect_Usb();
    cmdexit->setVisible(false);
}

// Brings Exit back and marks the handle as closed. panelDisconnect uses this too, so between
// automatic operations the handle box reads "Closed".
void frmI2C_General::cmdUSBDisconnect_Click() {
    Disconnect_USB();
    ShpHandleStatus->setFillColorIndex(kBlack);
    txthDriver->setText(QStringLiteral("Closed"));
    cbSend->setVisible(false);
    cbReset->setVisible(false);
    cmdexit->setVisible(true);
}

// The single way out for this form's register traffic: readRegister, writeRegister and
// cmdTestComm_Click all send through it with the Guarded kind. The request is moved along, and
// replyLength counts the status byte as well as the data.
lnk::Reply frmI2C_General::exchange(std::vector<uint8_t> request, uint32_t replyLength) {
    return lnk::Exchange(lnk::TransferKind::Guarded, std::move(request), replyLength);
}

// Gives the address of this object as the handle. It tells live forms apart but is not a native
// window id, so it must not be passed to platform window calls.
uintptr_t frmI2C_General::windowHandle() {
    return reinterpret_cast<uintptr_t>(this);
}

void frmI2C_General::showDriverHandle(int32_t handle) {
    txthDriver->setText(forms::Str(handle));
}

// Borrows the cbNoc button as a message area. The text stays in view until openCompleted hides the
// button after a later open.
void frmI2C_General::showInitFailure() {
    cbNoc->setText(QStringLiteral("USB Board won't intialize"));
    cbNoc->setVisible(true);
}

void frmI2C_General::initSucceeded() {
    lnk::PaintActiveAttach(kLightGreen);
}

void frmI2C_General::connectionShapesOpen() {
    shpUSBCon[0]->setFillColorIndex(kLightGreen);
    shpUSBCon[1]->setFillColorIndex(kBlack);
}

void frmI2C_General::openCompleted() {
    cbNoc->setVisible(false);
    ShpHandleStatus->setFillColorIndex(kLightGreen);
}

// Events are processed at the end so that the changed lights are painted before the caller goes
// on.
void frmI2C_General::connectionShapesClosed() {
    shpUSBCon[1]->setFillColorIndex(kLightGreen);
    shpUSBCon[0]->setFillColorIndex(kBlack);
    forms::DoEvents();
}

// --- the other controls -----------------------------------------------------------------

void frmI2C_General::ChKManUsbConn_Click() {
    // Only records the choice; ticking the box opens nothing. From then on panelConnect and
    // panelDisconnect do nothing, and the user opens and closes the link with the two USB buttons.
    lnk::Shared().KeepConnected = ChKManUsbConn->Value() == 1;
}

void frmI2C_General::cmdClearLog_Click() {
    Txtlog->clear();
}

void frmI2C_General::cbReset_Click() {
    lnk::LogMsg(
        QStringLiteral("Press Reset Button On Evaluation Board, Software Reseting Control Registers to "
                       "Reset Status"),
        lnk::kCrLf);
}

void frmI2C_General::cmdexit_Click() {
    Unload();
}

// The bar counts twips and the panel moves the opposite way in pixels: one single step of 250
// gives -250 / 15 = -16 pixels.
void frmI2C_General::HScroll1_Change() {
    forms::DoEvents();
    pbinner->move(-HScroll1->value() / kTw, pbinner->y());
}

void frmI2C_General::VScroll1_Change() {
    pbinner->move(pbinner->x(), -VScroll1->value() / kTw);
}

// Lays out the strip, the viewport and both scroll bars, then decides for each direction whether
// the panel overhangs the viewport. Sizes are turned into twips first and place() turns them back.
// It relies on the valueChanged connections to move pbinner when a bar's value changes.
void frmI2C_General::Form_Resize() {
    const int innerW = client_->width() * kTw;
    const int innerH = client_->height() * kTw;
    // Skips sizes of 33 pixels or less in either direction (33 * 15 = 495), where bars and strip
    // would leave no useful room.
    if (innerW <= 500 || innerH <= 500) return;
    const int vbarW = VScroll1->width() * kTw;
    const int hbarH = HScroll1->height() * kTw;
    place(VScroll1, innerW - vbarW, 0, vbarW, innerH);
    place(HScroll1, 0, innerH - hbarH, innerW - vbarW, hbarH);
    place(PbForm, 0, 0, innerW - vbarW, innerH - hbarH);
    place(pbouter, 0, kStripTw, innerW - vbarW, innerH - hbarH - kStripTw);

    const int outerH = pbouter->height() * kTw, innerPanelH = pbinner->height() * kTw;
    if (outerH < innerPanelH) {
        VScroll1->setEnabled(true);
        // The range is exactly the hidden part of the panel. If the window grew and the maximum
        // drops below the current value, QScrollBar lowers the value and its valueChanged signal
        // pulls the panel along.
        VScroll1->setMaximum(to16(innerPanelH - outerH));
        VScroll1->setPageStep(2500);
        VScroll1->setSingleStep(250);
    } else {
        SSTab1->move(0, SSTab1->y());
        // pbouter sits at x 0, so this works out as 60 / 15, a left margin of 4 pixels.
        pbinner->move((pbouter->x() * kTw + 60) / kTw, pbinner->y());
        VScroll1->setEnabled(false);
        // A disabled bar must not leave the panel scrolled out of reach.
        VScroll1->setValue(0);
    }
    const int outerW = pbouter->width() * kTw, innerPanelW = pbinner->width() * kTw;
    // The same test as for the height: a panel 900 pixels wide in a viewport of 800 gives a range
    // of 100 * 15 = 1500 twips.
    if (outerW < innerPanelW) {
        HScroll1->setEnabled(true);
        HScroll1->setMaximum(to16(innerPanelW - outerW));
        HScroll1->setPageStep(2500);
        HScroll1->setSingleStep(250);
    } else {
        SSTab1->move(SSTab1->x(), 0);
        pbinner->move(pbinner->x(), 0);
        HScroll1->setEnabled(false);
        HScroll1->setValue(0);
    }
}

// --- the register panel -----------------------------------------------------------------

namespace {

constexpr uint32_t kReadReply = 2;  // status, value

// Looked up on each call instead of being stored, so the indicators follow the current status
// colours.
int colorGood() {
    return lnk::ColorIndex(lnk::StatusColors().ColorGood);
}
int colorFail() {
    return lnk::ColorIndex(lnk::StatusColors().ColorFail);
}

// Each success changes the indicator's colour, so two in a row can be told apart.
void toggle(forms::Shape* s) {
    // Black, the failure colour or the alternate colour leads to the good colour, and the good
    // colour leads to the alternate one. Three successes from black therefore show good,
    // alternate, good.
    const int good = colorGood();
    s->setFillColorIndex(s->fillColorIndex() == good ? lnk::ColorIndex(lnk::StatusColors().ColorAltGood)
                                                     : good);
}
void fail(forms::Shape* s) {
    s->setFillColorIndex(colorFail());
}

bool isEnter(int key) {
    // Key handlers receive character codes, and 13 is the carriage return that Enter produces.
    return key == 13;
}

// Holds off a second panel operation while one runs.
class BusyScope {
public:
    // owner_ is taken from the flag before the body sets it, so only the first scope becomes
    // owner. A nested scope finds the flag already true, reports refused() and leaves the flag
    // alone when it ends. The guard is needed because DoEvents, called while the link opens and
    // closes, can deliver another click in the middle of an operation.
    explicit BusyScope(bool& flag) : flag_(flag), owner_(!flag) { flag_ = true; }
    ~BusyScope() {
        if (owner_) flag_ = false;
    }
    bool refused() const { return !owner_; }

private:
    // A reference to the form's own flag, so the scope must not outlive the form. The owner's
    // destructor clears the flag on every return path, early ones included.
    bool& flag_;
    bool owner_;
};

}  // namespace

void frmI2C_General::buildMenus() {
    menuBar = new QMenuBar(this);
    mnuFileProcess = menuBar->addMenu(QStringLiteral("File"));
    mnuOPen = mnuFileProcess->addMenu(QStringLiteral("Open"));
    mnuSetup_Open = mnuOPen->addAction(QStringLiteral("Comm Register Definitions"));
    mnu_ScriptShow = mnuOPen->addAction(QStringLiteral("Script Execution"));
    mnuGPIO = mnuOPen->addAction(QStringLiteral("GPIO Screen"));
    mnuSetup_Save = mnuFileProcess->addAction(QStringLiteral("Save"));
    frmAbout = menuBar->addAction(QStringLiteral("About"));
    // Puts the bar into the layout above client_, so it takes height from the window and not from
    // the register panel.
    mainLayout_->setMenuBar(menuBar);

    connect(mnuSetup_Open, &QAction::triggered, this, [this] { mnuSetup_Open_Click(); });
    connect(mnu_ScriptShow, &QAction::triggered, this, [this] { mnu_ScriptShow_Click(); });
    connect(mnuGPIO, &QAction::triggered, this, [this] { mnuGPIO_Click(); });
    connect(mnuSetup_Save, &QAction::triggered, this, [this] { mnuSetup_Save_Click(); });
    connect(frmAbout, &QAction::triggered, this, [this] { frmAbout_Click(); });
}

void frmI2C_General::wireRegisterPanel() {
    connect(cmdRead, &QPushButton::clicked, this, [this] { cmdRead_Click(); });
    for (int k = 0; k < 2; ++k) {
        connect(cmdWrite1Byte[k], &QPushButton::clicked, this, [this, k] { cmdWrite1Byte_Click(k); });
        forms::OnKeyPress(txtsbwr[k], [this, k](int& key) { txtsbwr_KeyPress(k, key); });
    }
    forms::OnKeyPress(txtUserRegAdr, [this](int& key) { txtUserRegAdr_KeyPress(key); });
    for (int i = 0; i < kRows; ++i) {
        // QLineEdit has no clicked signal, so a left-button release in the read box serves as the
        // click that reads the row.
        forms::OnMouseUp(txtRdByte[i], [this, i](Qt::MouseButton b, QPoint) {
            if (b == Qt::LeftButton) txtRdByte_Click(i);
        });
        // Double clicks on the write boxes reach txtBWrite_DblClick only through this filter.
        txtBWrite[i]->installEventFilter(this);
        forms::OnKeyPress(txtBWrite[i], [this, i](int& key) { txtBWrite_KeyPress(i, key); });
    }
    connect(cmdReadRegs, &QPushButton::clicked, this, [this] { cmdReadRegs_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(cmdwriteAll, &QPushButton::clicked, this, [this] { cmdwriteAll_Click(); });
    connect(cmdTestComm, &QPushButton::clicked, this, [this] { cmdTestComm_Click(); });
    forms::OnKeyPress(txtI2CAdr, [this](int& key) { txtI2CAdr_KeyPress(key); });
}

// Opens the link for one operation unless the user manages it by hand. Once it has been called,
// each way out of the operation must pass through panelDisconnect, or an automatically opened link
// would stay open.
void frmI2C_General::panelConnect() {
    if (lnk::Shared().KeepConnected) return;
    cmdUSBConnect_Click();
    forms::DoEvents();
}

void frmI2C_General::panelDisconnect() {
    if (lnk::Shared().KeepConnected) return;
    cmdUSBDisconnect_Click();
    forms::DoEvents();
}

// Returns the low byte of the hex text in the box, so a parsed 0x1A5 addresses register 0xA5. Text
// that cannot be parsed is logged and gives no value, which callers must check before they send
// anything.
std::optional<uint8_t> frmI2C_General::registerByte(const QLineEdit* box) {
    const std::optional<int16_t> v = lnk::HexToInt(box->text());
    if (!v) {
        lnk::LogMsg(QStringLiteral("Invalid Register Address"), lnk::kCrLf);
        return std::nullopt;
    }
    return static_cast<uint8_t>(*v & 0xFF);
}

// Tidies the box as a side effect: the text becomes upper case, and whatever parses as 0 is shown
// as 00. Only 0 to 0xFF is accepted; 0x100 is refused, not cut down as registerByte would do. On
// refusal the text is replaced by invalidMark, so what the user typed is gone.
std::optional<uint8_t> frmI2C_General::checkedValue(QLineEdit* box, const QString& invalidMark) {
    box->setText(box->text().toUpper());
    std::optional<int16_t> v = lnk::HexToInt(box->text());
    if (v && *v == 0) box->setText(QStringLiteral("00"));
    if (v && *v >= 0 && *v < 0x100) return static_cast<uint8_t>(*v);
    box->setText(invalidMark);
    lnk::LogMsg(QStringLiteral("Invalid Write Value"), lnk::kCrLf);
    return std::nullopt;
}

// Returns the status and puts the data byte into value, whatever the status is. The byte means
// something only when the status is 1, so callers must test that first. The reply is ReadCount + 1
// = 2 bytes long: status, then data. The link must already be open.
uint8_t frmI2C_General::readRegister(uint8_t reg, uint8_t& value) {
    lnk::SharedState& S = lnk::Shared();
    S.ReadCount = 1;
    const lnk::Reply r = exchange(lnk::I2cRequest(S.ReadCount, S.I2cReadAddr, {reg}), S.ReadCount + 1u);
    lblReadCount->setText(forms::Str(static_cast<int>(r[0])));
    value = r[1];
    return r[0];
}

// Without a value only the register number is sent. The caller must know which form it used, since
// success is status 3 with a value and status 2 without one.
uint8_t frmI2C_General::writeRegister(uint8_t reg, std::optional<uint8_t> value) {
    lnk::SharedState& S = lnk::Shared();
    S.WriteCount = 1;
    // The braces make a vector holding the one byte reg; parentheses would make a vector of reg
    // zero bytes.
    std::vector<uint8_t> rest{reg};
    if (value) rest.push_back(*value);
    const lnk::Reply r = exchange(lnk::I2cRequest(S.WriteCount, S.I2cWriteAddr, rest), S.WriteCount + 1u);
    lblReadCount->setText(forms::Str(static_cast<int>(r[0])));
    return r[0];
}

// The register text is checked before the link is opened, so a bad address costs no transfer and
// leaves the indicators as they were. The value is shown first and replaced by "--" if the status
// turns out not to be 1.
void frmI2C_General::cmdRead_Click() {
    BusyScope busy(panelBusy_);
    if (busy.refused()) return;
    const std::optional<uint8_t> reg = registerByte(txtUserRegAdr);
    if (!reg) return;
    panelConnect();
    uint8_t value = 0;
    const uint8_t status = readRegister(*reg, value);
    txtReadByte->setText(lnk::Hex2(value));
    Shape3->setVisible(true);
    lblNak->setVisible(true);
    if (status == 1) {
        Shape3->setFillColorIndex(colorGood());
        toggle(Shape2[2]);
    } else {
        txtReadByte->setText(QStringLiteral("--"));
        fail(Shape2[2]);
        fail(Shape3);
    }
    panelDisconnect();
}

// Value and register are both checked before panelConnect, so a refused entry never reaches the
// device. Status 3 is success here, because a value byte is always sent.
void frmI2C_General::cmdWrite1Byte_Click(int Index) {
    if (Index < 0 || Index > 1) return;
    BusyScope busy(panelBusy_);
    if (busy.refused()) return;
    const std::optional<uint8_t> value = checkedValue(txtsbwr[Index], QStringLiteral("--"));
    if (!value) return;
    const std::optional<uint8_t> reg = registerByte(txtUserRegAdr);
    if (!reg) return;
    panelConnect();
    const uint8_t status = writeRegister(*reg, *value);
    Shape3->setVisible(true);
    lblNak->setVisible(true);
    if (status == 3) {
        Shape3->setFillColorIndex(colorGood());
        toggle(Shape2[Index]);
    } else {
        txtReadByte->setText(QStringLiteral("--"));
        fail(Shape2[Index]);
        fail(Shape3);
    }
    panelDisconnect();
}

// Tests panelBusy_ without claiming it: cmdWrite1Byte_Click makes its own BusyScope and would
// refuse to run if this method already held one.
void frmI2C_General::txtsbwr_KeyPress(int Index, int& KeyAscii) {
    if (!isEnter(KeyAscii) || Index < 0 || Index > 1 || panelBusy_) return;
    // A refused value is marked and logged here; the write runs only for a valid one.
    if (checkedValue(txtsbwr[Index], QStringLiteral("--"))) cmdWrite1Byte_Click(Index);
}

// Only tidies the text; Enter starts no transfer here. Text that cannot be parsed stays as typed
// and is reported by registerByte at the next read or write.
void frmI2C_General::txtUserRegAdr_KeyPress(int& KeyAscii) {
    if (!isEnter(KeyAscii)) return;
    txtUserRegAdr->setText(txtUserRegAdr->text().toUpper());
    const std::optional<int16_t> v = lnk::HexToInt(txtUserRegAdr->text());
    if (txtUserRegAdr->text().isEmpty() || (v && *v == 0)) txtUserRegAdr->setText(QStringLiteral("00"));
}

// Reads one row. Callers hold the busy flag, have opened the link and pass a valid index. An
// address that does not parse sends nothing and counts as status 0, so it ends in the same "--"
// and failure colour as a failed transfer.
void frmI2C_General::rowRead(int Index) {
    const std::optional<uint8_t> reg = registerByte(Reg_Adr[Index]);
    uint8_t value = 0;
    const uint8_t status = reg ? readRegister(*reg, value) : 0;
    txtRdByte[Index]->setText(lnk::Hex2(value));
    if (status == 1) {
        toggle(Shape1[Index]);
    } else {
        txtRdByte[Index]->setText(QStringLiteral("--"));
        fail(Shape1[Index]);
    }
}

void frmI2C_General::txtRdByte_Click(int Index) {
    if (Index < 0 || Index >= kRows) return;
    BusyScope busy(panelBusy_);
    if (busy.refused()) return;
    panelConnect();
    rowRead(Index);
    panelDisconnect();
}

// Writes one row under the same conditions as rowRead. The box and its circle are made visible
// again because cmdwriteAll_Click hides the circle of a row it skips.
void frmI2C_General::rowWrite(int Index, uint8_t value) {
    const std::optional<uint8_t> reg = registerByte(Reg_Adr[Index]);
    const uint8_t status = reg ? writeRegister(*reg, value) : 0;
    txtBWrite[Index]->setVisible(true);
    shpBwrite[Index]->setVisible(true);
    if (status == 3)
        toggle(shpBwrite[Index]);
    else
        fail(shpBwrite[Index]);
}

// Has two meanings: "--" in the box sends the register number alone, anything else is checked and
// written. Both run between one panelConnect and one panelDisconnect, so a refused value still
// opens and closes the link.
void frmI2C_General::txtBWrite_DblClick(int Index) {
    if (Index < 0 || Index >= kRows) return;
    BusyScope busy(panelBusy_);
    if (busy.refused()) return;
    QLineEdit* box = txtBWrite[Index];
    box->setText(box->text().toUpper());
    panelConnect();
    if (box->text() != QStringLiteral("--")) {
        // The mark here is "!!" and not "--", so that a refused value is not taken for the request
        // to send only the register number.
        if (const std::optional<uint8_t> value = checkedValue(box, QStringLiteral("!!")))
            rowWrite(Index, *value);
    } else if (const std::optional<uint8_t> reg = registerByte(Reg_Adr[Index])) {
        // "--": only the register pointer is written (for a read that follows).
        const uint8_t status = writeRegister(*reg, std::nullopt);
        box->setVisible(true);
        shpBwrite[Index]->setVisible(true);
        if (status == 2)
            toggle(shpBwrite[Index]);
        else
            fail(shpBwrite[Index]);
    }
    panelDisconnect();
}

// Enter writes the row as a double click does, but the value is checked before the link is opened,
// and there is no special case for "--", which goes through checkedValue like other text.
void frmI2C_General::txtBWrite_KeyPress(int Index, int& KeyAscii) {
    if (!isEnter(KeyAscii) || Index < 0 || Index >= kRows) return;
    BusyScope busy(panelBusy_);
    if (busy.refused()) return;
    const std::optional<uint8_t> value = checkedValue(txtBWrite[Index], QStringLiteral("--"));
    if (!value) return;
    panelConnect();
    rowWrite(Index, *value);
    panelDisconnect();
}

// Opens the link once for the whole pass instead of once per row. A failed row is marked and the
// loop goes on, so one bad register does not stop the others.
void frmI2C_General::cmdReadRegs_Click() {
    BusyScope busy(panelBusy_);
    if (busy.refused()) return;
    panelConnect();
    for (int i = 0; i < kRows; ++i) {
        // A row is active when its address has exactly two characters. Clearing or shortening the
        // address takes the row out of the pass and hides its read box and circle until a later
        // pass finds a full address again.
        if (Reg_Adr[i]->text().size() == 2) {
            rowRead(i);
            txtRdByte[i]->setVisible(true);
            Shape1[i]->setVisible(true);
        } else {
            txtRdByte[i]->setVisible(false);
            Shape1[i]->setFillColorIndex(0);
            Shape1[i]->setVisible(false);
        }
    }
    panelDisconnect();
}

// Copies the text as it stands and sends nothing. A failed read copies its "--", which a double
// click then treats as a request to send only the register number.
void frmI2C_General::Command7_Click() {
    for (int i = 0; i < kRows; ++i) txtBWrite[i]->setText(txtRdByte[i]->text());
}

// Writes the rows whose address and value both have two characters, in row order over one opened
// link. The others are skipped and only lose their circle; their text stays.
void frmI2C_General::cmdwriteAll_Click() {
    BusyScope busy(panelBusy_);
    if (busy.refused()) return;
    panelConnect();
    for (int i = 0; i < kRows; ++i) {
        if (Reg_Adr[i]->text().size() == 2 && txtBWrite[i]->text().size() == 2) {
            // Two characters never overflow; without hex digits they send 0.
            rowWrite(i, static_cast<uint8_t>(lnk::HexToInt(txtBWrite[i]->text()).value_or(0) & 0xFF));
        } else {
            shpBwrite[i]->setFillColorIndex(0);
            shpBwrite[i]->setVisible(false);
        }
    }
    panelDisconnect();
}

void frmI2C_General::paintCommTest(bool pass) {
    forms::PaintVerdict(lblCommTest, pass);
}

// Takes the address from the text box, makes it the shared one and checks it with a one-byte read.
// The new address stays in force even if the device does not answer, so later reads and writes use
// it.
void frmI2C_General::cmdTestComm_Click() {
    BusyScope busy(panelBusy_);
    if (busy.refused()) return;
    lnk::SharedState& S = lnk::Shared();
    panelConnect();
    const std::optional<int16_t> adr = lnk::HexToInt(txtI2CAdr->text());
    // The highest address let through is 254, which leaves room for the read address one above it,
    // 255. A refused entry shows "--" in both boxes, but the shared addresses keep their former
    // values. This exit has its own panelDisconnect because the link is already open.
    if (!adr || *adr >= 255) {
        lnk::LogMsg(QStringLiteral("Address value too large"), lnk::kCrLf);
        txtActualWrtAddress->setText(QStringLiteral("--"));
        txtActualReadAddress->setText(QStringLiteral("--"));
        paintCommTest(false);
        panelDisconnect();
        return;
    }
    S.I2cWriteAddr = static_cast<uint8_t>(*adr & 0xFF);
    S.I2cReadAddr = static_cast<uint8_t>(S.I2cWriteAddr + 1);
    txtActualWrtAddress->setText(lnk::HexU(S.I2cWriteAddr));
    txtActualReadAddress->setText(lnk::HexU(S.I2cReadAddr));

    S.ReadCount = 1;
    const lnk::Reply r = exchange(lnk::I2cRequest(1, S.I2cReadAddr, {2}), 3);
    txtTstReg[0]->setText(lnk::HexU(r[0]));
    txtTstReg[1]->setText(lnk::HexU(r[1]));
    // The first reply byte decides the test, with the same status 1 that readRegister's callers
    // expect; the data byte is only shown.
    const bool pass = r[0] == 1;
    paintCommTest(pass);
    Frame1[0]->setVisible(true);
    Frame1[1]->setVisible(true);
    cmdReadRegs->setVisible(true);
    Command7->setVisible(true);
    cmdwriteAll->setVisible(true);

    // The board's LEDs: green for a pass, red for a failure.
    frmGPIO& gpio = frmGPIO::Default();
    // Box 1 is the pass light and box 0 the failure light, so exactly one of them is set. Both are
    // set before either click handler runs, and the GPIO write comes last so that it follows both
    // updates.
    gpio.ChKLedData.setValue(1, pass ? 1 : 0);
    gpio.ChKLedData.setValue(0, pass ? 0 : 1);
    forms::DoEvents();
    gpio.ChKLedData_Click(0);
    gpio.ChKLedData_Click(1);
    forms::DoEvents();
    gpio.cmdGPIO_Write_Click();
    panelDisconnect();
}

// Paints a failure first, so the result of the former address is not left standing while the new
// one is tested. No BusyScope is made here because cmdTestComm_Click makes its own.
void frmI2C_General::txtI2CAdr_KeyPress(int& KeyAscii) {
    if (!isEnter(KeyAscii)) return;
    paintCommTest(false);
    cmdTestComm_Click();
}

// --- menus and register setup files -----------------------------------------------------

namespace {

// Labels and patterns alternate between the bars. Both dialogs ask for entry 2, counted from 1,
// which is the setup-file pattern.
const QString kSetupFilter =
    QStringLiteral("All Files (*.*)|*.*|I2C_General Setup Files") + QStringLiteral("(*.tsr)|*.tsr");

}  // namespace

// A cancelled dialog also clears the remembered name, after which mnuSetup_Save_Click proposes
// I2C_General.tsr again.
void frmI2C_General::mnuSetup_Open_Click() {
    forms::FileDialogRequest req;
    req.title = QStringLiteral("Select Setup File to Open");
    req.fileName = QString();
    req.filter = kSetupFilter;
    req.filterIndex = 2;
    req.defaultExt = QStringLiteral("*.TSR");
    // Cancelling is no error: the name stays empty.
    cdlFileName = forms::ShowOpen(req).value_or(QString());
    cdlFileTitle = cdlFileName.isEmpty() ? QString() : QFileInfo(cdlFileName).fileName();
    if (!cdlFileName.isEmpty()) Read_Param_File();
}

// Fills the console from the chosen file. The log lines are written even when the file is
// rejected, so the user sees the reason. Nothing is sent to the device: loaded write values go out
// only when a row or all rows are written.
void frmI2C_General::Read_Param_File() {
    // Read it whole first: a file that cannot be used changes nothing in the console.
    const win::RegisterSetup setup = win::ReadRegisterSetupFile(cdlFileName);
    for (const QString& line : setup.logLines) lnk::LogMsg(line, lnk::kCrLf);
    if (!setup.ok) return;

    setWindowTitle(cdlFileTitle + QStringLiteral(" - Tessaron Pontiva"));
    txtI2CAdr->setText(setup.address);
    lnk::SharedState& S = lnk::Shared();
    // An address that does not parse is logged and the shared addresses stay as they were. The
    // boxes below then show the addresses in force, while txtI2CAdr shows the file's text.
    if (const std::optional<int16_t> adr = lnk::HexToInt(setup.address)) {
        S.I2cWriteAddr = static_cast<uint8_t>(*adr & 0xFF);
        S.I2cReadAddr = static_cast<uint8_t>(S.I2cWriteAddr + 1);
    } else {
        lnk::LogMsg(QStringLiteral("Address value too large"), lnk::kCrLf);
    }
    txtActualWrtAddress->setText(lnk::HexU(S.I2cWriteAddr));
    txtActualReadAddress->setText(lnk::HexU(S.I2cReadAddr));
    for (int i = 0; i < kRows; ++i) {
        const win::RegisterSetupRow& row = setup.rows[static_cast<size_t>(i)];
        Reg_Adr[i]->setText(row.adr);
        Reg_Desc[i]->setText(row.desc);
        txtBWrite[i]->setText(row.write);
        txtRdByte[i]->setText(row.read);
    }
}

// Saves the text of the rows as it stands, marks such as "--" included, without checking or
// tidying it. A failed write is reported in the log with the path and the reason, and the form
// itself does not change.
void frmI2C_General::mnuSetup_Save_Click() {
    forms::FileDialogRequest req;
    req.flags = forms::cdlOFNHideReadOnly;
    req.filter = kSetupFilter;
    req.filterIndex = 2;
    req.fileName = cdlFileName.isEmpty() ? QStringLiteral("I2C_General.tsr") : cdlFileName;
    const std::optional<QString> chosen = forms::ShowSave(req);
    if (!chosen || chosen->isEmpty()) return;  // cancelled

    // What the rows hold now, in the layout the open reads back.
    std::array<win::RegisterSetupRow, win::kSetupRows> rows;
    // The array has win::kSetupRows entries and the loop fills kRows of them, so kRows must not
    // grow beyond that size.
    for (int i = 0; i < kRows; ++i)
        rows[static_cast<size_t>(i)] = {Reg_Adr[i]->text(), Reg_Desc[i]->text(), txtBWrite[i]->text(),
                                        txtRdByte[i]->text()};
    QString error;
    if (!win::WriteRegisterSetupFile(*chosen, txtI2CAdr->text(), rows, &error))
        lnk::LogMsg(QStringLiteral("Setup file could not be saved: ") + *chosen + QStringLiteral(" (") +
                        error + QStringLiteral(")"),
                    lnk::kCrLf);
}

// Closes the link and unticks manual connection before the script window appears, so that window
// does not start with a link held open from here.
void frmI2C_General::mnu_ScriptShow_Click() {
    Disconnect_USB();
    forms::DoEvents();
    ChKManUsbConn->setValue(0);
    frmScriptOps::Default().Show();
}

void frmI2C_General::mnuGPIO_Click() {
    frmGPIO::Default().Show();
}

void frmI2C_General::frmAbout_Click() {
    frmAbout2::Default().Show();
}
