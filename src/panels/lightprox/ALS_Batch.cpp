/*
 * Runs one light, one IR and one proximity conversion in a fixed order and derives three figures
 * from the counts: the IR to light ratio, a calculated light value and a proximity count with the
 * ambient share taken off. The button handler opens the link when nobody holds it, then sends each
 * command, waits, and reads the count through I2C_Write and I2C_Read. The counts stay in locals
 * until the closing power-down has succeeded, and only then go to showResults. A step that fails
 * goes to stopAfterFailure instead, which clears the window and names the step.
 */
#include "panels/lightprox/ALS_Batch.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <vector>

#include "link/adapter_link.h"
#include "link/exchange.h"
#include "link/link_state.h"
#include "platform/clock/clock.h"
#include "platform/forms/convert.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/widgets.h"
#include "platform/usbkit/usbkit.h"

namespace {

// The chip's fixed address bytes and the sequence's register values.
constexpr uint8_t kWriteAddr = 0x88, kReadAddr = 0x89;
constexpr uint8_t kDataReg = 2;
constexpr uint8_t kPowerDown = 0x00, kAlsOnce = 0x20, kIrOnce = 0x40, kProxOnce = 0x60;
// 50 mA, 327.7 kHz, 12 bits, 16000 lux.
constexpr uint8_t kControl = 0x76;
// Slept between starting a conversion and reading its count; the code polls no ready flag, so a
// shorter wait risks reading an unfinished conversion.
constexpr uint32_t kConversionWaitMs = 120;

// Ratio bands of the light source, on the ratio rounded halves to even.
constexpr double kSunLightFrom = 10, kIncandescentAbove = 26;
// Proximity: below this IR count the ambient share is taken by formula, else as a constant.
constexpr int32_t kIrLimit = 70;
constexpr double kIrShare = 0.75, kProxConstant = 55;

// The values double as option button indexes, so they must keep the order of the captions given to
// optionFrame.
enum Source { kIncandescent = 0, kFluorescent = 1, kSunLight = 2 };
enum ProxAdj { kFormula = 0, kConstant = 1 };

const QString kPattern = QStringLiteral("####.000");
const QString kStored = QStringLiteral("000000");
const QString kNotAvailable = QStringLiteral("NA");

// A value label wide enough for any count, ratio or value the sequence can show.
QLabel* valueLabel(int index) {
    auto* l = forms::MakeLabel(QStringLiteral("lblALS_%1").arg(index), kStored);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The widest texts set the width: the largest light value is 65535 / 0.225 = 291266.667, and
    // the adjusted proximity can be negative, hence the sample with a minus sign.
    forms::FixWidthFor(l, {kStored, QStringLiteral("-000000.000"), QStringLiteral("291266.667")});
    return l;
}

// Each caption's position becomes its button's index in the options array, which is what
// showResults later selects by.
QGroupBox* optionFrame(const QString& name, const QString& caption, forms::OptionArray& options,
                       const QString& prefix, std::initializer_list<const char*> captions) {
    QGroupBox* frame = forms::MakeGroup(name, caption);
    auto* v = new QVBoxLayout(frame);
    int i = 0;
    for (const char* c : captions) {
        auto* b = options.add(i, new forms::OptionButton(QString::fromLatin1(c)));
        b->setObjectName(QStringLiteral("%1_%2").arg(prefix).arg(i));
        v->addWidget(b);
        ++i;
    }
    v->addStretch();
    return frame;
}

// Leaves the whole group without a selection, so that no choice from an earlier run stands beside
// results it does not belong to.
void clearOptions(forms::OptionArray& options) {
    for (int i : options.Indexes()) options.setValue(i, false);
}

}  // namespace

ALS_Batch::ALS_Batch() {
    setWindowTitle(QStringLiteral("ALS, IR, Prox Sequence"));

    cmdScript1 = forms::MakeButton(QStringLiteral("cmdScript1"), QStringLiteral("Run Script1"));
    connect(cmdScript1, &QPushButton::clicked, this, [this] { cmdScript1_Click(); });

    auto* values = new QGridLayout;
    // Caption indexes skip 1 while the value labels run from 0 to 5, so the two arrays do not line
    // up: caption 2 (IR) sits beside value label 1.
    const int captionIndex[6] = {0, 2, 3, 4, 5, 6};
    const char* const captions[6] = {"ALS", "IR", "PROX", "IR/ALS", "Calculated ALS", "Prox ADJ"};
    for (int i = 0; i < 6; ++i) {
        auto* c =
            Label1.add(captionIndex[i], forms::MakeLabel(QStringLiteral("Label1_%1").arg(captionIndex[i]),
                                                         QString::fromLatin1(captions[i])));
        values->addWidget(c, i, 0);
        values->addWidget(lblALS.add(i, valueLabel(i)), i, 1);
    }

    // Display only: the sequence selects them, and a click on one runs nothing.
    FrmSource = optionFrame(QStringLiteral("FrmSource"), QStringLiteral("Source"), OptSource,
                            QStringLiteral("OptSource"), {"Incandescent", "Flourescent", "Sun Light"});
    frmProxADJ = optionFrame(QStringLiteral("frmProxADJ"), QStringLiteral("Prox-ADJ"), OptPrxADJ,
                             QStringLiteral("OptPrxADJ"), {"Formula", "Constant"});

    cmdWriteI2C = forms::MakeButton(QStringLiteral("cmdWriteI2C"), QStringLiteral("Write"));
    cmdReadi2c = forms::MakeButton(QStringLiteral("cmdReadi2c"), QStringLiteral("Read I2C"));
    cmdWriteI2C->setVisible(false);
    cmdReadi2c->setVisible(false);
    connect(cmdWriteI2C, &QPushButton::clicked, this, [this] { cmdWriteI2C_Click(); });
    connect(cmdReadi2c, &QPushButton::clicked, this, [this] { cmdReadi2c_Click(); });

    auto* options = new QHBoxLayout;
    options->addWidget(FrmSource);
    options->addWidget(frmProxADJ);

    auto* top = new QHBoxLayout;
    top->addWidget(cmdScript1);
    top->addWidget(cmdWriteI2C);
    top->addWidget(cmdReadi2c);
    top->addStretch();

    // Installing this layout on the window also makes the widgets of the nested layouts its
    // children, which is how Qt comes to own and delete them.
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(values);
    v->addLayout(options);
    v->addStretch();
    // Room for the caption beside the frame's buttons: the window is narrower than its title.
    setMinimumWidth(QFontMetrics(font()).horizontalAdvance(windowTitle()) + 140);
}

// Sends data[1] to data[count] after the register number and overwrites data[0] with the first
// reply byte. The span therefore needs count + 1 elements; a count outside 0 to 255 or a shorter
// span is refused before anything is sent. Returns the transfer status, 0 for success.
uint32_t ALS_Batch::I2C_Write(uint8_t addr, uint8_t reg, int16_t count, std::span<int32_t> data) {
    if (count < 0 || count > 0xFF || static_cast<size_t>(count) + 1 > data.size())
        return usbkit::WD_INVALID_PARAMETER;
    std::vector<uint8_t> rest{reg};
    for (int i = 1; i <= count; ++i) rest.push_back(static_cast<uint8_t>(data[i] & 0xFF));
    const lnk::Reply r = lnk::RawExchange(lnk::I2cRequest(static_cast<uint8_t>(count), addr, rest),
                                          static_cast<uint32_t>(count) + 1);
    data[0] = r[0];
    forms::DoEvents();
    return r.status;
}

// Reads exactly two register bytes; other counts are refused. The reply fills data[0] to data[2],
// with the register bytes in data[1] and data[2].
uint32_t ALS_Batch::I2C_Read(uint8_t addr, uint8_t reg, int16_t count, std::span<int32_t> data) {
    if (count != 2 || data.size() < 3) return usbkit::WD_INVALID_PARAMETER;
    const lnk::Reply r = lnk::RawExchange(lnk::I2cRequest(static_cast<uint8_t>(count), addr, {reg}), 3);
    for (size_t i = 0; i < 3; ++i) data[i] = r[i];
    forms::DoEvents();
    return r.status;
}

void ALS_Batch::cmdScript1_Click() {
    // The DoEvents calls below can deliver another click while a run is in progress; this turns it
    // away, and the rollback clears the flag on every return path.
    if (running_) return;
    const QScopedValueRollback<bool> running(running_, true);
    forms::DoEvents();
    // Remembered so that a failure closes the link only if this run opened it; a link kept
    // connected by another operation stays open for its owner.
    const bool opened = !lnk::Shared().KeepConnected;
    if (opened) {
        lnk::Open_Usb();
        forms::DoEvents();
    }
    forms::DoEvents();

    std::array<int32_t, 4> data{};
    // Each step's transfers; the first that fails ends the run.
    auto write = [&](const char* step, uint8_t command, uint8_t control) {
        // Element 0 is the slot for the reply byte, so the payload starts at element 1: the
        // command byte, then the control byte, written from register 0.
        data = {0, command, control, 0};
        const uint32_t status = I2C_Write(kWriteAddr, 0, 2, data);
        if (status != 0) stopAfterFailure(QString::fromLatin1(step), status, opened);
        return status == 0;
    };
    auto count = [&](const char* step, int32_t& into) {
        platform::Sleep(kConversionWaitMs);
        data = {};
        const uint32_t status = I2C_Read(kReadAddr, kDataReg, 2, data);
        if (status != 0) stopAfterFailure(QString::fromLatin1(step), status, opened);
        // The low byte comes first: bytes 0x34 and 0x12 give 18 * 256 + 52 = 4660.
        into = data[2] * 256 + data[1];
        return status == 0;
    };

    int32_t als = 0, ir = 0, prox = 0;
    // In the lines below, || skips the read when its command failed, and each failure returns at
    // once, so stopAfterFailure runs at most once per run.
    if (!write("reset", kPowerDown, 0x00)) return;
    if (!write("light one-shot", kAlsOnce, kControl) || !count("light read", als)) return;
    if (!write("IR one-shot", kIrOnce, kControl) || !count("IR read", ir)) return;
    if (!write("proximity one-shot", kProxOnce, kControl) || !count("proximity read", prox)) return;
    if (!write("power down", kPowerDown, 0x00)) return;

    showResults(als, ir, prox);

    if (!lnk::Shared().KeepConnected) {
        lnk::Close_Usb();
        forms::DoEvents();
    }
    forms::DoEvents();
}

void ALS_Batch::showResults(int32_t als, int32_t ir, int32_t prox) {
    lblALS[0]->setText(forms::Str(als));
    lblALS[1]->setText(forms::Str(ir));
    lblALS[2]->setText(forms::Str(prox));

    if (als == 0) {
        // No light count to divide by: neither a ratio nor a source.
        lblALS[3]->setText(kNotAvailable);
        lblALS[4]->setText(kNotAvailable);
        clearOptions(OptSource);
    } else {
        const double ratio = double(ir) / als;
        lblALS[3]->setText(forms::Format(ratio, kPattern));
        // The band is chosen on the rounded ratio, though the label shows the exact one. Ties go
        // to the even number: 9.5 becomes 10 and counts as sun light, and 26.5 becomes 26 and is
        // still sun light, while 26.6 becomes 27 and is incandescent.
        const double r = std::nearbyint(ratio);
        double light = 0;
        Source source = kFluorescent;
        if (r > kIncandescentAbove) {
            // Only this band uses the IR count as well: IR 3000 and light 100 give a ratio of 30
            // and 12 + 58.824 = 70.824.
            light = ir * 0.004 + als / 1.7;
            source = kIncandescent;
        } else if (r < kSunLightFrom) {
            light = als / 0.225;
        } else {
            light = als / 0.72;
            source = kSunLight;
        }
        lblALS[4]->setText(forms::Format(light, kPattern));
        OptSource.setValue(source, true);
    }

    // With a proximity count of 200, an IR count of 40 takes off 40 * 0.75 = 30 and leaves 170,
    // while an IR count of 70 already takes the constant and leaves 145. The result is not held at
    // zero: proximity 10 with IR 70 shows -45.
    const bool formula = ir < kIrLimit;
    const double adjusted = formula ? prox - ir * kIrShare : prox - kProxConstant;
    OptPrxADJ.setValue(formula ? kFormula : kConstant, true);
    lblALS[5]->setText(forms::Format(adjusted, kPattern));
}

void ALS_Batch::stopAfterFailure(const QString& step, uint32_t status, bool opened) {
    // The link is closed before the message box, so it is not held open while the box waits for an
    // answer.
    if (opened) {
        lnk::Close_Usb();
        forms::DoEvents();
    }
    // Puts back the starting text, so figures from an earlier run cannot be taken for results of
    // the failed one.
    for (int i : lblALS.Indexes()) lblALS[i]->setText(kStored);
    clearOptions(OptSource);
    clearOptions(OptPrxADJ);
    forms::MsgBox(QStringLiteral("The sequence stopped at the %1: %2")
                      .arg(step, QString::fromStdString(usbkit::VB_Stat2Str(status))),
                  forms::vbOKOnly | forms::vbExclamation, windowTitle());
}

// Makes no transfer of its own. KeepConnected is read again after DoEvents, because handlers run
// there may have changed it.
void ALS_Batch::openAndClose() {
    if (!lnk::Shared().KeepConnected) lnk::Open_Usb();
    forms::DoEvents();
    if (!lnk::Shared().KeepConnected) lnk::Close_Usb();
}

void ALS_Batch::cmdWriteI2C_Click() {
    openAndClose();
}

void ALS_Batch::cmdReadi2c_Click() {
    openAndClose();
}
