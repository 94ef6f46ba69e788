// The option handlers of the multi-function window: each owns a bit field of register 0 or 1
// (the field table is mf_protocol), updates the register image, its hex box and the derived
// settings, and writes the register at once or queues it for a running loop.
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "link/link_state.h"
#include "panels/common/chart.h"
#include "panels/common/option_queue.h"
#include "panels/common/panel_state.h"
#include "panels/common/tool_windows.h"
#include "panels/multifunction/multifunction_window.h"
#include "platform/forms/convert.h"
#include "platform/forms/verdict.h"
#include "plot/modwaveform_als.h"

namespace panels::mf {

namespace {

QString trimmed(int32_t v) {
    return QString::number(v);
}

// A number as the runtime turns it into text without a sign blank.
QString asText(double v) {
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 becomes "0.3".
    return QString::number(v, 'g', 15);
}

// ScaleMax from a scale box, plus one and rounded; a text out of range keeps the last one.
void scaleMaxFrom(const forms::TextBox* box) {
    // A box holding 4096 gives a ScaleMax of 4097, so the full-scale value itself still lies
    // inside the plot.
    plot::WaveformState& w = plot::Waveform();
    w.ScaleMax = forms::CLng(forms::Val(box->text()) + 1).value_or(w.ScaleMax);
}

// The right axis labels 0, step, 2 step, ... from ScaleMax.
void rightLabelsFromScaleMax() {
    // ScaleMax has to be current before this runs, which is why the callers put scaleMaxFrom ahead
    // of it.
    FillValueLabels(PanelState().ValueLabels2, 0, plot::Waveform().ScaleMax);
}

}  // namespace

// Makes the ADC the value to read and locks the time base button. The option handlers skip this
// while a collection runs, so its readout does not change midway; OptMeasMode_Click holds the
// opposite setting.
void MultiFunctionWindow::setAdcReadout() {
    PanelStateRec& P = PanelState();
    P.AdcReadout = true;
    P.TimeBaseReadout = false;
    cmdRead_ADC->setEnabled(true);
    cmdReadTB->setEnabled(false);
}

// Common path for an option that changes nothing but its own bit field. The register image is
// updated first, because the hex box and the write both work from it. Both the control write
// (register 1) and the command write (register 0) are sent or queued, whichever register the field
// is in.
void MultiFunctionWindow::registerOption(const RegisterField& field, int Index) {
    PanelStateRec& P = PanelState();
    P.RegShadow[field.reg] = field.apply(P.RegShadow[field.reg], Index);
    Messages();
    showRegister(field.reg);
    WriteOrQueue({&P.PendingControlWrite, &P.PendingCommandWrite}, [this] {
        cmdSetControl_Click();
        cmdSetCommand_Click();
    });
}

void MultiFunctionWindow::optINTP_Click(int Index) {
    registerOption(PersistenceField(), Index);
}

// The modulation takes part in choosing the offset constant, so the offset is looked up again
// after the change.
void MultiFunctionWindow::OptMFreq_Click(int Index) {
    registerOption(ModulationField(), Index);
    Tally_Prox_Offset();
}

// Follows the steps of registerOption, but also keeps the chosen index in IrdrIndex before the
// write. The offset lookup comes last, since the driver current selects the pair of constants it
// reads.
void MultiFunctionWindow::OptPSrc_Click(int Index) {
    PanelStateRec& P = PanelState();
    P.RegShadow[1] = DriverCurrentField().apply(P.RegShadow[1], Index);
    Messages();
    P.IrdrIndex = static_cast<int16_t>(Index);
    showRegister(1);
    WriteOrQueue({&P.PendingControlWrite, &P.PendingCommandWrite}, [this] {
        cmdSetControl_Click();
        cmdSetCommand_Click();
    });
    Tally_Prox_Offset();
}

// Sets the range field and rescales the chart. The stored range index picks the full-scale lux
// from RangeLux, so it has to be set before the chart part below.
void MultiFunctionWindow::OptGain_Click(int Index) {
    PanelStateRec& P = PanelState();
    P.RegShadow[1] = RangeField().apply(P.RegShadow[1], Index);
    // The clamp keeps the lookup inside the four factors of the chip table: an index of 5 would
    // read entry 3.
    P.KFactor = chip_.kFactors[std::clamp(Index, 0, 3)];
    // Shown only: no conversion of this window multiplies by it.
    lblKfactor->setText(forms::Str(P.KFactor));
    Messages();
    P.GainIndex = static_cast<int16_t>(Index);
    P.RangeIndex = static_cast<int16_t>(Index);
    showRegister(1);
    WriteOrQueue({&P.PendingControlWrite, &P.PendingCommandWrite}, [this] {
        cmdSetControl_Click();
        cmdSetCommand_Click();
    });
    // In lux mode the first scale shows lux while the second stays in counts, so they get
    // different limits. Otherwise both scales share the threshold limits.
    if (P.LuxMode) {
        Chart->txtScale->setText(QString::number(P.RangeLux[P.RangeIndex]));
        Chart->txtScale2->setText(trimmed(P.ThresholdMax));
        Chart->txtScaleMin2->setText(trimmed(P.ThresholdMin));
    } else {
        Chart->txtScale2->setText(trimmed(P.ThresholdMax));
        Chart->txtScale->setText(trimmed(P.ThresholdMax));
        Chart->txtScaleMin2->setText(trimmed(P.ThresholdMin));
        Chart->txtScaleMin->setText(trimmed(P.ThresholdMin));
    }
    Chart->cmdScale_Click();
    Chart->cmdWaveformINit_Click();
    Messages(2);
}

// The thresholds must already be recomputed when this is called; with 0 and 4096 it writes "4096
// Max" and "0 Min".
void MultiFunctionWindow::setThresholdCaptions() {
    const PanelStateRec& P = PanelState();
    lblIlimitsformat[2]->setText(trimmed(P.ThresholdMax) + QStringLiteral(" Max"));
    lblIlimitsformat[3]->setText(trimmed(P.ThresholdMin) + QStringLiteral(" Min"));
}

// Applies a resolution and everything derived from it: full scale, bits, conversion delay,
// threshold limits, chart scales and offset. OptMeasure_Click also calls it with WriteThrough off
// to redo these values after a scheme change without sending the registers.
void MultiFunctionWindow::OptITime_Click(int Index) {
    PanelStateRec& P = PanelState();
    Messages();
    const Resolution& res = ResolutionOf(Index);
    P.RegShadow[1] = ResolutionField().apply(P.RegShadow[1], Index);
    P.FullScaleCount = res.fullScale;
    P.AdcBits = res.bits;
    P.ConversionDelayMs = res.delayMs;
    // A resolution without setsThresholds keeps the previous limits and caption. For the others
    // the sign scheme decides: a full scale of 65536 gives 0 to 65536 unsigned, or -100 to 32768
    // signed, where half the codes are negative.
    if (res.setsThresholds) {
        if (P.ThresholdUnsigned) {
            P.ThresholdMin = 0;
            P.ThresholdMax = P.FullScaleCount;
        } else {
            P.ThresholdMin = -100;
            P.ThresholdMax = P.FullScaleCount / 2;
        }
        lblIlimitsformat[1]->setText(res.limitsCaption);
    }
    P.InternalTiming = true;
    if (!lnk::Shared().CollectRunning) setAdcReadout();
    if (P.ProxScheme == 1) P.ValueLabels2 = P.ValueLabels;
    Messages();
    showRegister(1);
    Messages();

    setThresholdCaptions();
    Chart->txtScale->setText(trimmed(P.ThresholdMax));
    Chart->txtScale2->setText(trimmed(P.ThresholdMax));
    Chart->txtScaleMin->setText(trimmed(P.ThresholdMin));
    Chart->txtScaleMin2->setText(trimmed(P.ThresholdMin));

    // With a loop running, the two register writes are left as flags for it to pick up;
    // WritePending tells it that something is waiting.
    if (WritesQueued()) {
        P.PendingCommandWrite = P.PendingControlWrite = P.WritePending = true;
    } else {
        // The limit boxes' marks stay out of sight while the writes read the registers back.
        Frame2->ShpIndrd[5]->setVisible(false);
        Frame2->ShpIndrd[4]->setVisible(false);
        Messages();
        // WriteThrough is tested separately here because these calls do not go through
        // WriteOrQueue. While OptMeasure_Click holds it off, both writes are skipped.
        if (P.WriteThrough) cmdSetCommand_Click();
        if (P.WriteThrough) cmdSetControl_Click();
        Frame2->ShpIndrd[5]->setVisible(true);
        Frame2->ShpIndrd[4]->setVisible(true);
        Messages();
    }

    // The chart interval is kept 2 above the conversion delay, so a delay of 100 gives an interval
    // of 102.
    Chart->txtInterval->setText(trimmed(P.ConversionDelayMs + 2));
    txtSampling_Delay->setText(trimmed(P.ConversionDelayMs));

    // The second scale ends at the full scale rather than at the threshold maximum set above, and
    // its labels are rebuilt from that value.
    Chart->txtScale2->setText(QString::number(P.FullScaleCount));
    scaleMaxFrom(Chart->txtScale2);
    rightLabelsFromScaleMax();
    // The threshold maximum put in this box earlier is a count, so lux mode replaces it with the
    // full-scale lux of the current range.
    if (P.LuxMode) Chart->txtScale->setText(QString::number(P.RangeLux[P.RangeIndex]));
    Chart->cmdScale_Click();
    Tally_Prox_Offset();
}

// Switches between unsigned and two's complement data. It changes ThresholdUnsigned but not the
// limits themselves; OptITime_Click recomputes those, and OptMeasure_Click runs it afterwards for
// that reason.
void MultiFunctionWindow::OptIRMode_Click(int Index) {
    PanelStateRec& P = PanelState();
    plot::WaveformState& w = plot::Waveform();
    // Clearing the field first means that scheme 0 needs no further bits; scheme 1 sets its own
    // below.
    P.RegShadow[1] &= SchemeField().keep;
    if (Index == 0) {
        P.ProxScheme = 0;
        Chart->txtScale->setText(QString::number(P.FullScaleCount));
        Chart->txtScaleMin->setText(QStringLiteral("0000"));
        Chart->txtScale2->setText(QString::number(P.FullScaleCount));
        Chart->txtScaleMin2->setText(chip_.scheme0ScaleMin2);
        w.ScaleMin = 0;
        scaleMaxFrom(Chart->txtScale2);
        rightLabelsFromScaleMax();
        lblIlimitsformat[0]->setText(QStringLiteral("Single Polarity"));
        P.ThresholdUnsigned = true;
    } else if (Index == 1) {
        P.RegShadow[1] = SchemeField().apply(P.RegShadow[1], 1);
        P.ProxScheme = 1;
        P.ThresholdUnsigned = false;
        // Signed data spends half its codes on negative values, so a full scale of 65536 leaves
        // 32768 as the top of both scales.
        const QString half = QString::number(P.FullScaleCount / 2);
        Chart->txtScale->setText(half);
        Chart->txtScale2->setText(half);
        Chart->txtScaleMin->setText(QStringLiteral("-100"));
        Chart->txtScaleMin2->setText(QStringLiteral("-100"));
        scaleMaxFrom(Chart->txtScale2);
        w.ScaleMin = -100;
        lblIlimitsformat[0]->setText(QStringLiteral("2s Complement"));
    }
    Chart->cmdScale_Click();
    Messages();
    showRegister(1);
    Messages();
    WriteOrQueue({&P.PendingControlWrite}, [this] { cmdSetControl_Click(); });
    Messages();
}

void MultiFunctionWindow::OptExtTime_Click(int Index) {
    PanelStateRec& P = PanelState();
    // The timing field has to be cleared before the nested OptMeasMode_Click call, which can write
    // register 0 itself and would otherwise send the old timing bits.
    P.RegShadow[0] &= TimingField().keep;
    if (Index == 0) {
        P.ExternalTiming = false;
        ChkEOC1[0]->setVisible(false);
        txtSync1Delay[0]->setVisible(false);
        // The time base mode is offered with external timing alone, so going back to internal
        // timing disables it and returns the selection to the ADC mode.
        OptMeasMode[1]->setEnabled(false);
        OptMeasMode.setValue(0, true);
        OptMeasMode_Click(0);
        Messages();
        P.InternalTiming = true;
        if (!lnk::Shared().CollectRunning) setAdcReadout();
    } else {
        // External timing unlocks the time base mode but does not select it, so the readout stays
        // on the ADC until OptMeasMode_Click(1) runs.
        P.RegShadow[0] = TimingField().apply(P.RegShadow[0], 1);
        P.InternalTiming = false;
        OptMeasMode[1]->setEnabled(true);
        P.ExternalTiming = true;
        ChkEOC1[0]->setVisible(true);
        txtSync1Delay[0]->setVisible(true);
        if (!lnk::Shared().CollectRunning) setAdcReadout();
    }
    Messages();
    showRegister(0);
    Messages();
    if (WritesQueued()) {
        P.PendingCommandWrite = P.WritePending = true;
    } else if (P.WriteThrough) {
        cmdSetCommand_Click();
    }
}

// Chooses between ADC counts and time base counts. InternalTiming is changed along with the field,
// and OptGraph_Click later derives the number of bytes to read from it.
void MultiFunctionWindow::OptMeasMode_Click(int Index) {
    PanelStateRec& P = PanelState();
    Messages();
    P.RegShadow[0] &= MeasurementModeField().keep;
    if (Index == 0) {
        Label3_0->setText(QStringLiteral("ADC"));
        OptGraph[0]->setText(QStringLiteral("ADC Count"));
        P.InternalTiming = true;
        if (!lnk::Shared().CollectRunning) setAdcReadout();
    } else {
        Label3_0->setText(QStringLiteral("Time Base"));
        P.RegShadow[0] = MeasurementModeField().apply(P.RegShadow[0], 1);
        OptGraph[0]->setText(QStringLiteral("TB Count"));
        P.InternalTiming = false;
        OptMeasMode[1]->setEnabled(true);
        // During a collection the readout flags and buttons stay as they are, although the
        // register field and captions do change.
        if (!lnk::Shared().CollectRunning) {
            P.AdcReadout = false;
            P.TimeBaseReadout = true;
            cmdRead_ADC->setEnabled(false);
            cmdReadTB->setEnabled(true);
        }
    }
    Messages();
    showRegister(0);
    Messages();
    WriteOrQueue({&P.PendingCommandWrite}, [this] { cmdSetCommand_Click(); });
}

// Opens the write gate when the operation group gets the focus, so a click that follows reaches
// the chip instead of changing just the register image.
void MultiFunctionWindow::OptMeasure_GotFocus(int) {
    PanelState().WriteThrough = true;
    Messages();
}

// Selects an operation in stages: reset the mode flags and the sign scheme, set the operation
// field, arrange captions and frames, set the scheme the operation needs, then write register 0.
// Last, the resolution and range handlers run again, because their results depend on the scheme
// and on lux mode. The order matters, as later stages read the flags set by earlier ones.
void MultiFunctionWindow::OptMeasure_Click(int Index) {
    // Only an operation the layout holds can be chosen, by a click or by code.
    if (!OptMeasure.Exists(Index)) return;
    const Operation* found = OperationOf(Index);
    if (!found) return;  // no layout lists one (the chip tables' check)
    const Operation& op = *found;
    PanelStateRec& P = PanelState();
    plot::WaveformState& w = plot::Waveform();
    const bool proximity = op.reading == Reading::Proximity;

    Messages(2);
    P.OnceMode = true;
    P.ProxMode = P.ProxIrMode = P.LuxMode = false;
    Messages();

    // Starts from the unsigned scheme whatever was chosen before, so that no signed scales carry
    // over; proximity switches to the signed one further down.
    OptIRMode[1]->setEnabled(false);
    OptIRMode.setValue(0, true);
    OptIRMode_Click(0);
    Messages();

    P.RegShadow[0] = OperationField().apply(P.RegShadow[0], Index);
    P.ProxMode = proximity;
    P.ProxIrMode = op.reading == Reading::ProxIr;

    Frame14->setVisible(false);
    P.LuxMode = op.reading == Reading::Lux;

    if (op.changesCaptions) {
        OptGraph[0]->setText(op.graphCaption);
        Label16->setText(op.readingCaption);
        // rawShown has three cases: 1 shows the raw count, 0 hides it, and a negative value leaves
        // it as the previous operation had it.
        if (op.rawShown >= 0) {
            Label36->setVisible(op.rawShown == 1);
            txtADCRaw->setVisible(op.rawShown == 1);
        }
        P.UnitLabel = op.unit;
        P.UnitLabel2 = op.unit2;
    }

    // The ordinary layout is restored first and then altered for Prox-IR, so leaving Prox-IR needs
    // no code of its own. Frame9 appears for Prox-IR just outside the developer view.
    Frame9->setVisible(false);
    Frame10->setVisible(false);
    fraINT->setVisible(true);
    if (P.ProxIrMode) {
        fraINT->setVisible(false);
        Frame10->setVisible(true);
        if (!P.DeveloperView) Frame9->setVisible(true);
    }
    Frame3->setTitle(op.loopCaption);
    P.OnceMode = op.once;
    Messages();

    // Proximity readings use the signed scheme, so its option is selected and the unsigned one
    // locked; other operations get the reverse. Register 8 becomes 01 for proximity on chip
    // revision "A" and 00 in the other cases.
    if (proximity) {
        OptIRMode[0]->setEnabled(false);
        OptIRMode[1]->setEnabled(true);
        OptIRMode.setValue(1, true);
        Frame2->txtRegHex[8]->setText(
            lnk::Shared().ChipRevision == QStringLiteral("A") ? QStringLiteral("01") : QStringLiteral("00"));
        cmdWrtReg_Click(8);
        OptIRMode_Click(1);
        Messages();
    } else {
        OptIRMode[0]->setEnabled(true);
        OptIRMode.setValue(0, true);
        OptIRMode[1]->setEnabled(false);
        Messages();
        OptIRMode_Click(0);
        Frame2->txtRegHex[8]->setText(QStringLiteral("00"));
        cmdWrtReg_Click(8);
    }

    Messages();
    // Must follow the OptIRMode_Click calls above, since they set ProxScheme. MeasureProxIr adds
    // the same bit to its proximity command when the scheme is 1.
    if ((P.ProxMode || P.ProxIrMode) && P.ProxScheme == 1) P.RegShadow[0] |= 0x01;

    if (P.LuxMode) {
        OptIRMode.setValue(0, true);
        Messages();
        OptIRMode_Click(0);
        Chart->txtScale->setText(asText(P.RangeLux[P.RangeIndex] * (500000 / P.RextOhms)));
        w.ScaleMin = 0;
    }

    scaleMaxFrom(Chart->txtScale2);
    rightLabelsFromScaleMax();
    Messages();

    showRegister(0);
    if (WritesQueued()) {
        P.PendingCommandWrite = P.WritePending = true;
    } else if (P.WriteThrough) {
        cmdSetCommand_Click();
    }
    Label9_0->setText(P.OnceMode ? QStringLiteral("Delay Command to Sample")
                                 : QStringLiteral("Delay Between Samples"));

    // The resolution and range handlers recompute everything the new scheme changes; with the
    // gate closed they send nothing, so registers 0 and 1 are not written twice.
    if (P.WriteThrough) {
        P.WriteThrough = false;
        // Resolution goes before range, because OptGain_Click fills the chart from the threshold
        // limits that OptITime_Click has just recomputed.
        for (int i = 0; i < 4; ++i)
            if (OptITime.Value(i)) OptITime_Click(i);
        for (int i = 0; i < 4; ++i)
            if (OptGain.Value(i)) OptGain_Click(i);
        // The gate was open on entry to this block, so it is opened again for the next option
        // click.
        P.WriteThrough = true;
        Chart->cmdScale_Click();
    }
    Messages();
}

// Choosing automatic gain moves the IRDR group to its option 0, so the two groups do not both show
// the automatic choice; OptIRDRMode_Click does the same in the other direction.
void MultiFunctionWindow::OptGainMode_Click(int Index) {
    PanelStateRec& P = PanelState();
    if (Index == 1) {
        P.AutoGain = true;
        OptIRDRMode.setValue(0, true);
        Frame14->setVisible(true);
    } else {
        P.AutoGain = false;
        Frame14->setVisible(false);
    }
}

void MultiFunctionWindow::OptIRDRMode_Click(int Index) {
    PanelStateRec& P = PanelState();
    if (Index == 1) {
        P.AutoIrdr = true;
        OptGainMode.setValue(0, true);
        Frame14->setVisible(true);
    } else {
        P.AutoIrdr = false;
        Frame14->setVisible(false);
    }
}

void MultiFunctionWindow::OptGraph_Click(int) {
    // Time base mode needs 4 bytes per reading instead of the 2 of an ADC count; InternalTiming
    // tells the two apart.
    lnk::Shared().ReadCount = PanelState().InternalTiming ? 2 : 4;
}

// Restarts a running collection so that it picks up the new time base. The running state is saved
// before the flag is cleared, and Messages in between gives the old loop a chance to notice the
// stop. An idle window stays idle.
void MultiFunctionWindow::OptTimeBase_Click(int) {
    Messages();
    const bool wasRunning = lnk::Shared().CollectRunning;
    lnk::Shared().CollectRunning = false;
    Messages();
    if (wasRunning) {
        plot::RestorePlotBackground(*Picture1);
        cmdCollectData_Click();
    }
}

void MultiFunctionWindow::showCommTest(bool good) {
    forms::PaintVerdict(LblCommTest, good);
}

// Option 2 is the communication test and the other indexes do nothing. The verdict starts as good
// and turns to failed when LastReadStatus is below 1, so a status of 0 counts as a failure.
void MultiFunctionWindow::OptMode_Click(int Index) {
    if (Index != 2) return;
    PanelStateRec& P = PanelState();
    ToggleAdapterLeds();
    WriteOrQueue({&P.PendingCommandWrite}, [this] { cmdSetCommand_Click(); });
    showCommTest(true);
    if (P.LastReadStatus < 1) showCommTest(false);
    LblCommTest->setVisible(true);
    // Unselected, so that the test can be run again.
    OptMode.setValue(2, false);
    Messages();
}

// Turns the cover-glass measurement on or off, with operation 5 as the starting point in both
// directions. The check box and the collect button are disabled meanwhile, because Messages lets
// events in and a second click could start the switch again halfway.
void MultiFunctionWindow::ChkCover_Click() {
    if (!chip_.coverGlass) return;
    PanelStateRec& P = PanelState();
    cmdCollectData->setEnabled(false);
    ChkCover->setEnabled(false);
    if (lnk::Shared().CollectRunning) {
        lnk::Shared().CollectRunning = false;
        // The longer wait gives the stopped collection time to finish before the operation is
        // changed under it.
        Messages(500);
    }
    Messages();
    auto clearOperationFlags = [&P] { P.OnceMode = P.ProxMode = P.ProxIrMode = P.LuxMode = false; };
    if (ChkCover->Value() == 1) {
        FrmMeasureDetails->setVisible(false);
        Frame12->setVisible(true);
        clearOperationFlags();
        // CoverGlassMode stays off while OptMeasure_Click sets up operation 5 and is raised once
        // that is done.
        P.CoverGlassMode = false;
        OptMeasure.setValue(5, true);
        OptMeasure_Click(5);
        // OptMeasure_Click has just set these flags for operation 5, so they are cleared a second
        // time; otherwise the ordinary operation would stay marked as active beside the
        // cover-glass mode.
        clearOperationFlags();
        P.CoverGlassMode = true;
        // These captions and units come after OptMeasure_Click because it can write its own into
        // the same places.
        OptGraph[0]->setText(QStringLiteral("Calc Lux"));
        Label16->setText(QStringLiteral("Calc_Lux"));
        Label36->setVisible(true);
        txtADCRaw->setVisible(true);
        P.UnitLabel = P.UnitLabel2 = QStringLiteral("Calc Lux");
    } else {
        frmMeasure->setVisible(true);
        FrmMeasureDetails->setVisible(true);
        Frame12->setVisible(false);
        // Here the flags are cleared once, so those that OptMeasure_Click sets for operation 5
        // remain and ordinary measuring resumes.
        clearOperationFlags();
        P.CoverGlassMode = false;
        OptMeasure.setValue(5, true);
        OptMeasure_Click(5);
    }
    Messages();
    ChkCover->setEnabled(true);
    cmdCollectData->setEnabled(true);
    Messages();
}

}  // namespace panels::mf
