// LightOnlyWindow: the light-only family's window (the TSR63103/4 window and the windows built
// on its design), one class configured by a LightOnlyChip table: captions, device entries,
// shown options, default register image, limit ceiling, reset, pin sample, loop start and scale
// rules, transfer kind. A chip window is a small subclass with its own default instance.
//
// The window holds the register image and its four writers, the read-back, the data reads and
// the trigger, the option handlers, the interrupt limits, clear and pin, the sample loop and
// the paced collection on the common skeletons, the chart labels (its scale handlers are
// LightChartWindow's), recording and Exit. It has one view: no toggle.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "link/exchange.h"
#include "panels/common/light_chart_window.h"
#include "panels/common/register_field.h"
#include "platform/forms/controls.h"
#include "platform/forms/picturebox.h"
#include "platform/forms/shape.h"
#include "platform/forms/timer.h"
#include "platform/forms/widgets.h"

namespace panels::lo {

struct LightOnlyChip {
    QString caption;
    // LstDeviceSel entries with their write address bytes; the first is the load's.
    DeviceTable devices;
    QStringList measureList;    // LstMode2
    std::vector<int> measures;  // OptMeasure elements shown
    std::array<QString, 4> resolutions;
    std::array<QString, 4> ranges;
    std::vector<int> commandBoxes;       // ChkCommand elements of the layout
    std::vector<int> shownCommandBoxes;  // of these, the ones shown
    bool powerDownModeShown = false;     // OptMode(1)
    bool externalTimeBaseShown = false;  // OptTimeBase(1)
    bool graphFrameShown = false;        // "Graph Option Select"
    std::array<uint8_t, 4> defaults{0x80, 0x00, 0xFF, 0x00};
    int32_t limitCeiling = 65280;
    // Captions of the reference layout that this chip's window words otherwise, by object name.
    std::vector<std::pair<QString, QString>> captions;
    QString readingsCaption;                           // Label3 over the readings; empty: none
    QString measureCaption = QStringLiteral("D1-D2");  // OptMeasure(2) after a device pick
    bool pickSelectsMeasure = false;                   // a device pick also selects OptMeasure(2)
    // "Reset ADC" and "Power Down" keep the mode and measurement options in step, and "Measure"
    // restores normal measurement with a final write of register 0 at once.
    bool modesFollowBoxes = false;
    bool writesAtLoad = false;  // the load ends by writing registers 0 to 3
    // CountHighMax by resolution option (nullopt leaves it); element 0 is also the load's value.
    // With any value the collection stores a count whose high byte exceeds it as 0 and shows the
    // received bytes.
    std::array<std::optional<int16_t>, 4> countHighMax{};
    // The reset button: "ADC && Device Power Down" pulsed with 250 and 50 ms sleeps, or "Reset
    // ADC" held for two waits of the integration timer.
    enum class Reset { Pulse, Timed } reset = Reset::Pulse;
    // The interrupt pin: the window's own 5-byte exchange on the GPIO pipes, or the GPIO
    // window's exchange.
    enum class PinSample { OwnExchange, GpioWindow } pin = PinSample::OwnExchange;
    // A collection start with the ADC in reset or powered down resets the chip first, or is
    // refused with the sampling loop's messages.
    enum class StartRule { ResetFirst, Refuse } start = StartRule::ResetFirst;
    // The single operations' links: the writers close theirs (the low limit before its
    // read-back), or each operation opens its own and the read-back closes it ("Read Regs",
    // the data read and the trigger connect themselves, "Clear Int" reads back first, "Stop
    // Sampling" disconnects).
    enum class Links { WritersClose, ReadBackCloses } links = Links::WritersClose;
    bool pollsRegister = false;  // TimerIPol's tick reads the interrupt flag of register 1
    // The end of a collection gives the buttons back first, yields this often and then closes
    // the link unless a new run holds it; 0: it closes the link first.
    int releaseAfterYields = 0;
    int32_t scaleOffset = 0;  // ScaleMax = the scale box + this
    lnk::TransferKind transfer = lnk::TransferKind::Quick;
    // Sensor windows of the family Exit unloads before this one (by name: never created).
    QStringList unloadOnExit;
};

// The table's mistakes, one line each (table_check.h); address7: where the chip answers.
QStringList CheckChipTable(const LightOnlyChip& chip, uint8_t address7);

class LightOnlyWindow : public LightChartWindow {
    Q_OBJECT
public:
    explicit LightOnlyWindow(const LightOnlyChip& chip);
    const LightOnlyChip& Chip() const { return chip_; }

    // Register writes, read-back, data reads and the trigger.
    void cmdSetCommand_Click();
    void cmdSetControl_Click();
    void cmdSetIntHigh_Click();
    void cmdSetIntLow_Click();
    void Read_Registers();
    void cmdRead_All_Click();
    void Record_Triggered_Light_Count();
    void Trig_TSR6310X();
    void cmdSync_Click();
    void cmdRead_Measurements_Click();
    void txtRegHex_KeyPress(int Index, int& KeyAscii);

    // Options.
    void ChkCommand_Click(int Index);
    void OptMeasure_Click(int Index);
    void OptITime_Click(int Index);
    void OptGain_Click(int Index);
    void OpInt_Click(int Index);
    void OptGraph_Click(int Index);
    void OptTimeBase_Click(int Index);
    void OptMode_Click(int Index);
    void LstDeviceSel_MouseUp() override;
    void LstMode2_MouseUp();
    void cbReset_Click();
    void frmAbout_Click();

    // Interrupt limits, clear and pin.
    void txtIUpperLimit_KeyPress(int& KeyAscii);
    void txtILowerLimit_KeyPress(int& KeyAscii);
    void cmdClearInt_Click();
    void cmdClrInt_Click();
    // The port-B sample; returns reply byte 0 (bit 7 the interrupt output, low = asserted).
    uint8_t Sample_PortB();
    void cmdSample_Portb_Click();
    void ChkIpol_Click();
    // The interrupt poll's tick (a window whose chip table polls the register).
    void TimerIPol_Timer();
    void Tmr_Integration_Timer();

    // Loops, stops, chart and recording.
    void cmdSample_Click() override;
    void cmdEndSampling_Click() override;
    void cmdAbort_Click() override;
    void cmdCollectData_Click() override;
    void DrawGridLabels2(forms::PictureBox& target, forms::PictureBox& pic) override;
    void cmdStartRec_Click(int Index);

    // --- Controls ----------------------------------------------------------------------------
    // Registers: write boxes 0-3, read-back boxes 0-7; ShpInd 0-3 writes, 4-7 read-backs, 8-11
    // data, 12 the end-of-conversion command, 13 the interrupt clear.
    QGroupBox* frmRegisters = nullptr;
    forms::ControlArray<forms::TextBox> txtRegHex;
    forms::ControlArray<forms::TextBox> txtRegRd;
    forms::ControlArray<forms::Shape> ShpInd;
    forms::ControlArray<QLabel> Label22;
    QPushButton* cmdSetCommand = nullptr;
    QPushButton* cmdSetControl = nullptr;
    QPushButton* cmdRead_All = nullptr;
    QPushButton* cmdRead_Measurements = nullptr;
    QPushButton* cmdSync = nullptr;

    QGroupBox* frmCommand = nullptr;  // "Command Reg - b000"
    forms::CheckArray ChkCommand;
    QGroupBox* frmMeasure = nullptr;
    forms::OptionArray OptMeasure;
    QGroupBox* frItime = nullptr;
    forms::OptionArray OptITime;
    QGroupBox* frmControl = nullptr;  // "Control Reg - b001"
    QGroupBox* frGain = nullptr;
    forms::OptionArray OptGain;
    QGroupBox* fraINT = nullptr;  // "Interrupt Control"
    forms::OptionArray OpInt;
    QListWidget* LstMode2 = nullptr;
    forms::OptionArray OptTimeBase;
    QGroupBox* frmGraphSelect = nullptr;
    forms::OptionArray OptGraph;
    QPushButton* cbReset = nullptr;

    // Readings and the sampling loop.
    QGroupBox* frmSampling = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label3 = nullptr;  // over the readings, where the chip names them
    forms::TextBox* txtReading = nullptr;
    QLabel* Label17 = nullptr;
    forms::TextBox* txtReading2 = nullptr;
    forms::TextBox* txtReading3 = nullptr;
    forms::TextBox* txtICycHex = nullptr;
    forms::TextBox* txtICYCDec = nullptr;

    // Interrupt area.
    forms::TextBox* txtIUpperLimit = nullptr;
    forms::TextBox* txtILowerLimit = nullptr;
    forms::ControlArray<QLabel> lblUH;  // 0, 1
    QPushButton* cmdSetIntHigh = nullptr;
    QPushButton* cmdSetIntLow = nullptr;
    QPushButton* cmdClearInt = nullptr;
    QPushButton* cmdClrInt = nullptr;
    QPushButton* cmdSample_Portb = nullptr;
    forms::CheckBox* ChkIpol = nullptr;
    forms::Shape* ShpINt = nullptr;
    forms::Shape* ShpINTexternal = nullptr;
    forms::Shape* ShpISample = nullptr;
    forms::TextBox* txtPbInt = nullptr;

    // Recording.
    QGroupBox* frmRecord = nullptr;
    forms::ControlArray<QPushButton> cmdStartRec;  // 0: "Write to Disk"
    QPushButton* frmAbout = nullptr;               // the "About" menu item

    forms::Timer* TimerIPol = nullptr;

protected:
    void Form_Load() override;
    QStringList WindowsToUnloadOnExit() const override { return chip_.unloadOnExit; }

private:
    friend class LightOnlyCollect;
    friend class LightOnlySample;

    void buildControls();
    QWidget* buildLayout();
    void wireHandlers();

    // The register write procedure for register r (0 to 3).
    void writeRegister(int r);
    // RegShadow(r) in its write box, two upper-case hex digits.
    void showRegister(int r);
    // The queue rule of the option handlers for register r.
    void writeOrQueue(int r);
    void fieldOption(const RegisterField& field, int Index, bool yieldFirst);
    void limitKeyPress(bool high, int& KeyAscii);
    // The queued register work, in the family's order.
    void serveQueued();
    // The value labels from ScaleMax, the labels drawn, the trace cleared.
    void relabelValues() override;
    void startCollection();
    void applyCaptions();
    // A register read through the chip's routines; a failed one leaves no stop request behind
    // while no loop runs.
    lnk::Reply readRegisters(uint8_t count, uint8_t reg, uint32_t replyLength);
    // The command boxes' mirror in the mode and measurement options.
    void commandBoxFollows(int Index, bool checked);
    // The timed reset's wait: false when an Exit is waiting for it.
    bool integrationWait();
    // One half of the timed reset: the "Reset ADC" box set, its write sent also during a run.
    void resetHalf(int checked);
    bool ownLinks() const { return chip_.links == LightOnlyChip::Links::ReadBackCloses; }

    LightOnlyChip chip_;
    RegisterField resolutionField_;
    RegisterField rangeField_;
};

}  // namespace panels::lo
