/*
 * Counts how often the shared AutoRangeValue lies beyond a trip level and, once a count passes
 * five, moves the enabled option arrays one position. The counts live in PanelState() and carry
 * over between calls: a reading inside the levels leaves them as they are, while a switch attempt
 * in either direction clears both. The register write and the flush come from the caller as
 * functions.
 */
#include "panels/common/auto_range.h"

#include <QLabel>
#include <QLineEdit>

#include "panels/common/loop_pass.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "platform/forms/controls.h"
#include "platform/forms/convert.h"
#include "platform/forms/widgets.h"
#include "plot/modwaveform_als.h"

namespace panels {

namespace {

void swapTraceColour() {
    plot::Rgb& c = plot::Waveform().TraceColor;
    if (c.Red == 255) {
        c.Red = 0;
        c.Blue = 255;
    } else {
        c.Red = 255;
        c.Blue = 0;
    }
}

// Up: less sensitive (a higher range index, a smaller current); down: more sensitive.
void switchRange(const AutoRangeControls& c, bool up) {
    PanelStateRec& P = PanelState();
    P.RangeSwitched = false;
    P.UnderRangeCount = 0;
    P.OverRangeCount = 0;
    if (up) {
        if (P.GainIndex < 3) P.NextGainIndex = P.GainIndex + 1;
        if (P.IrdrIndex < 3) P.NextIrdrIndex = P.IrdrIndex + 1;
    } else {
        if (P.GainIndex > 0) P.NextGainIndex = P.GainIndex - 1;
        if (P.IrdrIndex > 0) P.NextIrdrIndex = P.IrdrIndex - 1;
    }
    Messages();
    if (P.AutoGain) {
        c.gain.setValue(P.NextGainIndex, true);
        P.RangeSwitched = true;
    }
    if (P.AutoIrdr) {
        c.irdr.setValue(P.NextIrdrIndex, true);
        P.RangeSwitched = true;
    }
    Messages();
    // With AutoGain and AutoIrdr both off nothing was selected, so no message, register write or
    // flush follows, though the counts start again from zero.
    if (!P.RangeSwitched) return;
    c.message->setText((up ? QStringLiteral("Over Range Detected... Sensitivity set to :")
                           : QStringLiteral("Under Range Detected.. Sensitivity set to:")) +
                       forms::Str(P.KFactor));
    c.message->setVisible(true);
    c.writeRegisters();
    c.flush();
    swapTraceColour();
}

}  // namespace

std::function<void()> PairFlush(std::function<void()> pair, std::function<void()> writeCommand) {
    return [pair = std::move(pair), writeCommand = std::move(writeCommand)] {
        // Lives until the lambda returns, so it spans the three pairs and the command write after
        // them.
        const WholeDelays whole;
        for (int i = 0; i < 3; ++i) pair();
        writeCommand();
    };
}

void AutoRange(const AutoRangeControls& c) {
    PanelStateRec& P = PanelState();
    // The box is read on each call, so an edited fraction counts from the next pass; 0.1 with a
    // full scale of 1000 trips below 100.
    const double lower = P.FullScaleCount * forms::Val(c.lowerTrip->text());
    if (lower > P.AutoRangeValue) {
        ++P.UnderRangeCount;
        if (P.UnderRangeCount > 5) switchRange(c, false);
    }
    const double upper = P.FullScaleCount * forms::Val(c.upperTrip->text());
    if (upper < P.AutoRangeValue) {
        ++P.OverRangeCount;
        if (P.OverRangeCount > 5) switchRange(c, true);
    }
}

}  // namespace panels
