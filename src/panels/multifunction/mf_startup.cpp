// Start-up, the two views and Exit of the multi-function window.
#include "link/link_state.h"
#include "panels/common/indicators.h"
#include "panels/common/option_queue.h"
#include "panels/common/panel_state.h"
#include "panels/multifunction/multifunction_window.h"
#include "platform/forms/convert.h"
#include "plot/modwaveform_als.h"

namespace panels::mf {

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

    OptIRMode[1]->setEnabled(false);

    lblIlimitsformat[0]->setText(QStringLiteral("Single Polarity"));
    lblIlimitsformat[1]->setText(QStringLiteral("12 Bits"));
    P.ThresholdUnsigned = true;
    P.ThresholdMax = 4095;
    P.ThresholdMin = 0;
    setThresholdCaptions();

    Label36->setVisible(false);
    txtADCRaw->setVisible(false);

    OptGraph[0]->setEnabled(true);
    TmrSample->setEnabled(false);
    P.WriteThrough = true;
    lnk::InitColors();
    P.Triggered = false;
    S.ReadCount = 4;
    LblCommTest->setVisible(false);

    fillDeviceList(chip_.devices);

    P.InternalTiming = true;
    S.ReadCount = 2;
    Label17->setVisible(false);
    txtReading2->setVisible(false);
    txtReading3->setVisible(false);

    P.RegShadow[0] = 0x00;
    P.RegShadow[1] = 0x00;
    P.RegShadow[2] = 0xFF;
    P.RegShadow[3] = 0x00;
    showRegister(0);
    showRegister(1);

    CommonDialog2FileName = defaultDataFile();
    txtFilePath->setText(CommonDialog2FileName);

    Chart->txtInterval->setText(QStringLiteral("8"));
    P.SampleIntervalMs = forms::CLng(forms::Val(Chart->txtInterval->text())).value_or(0);
    S.CollectRunning = false;
    Messages();

    for (int k = 0; k < kLabelCount; ++k) P.TimeLabels[k] = QString::number(40 * k);
    Label36->setVisible(false);
    txtADCRaw->setVisible(false);

    Chart->txtScale2->setText(QStringLiteral("4095"));
    Chart->txtScale->setText(QStringLiteral("4095"));
    Chart->txtScaleMin->setText(QStringLiteral("0"));
    Chart->txtScaleMin2->setText(QStringLiteral("0"));
    w.ScaleMax = forms::CLng(forms::Val(Chart->txtScale2->text()) + 1).value_or(w.ScaleMax);
    FillValueLabels(P.ValueLabels2, 0, w.ScaleMax);
    w.ScaleMax = forms::CLng(forms::Val(Chart->txtScale->text()) + 1).value_or(w.ScaleMax);
    FillValueLabels(P.ValueLabels, 0, w.ScaleMax);
    P.ValueLabels2 = P.ValueLabels;

    for (int i = 1; i < plot::kTraceLength; ++i) w.PlotTrace[i] = 1;
    plot::SavePlotBackground(*Picture1);
    Paint(ShpAttach, ColorGood());
    Messages(2);
    panels::DrawGrid(*Picture1);
    panels::DrawGridLabels2(*Picture2, *Picture1);
    // Saved again, so that every later clear keeps the grid.
    plot::SavePlotBackground(*Picture1);
    Messages();

    frmMode->setVisible(true);
    frmTimeBase->setVisible(true);
    FrmDevice->setVisible(true);
    Paint(ShpHandleStatus, ColorGood());

    // The default options. Selecting one runs its handler when it was not selected; the explicit
    // call follows in any case.
    OptITime_Click(1);
    SelectAndCall(OptPSrc, 1, [this](int i) { OptPSrc_Click(i); });
    SelectAndCall(OptMFreq, 3, [this](int i) { OptMFreq_Click(i); });

    cmdSetCommand_Click();
    cmdSetControl_Click();

    P.DeveloperView = false;
    Label13_DblClick();
    Messages();

    txtIHigh->setText(QStringLiteral("1500"));
    txtILow->setText(QStringLiteral("100"));
    Messages();
    cmdWrtILimits_Click();
    Messages();
    cmdReadILimits_Click();
    Messages();
}

}  // namespace panels::mf
