// The light-and-proximity engineering steps without a window: the stability check and the
// adjusted Prox-IR reading, fed scripted paired measurements, with the yields, the sleeps and
// the pass's stored reading and shown texts checked.
#include "panels/lightprox/lp_engineering.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "link/link_state.h"
#include "panels/common/panel_state.h"

using panels::PanelState;
using panels::PanelStateRec;
using panels::lp::EngineeringIo;
using panels::lp::EngineeringView;
using panels::lp::ProxIrTexts;

namespace {

// A lamp that blinks alternates between light green and green, and one that is off or light red
// turns light green first. The expected colours below depend on that start colour.
constexpr int kOff = 0, kGreen = 2, kLightGreen = 10, kLightRed = 12;

// The boxes as a paired measurement leaves them: "NA" when either count is at full scale.
ProxIrTexts pairOf(int prox, int ir, int fullScale = 4095) {
    // Full scale means a saturated count, so its difference has no meaning: 4095 and 200 give "NA"
    // and not 3895.
    const bool na = prox == fullScale || ir == fullScale;
    return {QString::number(prox), QString::number(ir),
            na ? QStringLiteral("NA") : QString::number(prox - ir)};
}
// A pair with the given difference and no infrared.
ProxIrTexts diff(int d) {
    // Without infrared, ProxAdjust subtracts nothing, so d is also the adjusted value. A d of 4095
    // would hit full scale and turn into "NA".
    return pairOf(d, 0);
}

// Runs the steps against scripted callbacks: measurePair hands out the queued pairs, yield counts
// and can act as the user, and sleep only records its argument. No test here waits in real time.
class LpEngineering : public ::testing::Test {
protected:
    // Tests with a table call this again for each row, so it must reset every member as well as
    // the shared state. Anything left out would leak from one row into the next.
    void SetUp() override {
        // Must come first, because the lines below set fields of the same shared state.
        panels::ResetSharedState();
        lnk::InitColors();
        PanelStateRec& P = PanelState();
        P.KFactor = 1;
        // The 1 also serves as a marker: a slot that still holds 1 was not written by the step
        // under test.
        P.SampleBuf.fill(1);  // as the start of a run leaves it
        // The stability check repeats only while this is set. A test of a stopped run has to clear
        // it after SetUp.
        lnk::Shared().CollectRunning = true;
        pairs.clear();
        last = {};
        measured = yields = 0;
        onYield = nullptr;
        sleeps.clear();
        view = {};
        io.measurePair = [this] {
            ++measured;
            if (!pairs.empty()) {
                // The pair is kept before it is removed, so once the queue is empty the same
                // measurement repeats, like a target that stands still.
                last = pairs.front();
                pairs.pop_front();
            }
            return last;
        };
        io.yield = [this] {
            ++yields;
            // The count is raised first, so the hook gets 1 at the first yield.
            if (onYield) onYield(yields);
        };
        io.sleep = [this](int32_t ms) { sleeps.push_back(ms); };
    }

    std::deque<ProxIrTexts> pairs;  // one per measurement; the last one repeats
    ProxIrTexts last;
    int measured = 0;
    int yields = 0;
    std::function<void(int)> onYield;
    std::vector<int32_t> sleeps;
    EngineeringIo io;
    EngineeringView view;
};

// ---------------------------------------------------------------------------------------------
// Stability check

TEST_F(LpEngineering, StabilityAgreesOnTheDifferenceOfMagnitudesWithinTheTolerance) {
    // The check measures a second pair and compares its magnitude with the first. It agrees if the
    // drop is under 15 % of the first: 1000 to 900 passes, 1000 to 850 does not. On failure it
    // sleeps and measures a fresh first and second pair.
    struct Row {
        const char* what;
        int32_t first;                  // StabReadings(0) from the pass's own pair
        std::vector<ProxIrTexts> then;  // the check's measurements
        int measurements;
        int32_t stored;
        std::vector<int32_t> sleeps;
    };
    const std::vector<Row> rows = {
        {"900 after 1000 agrees at once", 1000, {diff(900)}, 1, 900, {}},
        {"1200 after 1000: a larger second always agrees", 1000, {diff(1200)}, 1, 1200, {}},
        {"-900 after -1000 agrees on magnitudes", -1000, {diff(-900)}, 1, -900, {}},
        {"800 after 1000 is measured again", 1000, {diff(800), diff(1000), diff(950)}, 3, 950, {20}},
        {"850 after 1000: exactly 15 %, again", 1000, {diff(850), diff(1000), diff(900)}, 3, 900, {20}},
        {"a second 0 is measured again", 1000, {diff(0), diff(1000), diff(950)}, 3, 950, {20}},
        {"a first 0 is measured again", 0, {diff(900), diff(1000), diff(950)}, 3, 950, {20}},
        {"NA counts as 0, again", 1000, {pairOf(4095, 200), diff(1000), diff(950)}, 3, 950, {20}},
        {"two rounds", 1000, {diff(500), diff(1000), diff(700), diff(1000), diff(990)}, 5, 990, {20, 20}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Done by hand because the framework calls it once per test, not once per row.
        SetUp();
        PanelStateRec& P = PanelState();
        P.StabReadings[0] = r.first;
        // The slot to be written. The neighbour at 6 is checked below to catch an index that is
        // one off.
        P.SampleCount = 7;
        pairs.assign(r.then.begin(), r.then.end());

        panels::lp::StabilityCheck(view, io);

        // One measurement completes the pass's own pair and each further round takes two, so 5
        // means two rounds and two sleeps.
        EXPECT_EQ(measured, r.measurements);
        EXPECT_EQ(sleeps, r.sleeps);
        // One yield before each test of the pair, one at the end.
        EXPECT_EQ(yields, (r.measurements + 1) / 2 + 1);
        EXPECT_EQ(view.ShpInd[2].FillColor, kLightGreen);
        EXPECT_TRUE(view.ShpInd[2].Visible);
        EXPECT_EQ(P.SampleBuf[7], r.stored);
        // The second reading of the agreeing pair is kept, not the first or a mean, and it
        // replaces the reading the check started from.
        EXPECT_EQ(P.StabReadings[0], r.stored);
        EXPECT_EQ(P.CurrentReading, r.stored);
        EXPECT_EQ(P.LastCount, r.stored);
        // A reading that is not negative has a blank where the sign would be: " 900" against
        // "-900".
        EXPECT_EQ(view.txtADCRaw, (r.stored < 0 ? "" : " ") + QString::number(r.stored));
        EXPECT_EQ(P.SampleBuf[6], 1) << "only the pass's own slot";
    }
}

TEST_F(LpEngineering, StopEndsTheStabilityWaitAndStoresTheLastMeasurement) {
    PanelStateRec& P = PanelState();
    P.StabReadings[0] = 1000;
    P.SampleCount = 3;
    // None of the pairs that get tested agrees: 400 and 410 are each far more than 15 % below
    // 1000. Only Stop can end this wait.
    pairs = {diff(400), diff(1000), diff(410), diff(1000), diff(420)};
    // Stop is clicked during the second yield: the repetition under way still measures its
    // two pairs, and no further one starts.
    onYield = [](int n) {
        if (n == 2) lnk::Shared().CollectRunning = false;
    };

    panels::lp::StabilityCheck(view, io);

    EXPECT_EQ(measured, 5);
    EXPECT_EQ(yields, 3);
    // The red comes from the second test, 1000 against 410. The final pair, 1000 and 420, is not
    // tested any more, yet its 420 is what gets stored.
    EXPECT_EQ(view.ShpInd[2].FillColor, kLightRed);
    EXPECT_EQ(P.SampleBuf[3], 420);
    EXPECT_EQ(P.StabReadings[0], 420);
    EXPECT_EQ(P.CurrentReading, 420);
}

TEST_F(LpEngineering, StabilityWithTheRunAlreadyStoppedMeasuresOnceAndStores) {
    PanelStateRec& P = PanelState();
    P.StabReadings[0] = 1000;
    // Starts hidden and in a colour that the test of a pair would not leave, so showing the lamp
    // and painting it can be told apart.
    view.ShpInd[2] = {kGreen, false};
    lnk::Shared().CollectRunning = false;
    pairs = {diff(200)};

    panels::lp::StabilityCheck(view, io);

    EXPECT_EQ(measured, 1);
    // Only the yield at the end remains, as the loop with its yield before each test is not
    // entered.
    EXPECT_EQ(yields, 1);
    EXPECT_TRUE(view.ShpInd[2].Visible);
    EXPECT_EQ(view.ShpInd[2].FillColor, kGreen) << "not tested, so not painted";
    EXPECT_EQ(P.SampleBuf[0], 200);
}

// Halves go to the even neighbour, so 2.5 sleeps 2 ms and 3.5 sleeps 4. Text that is no number,
// and 1E12, which does not fit 32 bits, sleep nothing and do not stop the check.
TEST_F(LpEngineering, StabilityDelayIsTheBoxRoundedAndANegativeOneSleepsNothing) {
    const struct {
        const char* box;
        std::vector<int32_t> sleeps;
    } rows[] = {{"20", {20}}, {"2.5", {2}}, {"3.5", {4}}, {"0", {}}, {"-5", {}}, {"abc", {}}, {"1E12", {}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.box);
        SetUp();
        PanelState().StabReadings[0] = 1000;
        PanelState().txtStabDelay = QString::fromLatin1(r.box);
        // 100 after 1000 fails and 1000 after 1000 agrees, so exactly one round runs and the delay
        // is used once.
        pairs = {diff(100), diff(1000), diff(1000)};
        panels::lp::StabilityCheck(view, io);
        EXPECT_EQ(sleeps, r.sleeps);
        EXPECT_EQ(PanelState().SampleBuf[0], 1000);
    }
}

// ---------------------------------------------------------------------------------------------
// ProxAdjust

TEST_F(LpEngineering, CorrectionByFormulaBelowTheIrThresholdAndFixedFromIt) {
    // D is proximity minus infrared. Below an infrared count of 100 the correction is infrared x
    // constant, with 0.2 as the default: 99 takes off 19.8. From 100 on it is a fixed 50. "NA"
    // counts as a D of 0, so an infrared of 50 leaves -10.
    struct Row {
        const char* what;
        ProxIrTexts pair;
        double value;
        const char* shown;
        int formula, fixed;  // ShpInd(13), (19)
    };
    const std::vector<Row> rows = {
        {"IR 50: D - 10", pairOf(1050, 50), 990, "990.", kLightGreen, kOff},
        {"IR 99: D - 19.8, shown rounded", pairOf(1099, 99), 980.2, "980.", kLightGreen, kOff},
        {"IR 100: D - 50", pairOf(1100, 100), 950, "950.", kOff, kLightGreen},
        {"IR 2000: D - 50", pairOf(3000, 2000), 950, "950.", kOff, kLightGreen},
        {"IR 0: D itself", pairOf(700, 0), 700, "700.", kLightGreen, kOff},
        {"NA is a difference of 0", pairOf(4095, 50), -10, "-10.", kLightGreen, kOff},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        // Both lamps start light red, a colour neither may end with. The one not in use must
        // therefore be switched off actively.
        view.ShpInd[13].FillColor = view.ShpInd[19].FillColor = kLightRed;
        pairs = {r.pair};
        panels::lp::ProxAdjust(view, io);
        // The value keeps its fraction, 980.2, and only the text is rounded. Later passes work
        // with the unrounded one.
        EXPECT_DOUBLE_EQ(PanelState().ProxAdjValue, r.value);
        EXPECT_EQ(view.txtProxADJ, r.shown);
        EXPECT_EQ(view.ShpInd[13].FillColor, r.formula);
        EXPECT_EQ(view.ShpInd[19].FillColor, r.fixed);
    }
    // Halves go to the even neighbour in the shown value.
    SetUp();
    PanelState().txtProxConstant = "0.25";
    pairs = {pairOf(1012, 2)};  // 1010 - 0.5
    panels::lp::ProxAdjust(view, io);
    // 1009.5 goes up to 1010, and the second case brings 1010.5 down to 1010. Rounding halves
    // upwards would show 1011 there.
    EXPECT_EQ(view.txtProxADJ, "1010.");
    SetUp();
    PanelState().txtProxConstant = "0.25";
    pairs = {pairOf(1013, 2)};  // 1011 - 0.5
    panels::lp::ProxAdjust(view, io);
    EXPECT_EQ(view.txtProxADJ, "1010.");
}

// Passes 0 to 3 let the reading settle: they show the corrected value but touch neither the buffer
// nor the current reading. Pass 4 is the first to store, which is why other tests set SampleCount
// to 4 or more.
TEST_F(LpEngineering, TheFirstFourPassesOfARunStoreNothing) {
    PanelStateRec& P = PanelState();
    // A marker that no pass would produce, so an early store would show.
    P.CurrentReading = 321;
    for (int32_t pass = 0; pass < 5; ++pass) {
        // There is no SetUp in this loop: the passes must follow each other on the same state, as
        // they do in a run.
        SCOPED_TRACE(pass);
        P.SampleCount = pass;
        pairs = {diff(1000 + pass)};
        yields = 0;
        panels::lp::ProxAdjust(view, io);
        EXPECT_EQ(view.txtProxADJ, QString::number(1000 + pass) + ".") << "the corrected value is shown";
        if (pass < 4) {
            EXPECT_EQ(P.SampleBuf[pass], 1);
            EXPECT_EQ(P.CurrentReading, 321);
            EXPECT_FALSE(P.ProxAdjHavePrevious);
            // A settling pass returns before the first yield, while the storing pass makes three.
            EXPECT_EQ(yields, 0);
        } else {
            EXPECT_EQ(P.SampleBuf[pass], 1004);
            EXPECT_EQ(P.CurrentReading, 1004);
            EXPECT_EQ(view.txtADCRaw, " 1004");
            EXPECT_TRUE(P.ProxAdjHavePrevious);
            EXPECT_EQ(yields, 3);
        }
    }
}

// The high limit looks at the raw counts, proximity and infrared alike, and 4000 itself still
// passes. The low limit looks at the adjusted value: 11 and 5 give 6 - 1 = 5, which passes, while
// 6 and 1 with a constant of .100 give 4.9, which does not.
TEST_F(LpEngineering, LimitsRejectAReadingAndStoreTheLastAcceptedValue) {
    struct Row {
        const char* what;
        const char* constant;  // txtProxConstant
        const char* lowLimit;
        ProxIrTexts pair;
        bool rejected;
        int high, low;  // ShpInd(6), (7)
    };
    const std::vector<Row> rows = {
        {"proximity 4000 is within the high limit", ".200", "5", pairOf(4000, 50), false, kLightGreen,
         kLightGreen},
        {"proximity 4001 is above it", ".200", "5", pairOf(4001, 50), true, kLightRed, kLightGreen},
        {"IR 4001 is above it", ".200", "-100", pairOf(4000, 4001), true, kLightRed, kLightGreen},
        {"a value of 5 is within the low limit", ".200", "5", pairOf(11, 5), false, kLightGreen, kLightGreen},
        {"4.9 is below it", ".100", "5", pairOf(6, 1), true, kLightGreen, kLightRed},
        {"both at once", ".200", "5", pairOf(4200, 4199), true, kLightRed, kLightRed},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        PanelStateRec& P = PanelState();
        // The first pass that stores; on an earlier one the buffer would stay untouched.
        P.SampleCount = 4;
        P.txtProxConstant = r.constant;
        P.txtProxLowLimit = r.lowLimit;
        P.ProxAdjPrevious = 777.4;  // the last accepted value of an earlier run
        pairs = {r.pair};
        panels::lp::ProxAdjust(view, io);
        EXPECT_EQ(P.ProxAdjReject, r.rejected);
        EXPECT_EQ(view.ShpInd[6].FillColor, r.high);
        EXPECT_EQ(view.ShpInd[7].FillColor, r.low);
        if (r.rejected) {
            // A rejected pass stores the previous value rounded, 777.4 as 777, even though this
            // run has not accepted anything yet. The previous value itself keeps its fraction.
            EXPECT_EQ(P.SampleBuf[4], 777);
            EXPECT_FALSE(P.ProxAdjHavePrevious);
            EXPECT_DOUBLE_EQ(P.ProxAdjPrevious, 777.4);
        } else {
            // With no accepted value before it in this run there is nothing to weight with, so the
            // adjusted value is stored as it is, rounded.
            EXPECT_EQ(P.SampleBuf[4], int32_t(std::nearbyint(P.ProxAdjValue)));
            EXPECT_TRUE(P.ProxAdjHavePrevious);
        }
        EXPECT_EQ(P.CurrentReading, P.SampleBuf[4]);
    }
}

// The allowed change is 30 % of the last accepted value: 1000 allows 300, and a change of exactly
// 300 passes. With an allowance of 90 the test is skipped, with 101 it is made. An accepted value
// is then weighted 4 to 1 with the previous one: (1250 + 4 x 1000) / 5 = 1050.
TEST_F(LpEngineering, ChangeCheckAgainstTheLastAcceptedValue) {
    struct Row {
        const char* what;
        double previous;
        int reading;  // the difference, with no IR
        const char* maxChange;
        bool rejected;
        int32_t stored;
        int overCount;                  // DeltaOverCount after the pass, 3 before it
        const char* overText;           // lblProxOvercount, empty when untouched
        panels::lp::ShapeState change;  // ShpInd(14), {0, shown} before the pass
    };
    const std::vector<Row> rows = {
        {"90 allowed: no change test", 300, 1000, "90.", false, 440, 3, "", {kOff, true}},
        {"1250 after 1000 is within 300", 1000, 1250, "300.", false, 1050, 0, "0", {kLightGreen, false}},
        {"700 after 1000 is exactly 300 away", 1000, 700, "300.", false, 940, 0, "0", {kLightGreen, false}},
        {"1400 after 1000: rejected, counted", 1000, 1400, "300.", true, 1000, 4, "4", {kLightRed, true}},
        {"600 after 1000 likewise", 1000, 600, "300.", true, 1000, 4, "4", {kLightRed, true}},
        {"101 allowed is tested", 336, 500, "101.", true, 336, 4, "4", {kLightRed, true}},
        {"over the high limit: no change test", 1000, 4001, "", true, 1000, 3, "", {kOff, true}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();
        PanelStateRec& P = PanelState();
        P.SampleCount = 9;
        P.ProxAdjHavePrevious = true;
        P.ProxAdjPrevious = r.previous;
        P.WeightedProxPrevious = r.previous;
        // Starting from 3 separates the three outcomes: a passed test clears the count to 0, a
        // failed one makes it 4, and a skipped test leaves 3.
        P.DeltaOverCount = 3;
        // Visible and off, so that hiding it on a passed test and painting it on a failed one both
        // show as changes.
        view.ShpInd[14] = {kOff, true};
        pairs = {diff(r.reading)};
        panels::lp::ProxAdjust(view, io);
        EXPECT_EQ(view.txtMaxChange, r.maxChange);
        EXPECT_EQ(P.ProxAdjReject, r.rejected);
        EXPECT_EQ(P.SampleBuf[9], r.stored);
        EXPECT_EQ(P.DeltaOverCount, r.overCount);
        EXPECT_EQ(view.lblProxOvercount, r.overText);
        EXPECT_EQ(view.ShpInd[14].FillColor, r.change.FillColor);
        EXPECT_EQ(view.ShpInd[14].Visible, r.change.Visible);
        // Only an accepted pass moves the value that the next change is measured from. A rejected
        // one must not, or a single outlier would shift the reference.
        EXPECT_DOUBLE_EQ(P.ProxAdjPrevious, r.rejected ? r.previous : r.stored);
    }
}

// A lasting jump would otherwise be rejected for good. The count of rejections may reach the
// limit, 10 by default, and the next one exceeds it: the new level is taken and the count starts
// again at 0.
TEST_F(LpEngineering, TheEleventhRejectionTakesTheNewLevelUnweighted) {
    PanelStateRec& P = PanelState();
    P.SampleCount = 20;
    P.ProxAdjHavePrevious = true;
    P.ProxAdjPrevious = 1000;
    P.WeightedProxPrevious = 1000;
    // One pair is enough, since the scripted measurement repeats its last one for all the passes
    // below.
    pairs = {diff(1400)};  // the target moved closer and stays there
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        panels::lp::ProxAdjust(view, io);
        EXPECT_TRUE(P.ProxAdjReject);
        EXPECT_EQ(P.SampleBuf[20], 1000);
        EXPECT_EQ(P.DeltaOverCount, n);
        EXPECT_EQ(view.lblProxOvercount, QString::number(n));
        EXPECT_EQ(view.ShpInd[15].FillColor, kOff) << "no override yet";
    }
    panels::lp::ProxAdjust(view, io);
    // The overriding pass still counts as rejected, although it stores the new level. Code that
    // reads this flag cannot take it to mean that the old value was kept.
    EXPECT_TRUE(P.ProxAdjReject);
    EXPECT_EQ(P.SampleBuf[20], 1400) << "the new level, not (1400 + 4 x 1000) / 5";
    EXPECT_DOUBLE_EQ(P.ProxAdjPrevious, 1400);
    EXPECT_EQ(P.DeltaOverCount, 0);
    EXPECT_EQ(view.lblProxOvercount, "0");
    EXPECT_EQ(view.ShpInd[15].FillColor, kLightGreen) << "the override blinks";
    EXPECT_DOUBLE_EQ(P.WeightedProxPrevious, 1000) << "a rejected pass weights nothing";

    // From the new level on, the same reading is accepted.
    panels::lp::ProxAdjust(view, io);
    // 1400 is now the reference, so the change is 0 and the weighting gives (1400 + 4 x 1400) / 5
    // = 1400.
    EXPECT_FALSE(P.ProxAdjReject);
    EXPECT_EQ(P.SampleBuf[20], 1400);

    // A limit of 3 overrides at the fourth.
    P.txtProxGrossDelta = "3";
    // 600 above the level of 1400, whose allowance is 420, so each of these passes is rejected
    // until the override.
    pairs = {diff(2000)};
    for (int n = 1; n <= 4; ++n) panels::lp::ProxAdjust(view, io);
    EXPECT_EQ(P.SampleBuf[20], 2000);
    EXPECT_EQ(view.ShpInd[15].FillColor, kGreen) << "the second blink";
}

// The average is (new + weight x previous) / (weight + 1), applied alike to the adjusted value,
// proximity and infrared. Weight 4 gives (1450 + 4000) / 5 = 1090, (1650 + 4400) / 5 = 1210 and
// (150 + 400) / 5 = 110. A weight of 0 leaves the new values alone.
TEST_F(LpEngineering, AnAcceptedValueIsWeightedWithThePreviousOnes) {
    struct Row {
        const char* weight;
        int32_t value, prox, ir;  // stored value, weighted proximity and IR counts
        const char* shown;        // txtPROXGross(0)
    };
    // Previous: adjusted 1000, proximity 1100, IR 100; new pair 1650 and 150: D - 50 = 1450.
    const std::vector<Row> rows = {
        {"4", 1090, 1210, 110, "1090"},
        {"1", 1225, 1375, 125, "1225"},
        {"0", 1450, 1650, 150, "1450"},
        // A weight of -1 divides by zero: this pass's values stay unweighted.
        {"-1", 1450, 1650, 150, "1450"},
        {"1.5", 1180, 1320, 120, "1180"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.weight);
        SetUp();
        PanelStateRec& P = PanelState();
        P.SampleCount = 5;
        // The step from 1000 to 1450 is 450. The default 30 % would allow 300 and reject it; 60 %
        // allows 600.
        P.txtProxDelta = "60";
        P.txtProx_Weight = r.weight;
        P.ProxAdjHavePrevious = true;
        P.ProxAdjPrevious = 1000;
        P.WeightedProxPrevious = 1100;
        P.WeightedIrPrevious = 100;
        pairs = {pairOf(1650, 150)};
        panels::lp::ProxAdjust(view, io);
        ASSERT_FALSE(P.ProxAdjReject);
        EXPECT_EQ(P.SampleBuf[5], r.value);
        EXPECT_EQ(P.CurrentReading, r.value);
        EXPECT_EQ(view.txtADCRaw, " " + QString::number(r.value));
        EXPECT_NEAR(P.ProxAdjPrevious, r.value, 0.5);
        EXPECT_EQ(P.ProxCount, r.prox);
        EXPECT_EQ(P.IrCount, r.ir);
        // The averages become the next pass's previous values, so the weighting builds on itself
        // and older readings fade out gradually.
        EXPECT_DOUBLE_EQ(P.WeightedProxPrevious, r.prox);
        EXPECT_DOUBLE_EQ(P.WeightedIrPrevious, r.ir);
        EXPECT_EQ(view.txtPROXGross[0], r.shown);
        EXPECT_EQ(view.txtPROXGross[1], QString::number(r.prox));
        EXPECT_EQ(view.txtPROXGross[2], QString::number(r.ir));
        EXPECT_TRUE(view.PROXGrossVisible);
    }
}

TEST_F(LpEngineering, WeightFourTurnsPreviousThousandAndNewFifteenHundredIntoElevenHundred) {
    // This test goes through two passes without seeding a previous value, so the first pass itself
    // has to set up what the second one weights with.
    PanelStateRec& P = PanelState();
    P.SampleCount = 5;
    // Allows a change of 600, enough for the step of 500 to the second reading.
    P.txtProxDelta = "60";
    // The first accepted reading of the run is taken as it is and starts the average.
    pairs = {diff(1000), diff(1500)};
    panels::lp::ProxAdjust(view, io);
    EXPECT_EQ(P.SampleBuf[5], 1000);
    // The weighted boxes stay hidden while there is no average to show; the pass that first
    // weights fills them.
    EXPECT_FALSE(view.PROXGrossVisible);
    EXPECT_TRUE(P.ProxAdjHavePrevious);
    P.SampleCount = 6;
    panels::lp::ProxAdjust(view, io);
    EXPECT_EQ(P.SampleBuf[6], 1100);
    EXPECT_EQ(view.txtPROXGross[0], "1100");
    EXPECT_DOUBLE_EQ(P.ProxAdjPrevious, 1100);
}

// The levels are 1800 and 3500. Below the lower one lamp 16 blinks, between them 17, above the
// upper one 18, and the other two go off. At exactly 1800 or 3500 no branch applies, so the lamps
// keep the colours they had.
TEST_F(LpEngineering, ThresholdLampsBlinkOnTheirSideAndNoneAtExactlyALevel) {
    struct Row {
        int reading;
        int below, between, above;  // ShpInd(16), (17), (18)
    };
    // Before each pass: 16 and 17 light red, 18 light green.
    const std::vector<Row> rows = {
        {3600, kOff, kOff, kGreen},
        {1000, kLightGreen, kOff, kOff},
        {2000, kOff, kLightGreen, kOff},
        {3500, kLightRed, kLightRed, kLightGreen},
        {1800, kLightRed, kLightRed, kLightGreen},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.reading);
        SetUp();
        PanelState().SampleCount = 4;
        // The start colours differ from off on purpose: lamps left alone can be told from lamps
        // switched off, and 18 going from light green to green shows the blink's other phase.
        view.ShpInd[16].FillColor = view.ShpInd[17].FillColor = kLightRed;
        view.ShpInd[18].FillColor = kLightGreen;
        pairs = {diff(r.reading)};
        panels::lp::ProxAdjust(view, io);
        // The lamps follow the stored reading, so a pass that did not store the expected value
        // would make the colour checks pointless.
        ASSERT_EQ(PanelState().CurrentReading, r.reading);
        EXPECT_EQ(view.ShpInd[16].FillColor, r.below);
        EXPECT_EQ(view.ShpInd[17].FillColor, r.between);
        EXPECT_EQ(view.ShpInd[18].FillColor, r.above);
    }
}

}  // namespace
