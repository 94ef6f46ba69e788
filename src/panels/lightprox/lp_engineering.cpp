#include "panels/lightprox/lp_engineering.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "link/link_state.h"
#include "panels/common/indicators.h"
#include "panels/common/panel_state.h"
#include "platform/forms/convert.h"

namespace panels::lp {

namespace {

void paint(EngineeringView& v, int shape, int color) {
    v.ShpInd[shape].FillColor = color;
}

void blink(EngineeringView& v, int shape) {
    int& c = v.ShpInd[shape].FillColor;
    c = c == ColorGood() ? ColorAltGood() : ColorGood();
}

// A whole-number assignment that does not fit leaves the target as it was, as the loop's
// failure mode skips a failing statement.
void assignRounded(int32_t& target, double value) {
    if (std::optional<int32_t> r = forms::CLng(value)) target = *r;
}

// "######." and "######": every rounding of these steps takes halves to even.
QString whole(double value, const char* pattern) {
    return forms::Format(std::nearbyint(value), QString::fromLatin1(pattern));
}

// The rounded delay of a box; a negative one (or one beyond 32 bits) sleeps nothing rather
// than a near-endless wait.
void sleepBox(const EngineeringIo& io, const QString& box) {
    std::optional<int32_t> ms = forms::CLng(forms::Val(box));
    if (ms && *ms > 0) io.sleep(*ms);
}

// The pass's slot of the sample store; none outside the store, so nothing is stored there.
int32_t* slot() {
    PanelStateRec& P = PanelState();
    if (P.SampleCount < 0 || P.SampleCount > kSampleLast) return nullptr;
    return &P.SampleBuf[size_t(P.SampleCount)];
}

// The stored reading of the pass becomes what is shown and plotted.
void storeReading(EngineeringView& v, int32_t value) {
    PanelStateRec& P = PanelState();
    if (int32_t* s = slot()) *s = value;
    v.txtADCRaw = forms::Str(value);
    const int64_t scaled = int64_t(value) * P.KFactor;
    if (std::optional<int32_t> r = forms::CLng(double(scaled))) {
        P.LastCount = *r;
        P.CurrentReading = *r;
    }
}

// New weighted value of a running average of weight W; empty when W is -1 (a division by
// zero) or the result is no finite number, so the value stays unweighted.
std::optional<double> weighted(double value, double previous, double w) {
    if (w + 1 == 0) return std::nullopt;
    const double r = (value + previous * w) / (w + 1);
    if (!std::isfinite(r)) return std::nullopt;
    return r;
}

}  // namespace

void StabilityCheck(EngineeringView& view, const EngineeringIo& io) {
    PanelStateRec& P = PanelState();
    view.ShpInd[2].Visible = true;
    const double tolerance = forms::Val(P.txtStabDif) / 100;

    // "NA" reads as 0, which never agrees, so a saturated pair keeps the check measuring.
    QString last = io.measurePair().difference;
    assignRounded(P.StabReadings[1], forms::Val(last));
    bool waiting = true;
    while (waiting && lnk::Shared().CollectRunning) {
        io.yield();
        const double first = std::abs(double(P.StabReadings[0]));
        const double second = std::abs(double(P.StabReadings[1]));
        // The difference of the magnitudes: a second reading larger than the first passes.
        if (P.StabReadings[0] != 0 && P.StabReadings[1] != 0 && tolerance * first > first - second) {
            waiting = false;
            paint(view, 2, ColorGood());
        } else {
            paint(view, 2, ColorFail());
            last = io.measurePair().difference;
            assignRounded(P.StabReadings[0], forms::Val(last));
            sleepBox(io, P.txtStabDelay);
            last = io.measurePair().difference;
            assignRounded(P.StabReadings[1], forms::Val(last));
        }
    }

    int32_t value = slot() ? *slot() : 0;
    assignRounded(value, forms::Val(last));
    P.StabReadings[0] = value;
    storeReading(view, value);
    io.yield();
}

void ProxAdjust(EngineeringView& view, const EngineeringIo& io) {
    PanelStateRec& P = PanelState();
    P.ProxAdjReject = false;
    const ProxIrTexts pair = io.measurePair();

    const double low = forms::Val(P.txtProxLowLimit);
    const double high = forms::Val(P.txtProxHighLimit);
    const double fraction = forms::Val(P.txtProxDelta) / 100;
    assignRounded(P.ProxCount, forms::Val(pair.prox));
    assignRounded(P.IrCount, forms::Val(pair.ir));
    const double d = forms::Val(pair.difference);  // "NA" is 0
    const double k = forms::Val(P.txtProxConstant);

    if (P.IrCount < forms::Val(P.txtCorrectThreshold)) {
        paint(view, 13, ColorGood());
        paint(view, 19, ColorOff());
        P.ProxAdjValue = d - P.IrCount * k;
    } else {
        paint(view, 19, ColorGood());
        paint(view, 13, ColorOff());
        P.ProxAdjValue = d + forms::Val(P.txtCorrectionConstant);
    }
    view.txtProxADJ = whole(P.ProxAdjValue, "######.");

    // The first passes of a run only show the corrected value; the reading waits for the
    // chip to settle.
    if (P.SampleCount < 4) return;
    io.yield();

    if (P.ProxCount <= high && P.IrCount <= high) {
        paint(view, 6, ColorGood());
    } else {
        P.ProxAdjReject = true;
        paint(view, 6, ColorFail());
    }
    if (P.ProxAdjValue >= low) {
        paint(view, 7, ColorGood());
    } else {
        P.ProxAdjReject = true;
        paint(view, 7, ColorFail());
    }

    if (P.ProxAdjHavePrevious && !P.ProxAdjReject) {
        view.txtMaxChange = whole(P.ProxAdjPrevious * fraction, "######.");
        // A small allowed change would reject every reading near zero, so below 100 counts
        // nothing is tested.
        if (forms::Val(view.txtMaxChange) > 100) {
            paint(view, 14, ColorGood());
            if (fraction * P.ProxAdjPrevious >= std::abs(P.ProxAdjPrevious - P.ProxAdjValue)) {
                P.DeltaOverCount = 0;
                view.lblProxOvercount = QString::number(P.DeltaOverCount);
                view.ShpInd[14].Visible = false;
                paint(view, 14, ColorGood());
            } else {
                ++P.DeltaOverCount;
                view.lblProxOvercount = QString::number(P.DeltaOverCount);
                P.ProxAdjReject = true;
                paint(view, 14, ColorFail());
                view.ShpInd[14].Visible = true;
            }
        }
        // Too many rejections in a row: the target really moved, so its new level is taken
        // as it stands.
        if (P.DeltaOverCount > forms::Val(P.txtProxGrossDelta)) {
            P.ProxAdjPrevious = P.ProxAdjValue;
            P.DeltaOverCount = 0;
            view.lblProxOvercount = QString::number(P.DeltaOverCount);
            blink(view, 15);
        }
    }

    io.yield();
    int32_t stored = slot() ? *slot() : 0;
    if (P.ProxAdjReject) {
        assignRounded(stored, P.ProxAdjPrevious);
    } else {
        if (P.ProxAdjHavePrevious) {
            const double w = forms::Val(P.txtProx_Weight);
            if (auto v = weighted(P.ProxAdjValue, P.ProxAdjPrevious, w)) P.ProxAdjValue = *v;
            view.txtPROXGross[0] = whole(P.ProxAdjValue, "######");
            if (auto v = weighted(P.ProxCount, P.WeightedProxPrevious, w)) assignRounded(P.ProxCount, *v);
            view.txtPROXGross[1] = QString::number(P.ProxCount);
            if (auto v = weighted(P.IrCount, P.WeightedIrPrevious, w)) assignRounded(P.IrCount, *v);
            view.txtPROXGross[2] = QString::number(P.IrCount);
            view.PROXGrossVisible = true;
        }
        P.ProxAdjHavePrevious = true;
        assignRounded(stored, P.ProxAdjValue);
        P.ProxAdjPrevious = P.ProxAdjValue;
        P.WeightedProxPrevious = P.ProxCount;
        P.WeightedIrPrevious = P.IrCount;
    }
    storeReading(view, stored);
    io.yield();

    // A reading exactly at a threshold leaves the lamps as they are.
    const double h = forms::Val(P.txtHighThreshold);
    const double l = forms::Val(P.txtLowThreshold);
    const double reading = P.CurrentReading;
    if (reading > h) {
        paint(view, 17, ColorOff());
        paint(view, 16, ColorOff());
        blink(view, 18);
    }
    if (reading < l) {
        paint(view, 18, ColorOff());
        paint(view, 17, ColorOff());
        blink(view, 16);
    }
    if (reading > l && reading < h) {
        paint(view, 16, ColorOff());
        paint(view, 18, ColorOff());
        blink(view, 17);
    }
}

}  // namespace panels::lp
