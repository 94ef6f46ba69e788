// The light-and-proximity windows' engineering steps of a collection pass: the stability check
// of the Prox-IR difference and the adjusted Prox-IR reading (ProxAdjust). Both work on
// PanelState() and on lnk::Shared().CollectRunning, leave what the window shows in an
// EngineeringView, and reach the chip, the clock and the event loop only through
// EngineeringIo, so they run without a window.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace panels::lp {

// A status shape as the steps leave it: a palette index and whether it is shown.
struct ShapeState {
    int FillColor = 0;
    bool Visible = true;
};

// The shapes and boxes the steps paint, under the window's names. The window keeps one view,
// loads it from its controls before a step and shows it in every yield and after the step
// (a blink reads the shape's colour, so the view must start from what is shown).
struct EngineeringView {
    // Of ShpInd, only the elements in kEngineeringShapes belong to these steps.
    std::array<ShapeState, 20> ShpInd{};
    QString txtADCRaw;
    QString txtProxADJ = QStringLiteral("1000");
    QString txtMaxChange;
    QString lblProxOvercount;
    std::array<QString, 3> txtPROXGross{};
    bool PROXGrossVisible = false;
};

// 2 stability; 13, 19 formula and fixed correction; 6, 7 high and low limit; 14 change;
// 15 override; 18, 17, 16 above, between and below the thresholds.
inline constexpr std::array<int, 10> kEngineeringShapes{2, 6, 7, 13, 14, 15, 16, 17, 18, 19};

// The texts of txtProx_IR(4), (5) and (6) after a paired measurement: proximity, IR, and
// their difference or "NA".
struct ProxIrTexts {
    QString prox;
    QString ir;
    QString difference;
};

struct EngineeringIo {
    // cmdProx_IR_Click, then the three boxes as it left them (a failed measurement leaves the
    // previous texts).
    std::function<ProxIrTexts()> measurePair;
    // One pass of the event loop; Stop clears CollectRunning in here.
    std::function<void()> yield;
    // Called only with a delay above 0.
    std::function<void(int32_t ms)> sleep;
};

// The stability check, when ChStab is ticked, after the pass's first pair has put its
// difference into StabReadings(0): measures pairs until two differences agree within
// txtStabDif percent or the run stops, then stores the last difference in
// SampleBuf(SampleCount), LastCount and CurrentReading.
void StabilityCheck(EngineeringView& view, const EngineeringIo& io);

// The "(Prox-IR) ADJ" reading of a pass: measures a pair, corrects it for IR, and from the
// fifth pass of a run (SampleCount 4) on checks the limits and the change since the last
// accepted value, weights an accepted value, stores the pass's reading and lights the
// threshold shapes.
void ProxAdjust(EngineeringView& view, const EngineeringIo& io);

}  // namespace panels::lp
