// PanelState: the working state of the open sensor window. One copy for the whole program; each
// sensor window's load puts it into that window's defaults, and only one sensor window is open at
// a time. The chart's own state (trace, background, scale, trace colour) is plot::Waveform(); the
// link's (pipe, addresses, ReadCount, KeepConnected, CollectRunning, AbortRequested) is
// lnk::Shared().
#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace panels {

inline constexpr int kSampleLast = 1010;  // SampleBuf(0..1010)
inline constexpr int kLabelCount = 11;    // axis labels 0..10

struct PanelStateRec {
    // The register image: the value last written to each chip register.
    std::array<uint8_t, 32> RegShadow{};

    // Write gate and queue.
    bool WriteThrough = false;
    bool WritePending = false;
    bool PendingCommandWrite = false;
    bool PendingControlWrite = false;
    bool PendingReadBack = false;
    bool PendingClearInt = false;
    bool PendingHighLimitWrite = false;
    bool PendingLowLimitWrite = false;

    // Reply byte 0 of the last register read-back.
    int16_t LastReadStatus = 0;

    // Operation flags.
    bool OnceMode = false;
    bool ProxMode = false;
    bool LuxMode = false;
    bool ProxIrMode = false;
    bool ProxAdjMode = false;
    bool ExternalTiming = false;
    bool InternalTiming = false;
    bool CoverGlassMode = false;
    int16_t ProxScheme = 0;

    // Which values a triggered reading holds.
    bool AdcReadout = false;
    bool TimeBaseReadout = false;
    bool Triggered = false;

    // Resolution and range.
    int32_t FullScaleCount = 0;
    int16_t AdcBits = 0;
    int16_t ConversionDelayMs = 0;
    int16_t KFactor = 0;
    int16_t GainIndex = 0;
    int16_t RangeIndex = 0;
    int16_t IrdrIndex = 0;
    int16_t CountHighMax = 0;  // the largest valid high byte of a count (light-only family)
    std::array<int32_t, 4> RangeLux{};
    double RextOhms = 0;

    // Interrupt threshold limits and format.
    int32_t ThresholdMin = 0;
    int32_t ThresholdMax = 0;
    bool ThresholdUnsigned = false;

    // Signed decode and threshold encode.
    int16_t SignThreshold = 0;
    int16_t SignMask = 0;
    int16_t ReadingSign = 1;

    // Automatic range switching.
    bool AutoGain = false;
    bool AutoIrdr = false;
    int16_t OverRangeCount = 0;
    int16_t UnderRangeCount = 0;
    int16_t NextGainIndex = 0;
    int16_t NextIrdrIndex = 0;
    double AutoRangeValue = 0;
    bool RangeSwitched = false;  // the last automatic switch selected an option

    // Chart labels and units (the scale itself is plot::Waveform()).
    QString UnitLabel;
    QString UnitLabel2;
    std::array<QString, kLabelCount> ValueLabels;
    std::array<QString, kLabelCount> ValueLabels2;
    std::array<QString, kLabelCount> TimeLabels;
    int32_t SampleIntervalMs = 0;

    // The sample store of a run and the reading values.
    std::array<int32_t, kSampleLast + 1> SampleBuf{};
    std::array<int32_t, kSampleLast + 1> SampleBuf2{};
    int32_t SampleCount = 0;
    int32_t CurrentReading = 0;
    double PeakReading = 0;
    int32_t ReadingMax = 0;
    int32_t ReadingMin = 0;
    int32_t LastCount = 0;
    int32_t LastCounter = 0;

    // Paired measurements.
    int32_t IrCount = 0;    // the IR count of the last Prox-IR pair, never signed
    int32_t ProxCount = 0;  // the proximity count of the last pair a collection pass took
    int32_t CoverAlsCount = 0;

    // The light-and-proximity windows' stability check and Prox-IR adjustment. The adjusted
    // and weighted values carry over from one run to the next; the start of a run clears
    // DeltaOverCount and ProxAdjHavePrevious.
    bool ChStab = false;  // "Stability Enable" ticked
    std::array<int32_t, 2> StabReadings{};
    double ProxAdjValue = 0;
    double ProxAdjPrevious = 0;
    bool ProxAdjHavePrevious = false;
    bool ProxAdjReject = false;
    int32_t DeltaOverCount = 0;
    double WeightedProxPrevious = 0;
    double WeightedIrPrevious = 0;
    // Their boxes' texts, kept in step with the boxes: the steps take a box's value at the
    // moment they need it, as typed meanwhile.
    QString txtStabDif = QStringLiteral("15");
    QString txtStabDelay = QStringLiteral("20");
    QString txtProxConstant = QStringLiteral(".200");
    QString txtCorrectThreshold = QStringLiteral("100");
    QString txtCorrectionConstant = QStringLiteral("-50");
    QString txtProxHighLimit = QStringLiteral("4000");
    QString txtProxLowLimit = QStringLiteral("5");
    QString txtProxDelta = QStringLiteral("30");
    QString txtProxGrossDelta = QStringLiteral("10");
    QString txtProx_Weight = QStringLiteral("4");
    QString txtHighThreshold = QStringLiteral("3500");
    QString txtLowThreshold = QStringLiteral("1800");
    double CoverLux = 0;

    bool IntPinAsserted = false;
    // True while the window shows its compact view.
    bool DeveloperView = false;
    int16_t PortBSampleMode = 0;
    int32_t ElapsedMs = 0;
};

PanelStateRec& PanelState();
void ResetPanelState();
// SampleBuf(SampleCount), the slot of the reading a pass takes.
int32_t& CurrentSample();

// Puts every shared module state back to program start: the link's, the chart's and PanelState.
// Tests call it between cases.
void ResetSharedState();

}  // namespace panels
