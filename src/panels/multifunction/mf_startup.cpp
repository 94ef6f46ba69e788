// Start-up, the two views and Exit of the multi-function window.
#include "link/link_state.h"
#include "panels/common/indicators.h"
#include "panels/common/option_queue.h"
#include "panels/common/paired_window_steps.h"
#include "panels/common/panel_state.h"
#include "panels/multifunction/multifunction_window.h"
#include "platform/forms/convert.h"
#include "plot/modwaveform_als.h"

namespace panels::mf {

// Puts the shared state at its starting values before the devices, chart and default options are
// loaded, since those steps work on the same state. The threshold boxes are filled and written
// last, once the rest of the window is set up.
void MultiFunctionWindow::Form_Load() {
    PanelStateRec& P = PanelState();
    lnk::SharedState& S = lnk::Shared();
    plot::WaveformState& w = plot::Waveform();

    beginLoad();
    P.WriteThrough = true;
    S.AbortRequested = false;
    S.CollectRunning = false;
    setWindowTitle(chip_.loadCaption + S.ChipRevision);

    P.RangeLux = {1000, 4000, 16000, 64000};
    // The factor belongs to the range index: range 0 has factor 1, so the two are set together.
    P.KFactor = 1;
    P.RangeIndex = 0;
    P.UnitLabel = P.UnitLabel2 = QStringLiteral("AD Cnt");
    P.RextOhms = 500000;
    setRegisterToolTips(*Frame2);

    P.PortBSampleMode = 2;
    S.I2cPipe = 2;
    useFirstDevice(chip_.devices);
    P.DeveloperView = true;

    P.ProxIrMode = P.CoverGlassMode = P.ProxMode = P.LuxMode = P.ExternalTiming = false;
    P.OnceMode = true;
    P.AutoGain = P.AutoIrdr = false;
    P.GainIndex = 0;
    P.IrdrIndex = 0;
    P.ProxScheme = 0;
    P.AdcBits = 12;

    // Scheme 1 cannot be chosen at first, in keeping with ProxScheme 0 above.
    OptIRMode[1]->setEnabled(false);

    lblIlimitsformat[0]->setText(QStringLiteral("Single Polarity"));
    lblIlimitsformat[1]->setText(QStringLiteral("12 Bits"));
    P.ThresholdUnsigned = true;
    // The limits follow the 12-bit unsigned setting: 4096 steps, so 0 to 4095.
    P.ThresholdMax = 4095;
    P.ThresholdMin = 0;
    setThresholdCaptions();

    Label36->setVisible(false);
    txtADCRaw->setVisible(false);

    OptGraph[0]->setEnabled(true);
    loadDevices(
        {.sampleTimer = TmrSample, .commTest = LblCommTest, .writeThrough = true, .fourByteCount = true},
        chip_.devices);
    loadSingleReading({Label17, txtReading2, txtReading3});

    LoadPairedRegisters(*Frame2);

    loadRecording(txtFilePath, CommonDialog2FileName, Chart->txtInterval, QStringLiteral("8"), SampleLabel);
    Label36->setVisible(false);
    txtADCRaw->setVisible(false);

    Chart->txtScale2->setText(QStringLiteral("4095"));
    Chart->txtScale->setText(QStringLiteral("4095"));
    Chart->txtScaleMin->setText(QStringLiteral("0"));
    Chart->txtScaleMin2->setText(QStringLiteral("0"));
    // The scale's upper end is one above the box: 4095 gives 4096. A number that does not fit
    // leaves ScaleMax unchanged. The value labels below are made from the result, so this must
    // come first.
    w.ScaleMax = forms::CLng(forms::Val(Chart->txtScale2->text()) + 1).value_or(w.ScaleMax);
    FillValueLabels(P.ValueLabels2, 0, w.ScaleMax);
    StartPairedChart(*this);

    showLoadedFrames(frmMode, frmTimeBase);
    Paint(ShpHandleStatus, ColorGood());

    SelectPairedDefaults(*this);

    P.DeveloperView = false;
    Label13_DblClick();
    Messages();

    txtIHigh->setText(QStringLiteral("1500"));
    txtILow->setText(QStringLiteral("100"));
    Messages();
    // The write takes the two values just entered, both inside 0 to 4095, and comes before the
    // read so that the read-back shows what was written.
    cmdWrtILimits_Click();
    Messages();
    cmdReadILimits_Click();
    Messages();
}

}  // namespace panels::mf
