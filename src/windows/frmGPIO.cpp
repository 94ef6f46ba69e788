/*
 * Edits four shared bytes bit by bit and exchanges them with the adapter. A click on a check box
 * changes its bit in GpioState and refreshes the written echo; nothing is sent until
 * cmdGPIO_Write_Click. That method sends the bytes, shows the first four bytes of the reply in the
 * read echoes and colours the shapes by comparing the two. The state lives in the shared record
 * and not in the form, so the boxes can differ from it: loading the form updates the echoes only.
 */
#include "windows/frmGPIO.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "link/adapter_link.h"
#include "link/exchange.h"
#include "link/hexutil.h"
#include "link/link_state.h"
#include "platform/forms/doevents.h"
#include "windows/program_end.h"

namespace {

const char* const kPortBPins[8] = {"PB0 P1.02", "PB1 P1.03", "PB2 P1.04", "PB3 P1.05",
                                   "PB4 P1.06", "PB5 P1.07", "PB6 P1.08", "PB7 P1.09"};
const char* const kPortCPins[4] = {"PC4 P2.05", "PC5 P2.04", "PC6 P2.03", "PC7 P2.02"};
const char* const kLeds[2] = {"Red Led", "Green Led"};
const char* const kUsage[12] = {"BSTATUS", "BI2CMSTR",   "HVSYNC_POL", "HHSYNC_POL",
                                "ASTATUS", "AI2CMSTR",   "AVSYNC_POL", "AHSYNC_POL",
                                "DE_FLIP", "VSYNC_FLIP", "HSYNC_FLIP", "USB_SPLIT"};

constexpr int kGpioOutPipe = 1;
constexpr int kGpioInPipe = 129;
// The whole reply is requested, though this window shows only its first four bytes.
constexpr int kGpioReplySize = 25;

QLineEdit* echoBox(const QString& text, QWidget* parent) {
    auto* e = new QLineEdit(text, parent);
    e->setFixedWidth(40);
    e->setAlignment(Qt::AlignCenter);
    return e;
}

// Puts a box into both the control array and the column. The index given here is the one its click
// handler receives, and the box is returned so that the caller can adjust it further.
forms::CheckBox* addBox(forms::CheckArray& arr, int index, const QString& caption, bool checked,
                        QVBoxLayout* into) {
    auto* b = new forms::CheckBox(caption);
    b->setChecked(checked);  // the layout state: no handler runs for it
    arr.add(index, b);
    into->addWidget(b);
    return b;
}

}  // namespace

frmGPIO::frmGPIO() {
    setWindowTitle(QStringLiteral("GPIO Control"));

    frameGPIO_Data = new QGroupBox(QStringLiteral("Data"));
    FrOutEn = new QGroupBox(QStringLiteral("Enable"));
    auto* dataCol = new QVBoxLayout(frameGPIO_Data);
    auto* enCol = new QVBoxLayout(FrOutEn);
    for (int i = 0; i < 8; ++i) {
        // The array index doubles as the port bit here, so the order of the pin names must follow
        // the bits.
        addBox(ChkBData, i, QString::fromLatin1(kPortBPins[i]), true, dataCol);
        addBox(chkOutEn, i, QString::fromLatin1(kPortBPins[i]), false, enCol);
    }
    for (int i = 0; i < 4; ++i) {
        addBox(ChkCData, i, QString::fromLatin1(kPortCPins[i]), true, dataCol);
        addBox(chkOutEnc, i, QString::fromLatin1(kPortCPins[i]), false, enCol);
    }
    for (int i = 0; i < 2; ++i) {
        addBox(ChKLedData, i, QString::fromLatin1(kLeds[i]), true, dataCol);
        // The LED enables have no visible box, but they stay in the array so that code can still
        // switch them.
        addBox(ChLed1, i, QString::fromLatin1(kLeds[i]), true, enCol)->setVisible(false);
    }
    dataCol->addStretch();
    enCol->addStretch();

    for (int i = 0; i < 6; ++i) {
        // Created without a parent; the grids below adopt them: 2 to 5 go into the echo frames, 0
        // and 1 beside the buttons.
        shpGpioWr[i] = new forms::Shape(nullptr, 15, 15);
        shpGpioWr[i]->setObjectName(QStringLiteral("shpGpioWr%1").arg(i));
    }

    // Echo frames: a column per port, the value written above the value read.
    auto echoFrame = [this](const QString& caption, std::array<QLineEdit*, 4>& boxes,
                            const char* const texts[4], forms::Shape* shapeB, forms::Shape* shapeC) {
        auto* frame = new QGroupBox(caption);
        auto* g = new QGridLayout(frame);
        g->addWidget(new QLabel(QStringLiteral("Port B")), 0, 1, Qt::AlignCenter);
        g->addWidget(new QLabel(QStringLiteral("Port C")), 0, 3, Qt::AlignCenter);
        g->addWidget(new QLabel(QStringLiteral("Write")), 1, 0);
        g->addWidget(new QLabel(QStringLiteral("Read")), 2, 0);
        for (int i = 0; i < 4; ++i) {
            boxes[i] = echoBox(QString::fromLatin1(texts[i]), frame);
            // Box 0 lands in row 1, column 1 and box 1 below it; boxes 2 and 3 take the same rows
            // in column 3. Even boxes are therefore the written values and odd ones the read
            // values.
            g->addWidget(boxes[i], 1 + (i % 2), 1 + 2 * (i / 2));
        }
        // The shapes sit in the read row, right of the value whose comparison they show.
        g->addWidget(shapeB, 2, 2);
        g->addWidget(shapeC, 2, 4);
        g->setColumnStretch(5, 1);
        return frame;
    };
    const char* const enableTexts[4] = {"00", "--", "00", "--"};
    const char* const dataTexts[4] = {"DD", "--", "DD", "--"};
    QGroupBox* enables =
        echoFrame(QStringLiteral("GPIO Output Enables"), txtPCHex, enableTexts, shpGpioWr[2], shpGpioWr[3]);
    QGroupBox* data =
        echoFrame(QStringLiteral("GPIO Data"), txtPCHexData, dataTexts, shpGpioWr[4], shpGpioWr[5]);

    auto* execute = new QGroupBox(QStringLiteral("GPIO Execute"));
    auto* ex = new QGridLayout(execute);
    cmdGPIO_Write = new QPushButton(QStringLiteral("Write"));
    cmdReadGPIO = new QPushButton(QStringLiteral("Read"));
    ex->addWidget(cmdGPIO_Write, 0, 0);
    ex->addWidget(shpGpioWr[0], 0, 1);
    ex->addWidget(cmdReadGPIO, 1, 0);
    ex->addWidget(shpGpioWr[1], 1, 1);
    ShpAttach = new forms::Shape(nullptr, 15, 15);
    ShpAttach->setObjectName(QStringLiteral("ShpAttach"));
    Label13 = new QLabel(QStringLiteral("USB COMM"));
    ex->addWidget(ShpAttach, 2, 1);
    ex->addWidget(Label13, 2, 0);
    ex->setColumnStretch(2, 1);

    Frame1 = new QGroupBox(QStringLiteral("GPIO Usage"));
    auto* usage = new QVBoxLayout(Frame1);
    for (int i = 0; i < 12; ++i) {
        txtGPIOUserName[i] = new QLineEdit(QString::fromLatin1(kUsage[i]));
        usage->addWidget(txtGPIOUserName[i]);
    }
    usage->addStretch();

    auto* pins = new QHBoxLayout;
    pins->addWidget(frameGPIO_Data);
    pins->addWidget(FrOutEn);
    auto* middle = new QVBoxLayout;
    middle->addWidget(enables);
    middle->addWidget(data);
    middle->addWidget(execute);
    middle->addStretch();
    auto* top = new QHBoxLayout(this);
    top->addLayout(pins);
    top->addLayout(middle);
    top->addWidget(Frame1);

    // Connected after the boxes have their first state, so building the form cannot change the
    // shared bytes through these handlers.
    connect(&ChkBData, &forms::CheckArray::Click, this, &frmGPIO::ChkBData_Click);
    connect(&ChkCData, &forms::CheckArray::Click, this, &frmGPIO::ChkCData_Click);
    connect(&ChKLedData, &forms::CheckArray::Click, this, &frmGPIO::ChKLedData_Click);
    connect(&chkOutEn, &forms::CheckArray::Click, this, &frmGPIO::chkOutEn_Click);
    connect(&chkOutEnc, &forms::CheckArray::Click, this, &frmGPIO::chkOutEnc_Click);
    connect(&ChLed1, &forms::CheckArray::Click, this, &frmGPIO::ChLed1_Click);
    connect(cmdGPIO_Write, &QPushButton::clicked, this, [this] { cmdGPIO_Write_Click(); });
}

void frmGPIO::Form_Load() {
    // The echoes start from the shared bytes; the check boxes keep their layout state.
    for (int b = 0; b < 4; ++b) echoWritten(b);
}

// Activation counts as getting the focus, so the active device form is set on this path too.
void frmGPIO::Form_Activate() {
    Form_GotFocus();
}

void frmGPIO::Form_GotFocus() {
    lnk::Link().ActiveDeviceForm = this;
}

void frmGPIO::Form_Unload(bool&) {
    win::EndIfNoWindowShown();
}

// Shows one shared byte in its written echo: bytes 0 and 1 are the enables of ports B and C, 2 and
// 3 their data. The byte is read before the switch, so the index must already be within 0 to 3.
void frmGPIO::echoWritten(int byteIndex) {
    const QString text = lnk::Hex2(lnk::Shared().GpioState[byteIndex]);
    switch (byteIndex) {
        case 0:
            txtPCHex[0]->setText(text);
            break;
        case 1:
            txtPCHex[2]->setText(text);
            break;
        case 2:
            txtPCHexData[0]->setText(text);
            break;
        case 3:
            txtPCHexData[2]->setText(text);
            break;
        default:
            break;
    }
}

void frmGPIO::setBit(const forms::CheckArray& boxes, int Index, int byteIndex, int b) {
    uint8_t& v = lnk::Shared().GpioState[byteIndex];
    // For port C box 1 the caller passes bit 5, so the mask is 0x20; clearing it turns 0xFF into
    // 0xDF and leaves the other pins alone.
    const uint8_t mask = static_cast<uint8_t>(1u << b);
    if (boxes.Value(Index) == 1)
        v |= mask;
    else
        v &= static_cast<uint8_t>(~mask);
    echoWritten(byteIndex);
}

void frmGPIO::ChkBData_Click(int Index) {
    setBit(ChkBData, Index, 2, Index);
}
void frmGPIO::ChkCData_Click(int Index) {
    // The four pins use the upper half of the port C byte; the LEDs share that byte in bits 0 and
    // 1, hence the offset of 4.
    setBit(ChkCData, Index, 3, Index + 4);
}
void frmGPIO::ChKLedData_Click(int Index) {
    setBit(ChKLedData, Index, 3, Index);
}

// An enable box governs the data box of its pin: a pin that is not an output cannot be set.
void frmGPIO::chkOutEn_Click(int Index) {
    // Only the box is locked: the data bit keeps its value in GpioState and is still sent. The
    // test covers an index that has no data box.
    if (ChkBData[Index]) ChkBData[Index]->setEnabled(chkOutEn.Value(Index) == 1);
    setBit(chkOutEn, Index, 0, Index);
}
void frmGPIO::chkOutEnc_Click(int Index) {
    if (ChkCData[Index]) ChkCData[Index]->setEnabled(chkOutEnc.Value(Index) == 1);
    setBit(chkOutEnc, Index, 1, Index + 4);
}
void frmGPIO::ChLed1_Click(int Index) {
    if (ChKLedData[Index]) ChKLedData[Index]->setEnabled(ChLed1.Value(Index) == 1);
    setBit(ChLed1, Index, 1, Index);
}

// Can be called without the window being shown, as it works from the shared bytes and not from the
// check boxes. The link is opened and closed here only when no lasting connection is kept.
uint8_t frmGPIO::cmdGPIO_Write_Click() {
    lnk::SharedState& S = lnk::Shared();
    if (!S.KeepConnected) {
        lnk::Open_Usb();
        forms::DoEvents();
    }
    // Pending events run before the bytes are gathered, so a click still waiting in the queue can
    // make it into this write.
    forms::DoEvents();

    // Starts as zeros and outlives the exchange, so the display and the return value below do not
    // depend on the shared record.
    std::array<uint8_t, 4> reply{};
    {
        // Request and reply are one exchange on the shared record.
        forms::TransferScope exchange;
        // Has to match the number of bytes in the list sent next.
        S.WriteCount = 4;
        // The adapter's order is data first, then enables, while GpioState holds the enables
        // first. The reply uses the same order as the request, so reply byte 0 belongs to
        // GpioState byte 2 and reply byte 2 to GpioState byte 0.
        lnk::Send(lnk::TransferKind::Guarded, kGpioOutPipe,
                  {S.GpioState[2], S.GpioState[3], S.GpioState[0], S.GpioState[1]});
        const lnk::Reply r = lnk::Receive(lnk::TransferKind::Guarded, kGpioInPipe, kGpioReplySize);
        for (size_t i = 0; i < reply.size(); ++i) reply[i] = r[i];
    }

    txtPCHexData[1]->setText(lnk::Hex2(reply[0]));
    txtPCHexData[3]->setText(lnk::Hex2(reply[1]));
    txtPCHex[1]->setText(lnk::Hex2(reply[2]));
    txtPCHex[3]->setText(lnk::Hex2(reply[3]));

    const lnk::StatusColorsRec& C = lnk::StatusColors();
    const int good = lnk::ColorIndex(C.ColorGood);
    const int fail = lnk::ColorIndex(C.ColorFail);
    const int alt = lnk::ColorIndex(C.ColorAltGood);
    // Enables must read back as written; data bits of input pins read their levels, so a
    // difference there only shows the alternate colour.
    shpGpioWr[2]->setFillColorIndex(reply[2] == S.GpioState[0] ? good : fail);
    shpGpioWr[3]->setFillColorIndex(reply[3] == S.GpioState[1] ? good : fail);
    // If port B is written as 0xFF and an input pin holds bit 7 low, 0x7F comes back and the shape
    // takes the alternate colour, not the failure one.
    shpGpioWr[4]->setFillColorIndex(reply[0] == S.GpioState[2] ? good : alt);
    shpGpioWr[5]->setFillColorIndex(reply[1] == S.GpioState[3] ? good : alt);

    // Mirrors the opening above: a connection that is meant to last stays open for the next
    // caller.
    if (!S.KeepConnected) {
        lnk::Close_Usb();
        forms::DoEvents();
    }
    forms::DoEvents();
    // Taken from the local copy, so whatever ran during the event processing above cannot change
    // it.
    return reply[0];
}
