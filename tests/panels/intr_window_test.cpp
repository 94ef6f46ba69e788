// The interrupt development window on the simulated board: it drives the TSR63118 window's
// default instance, and its two-case test runs against a target that comes close to the sensor
// and goes away again.
#include <algorithm>
#include <cmath>

#include "panel_fixture.h"
#include "panels/multifunction/frm63118INTR.h"
#include "platform/forms/convert.h"
#include "platform/forms/doevents.h"

using paneltest::PanelFixture;

namespace {

constexpr int kBlack = 0, kLightGreen = 10, kLightRed = 12;

class IntrWindow : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // The board's own pace: about 1 ms per transfer, so time moves while the test samples.
        backend->setTransferTimeUs(1000);
    }
    void TearDown() override {
        forms::SetYieldHook(nullptr);
        PanelFixture::TearDown();
    }

    // The start window's steps for the "TSR63118" row, then the interrupt window over it.
    frm63118INTR& openOverTsr() {
        open();
        frm63118INTR& x = frm63118INTR::Default();
        x.Show();
        return x;
    }

    // Stops a test that never ends: Abort after this many yields.
    void guard(frm63118INTR& x, long long yields) {
        const long long until = forms::YieldCount() + yields;
        forms::SetYieldHook([&x, until] {
            if (forms::YieldCount() > until) x.CaseTestAbort = true;
        });
    }

    static int count(const std::vector<std::string>& lines, const std::string& line) {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening and the plain buttons.

TEST_F(IntrWindow, OpenedFirstItLoadsTheTsr63118WindowHiddenWithItsDefaults) {
    lnk::Shared().ChipRevision = QStringLiteral("B");
    frmI2C_General::Default().Hide();
    frmProxOff::Default().Hide();
    ASSERT_FALSE(forms::IsLoaded<frmTSR63118>());

    frm63118INTR& x = frm63118INTR::Default();
    x.Show();

    ASSERT_TRUE(forms::IsLoaded<frmTSR63118>());
    frmTSR63118& w = frmTSR63118::Default();
    EXPECT_TRUE(w.isHidden());
    EXPECT_FALSE(x.isHidden());
    EXPECT_EQ(x.windowTitle(), "TSR63118 Interrupt Development");
    EXPECT_EQ(lnk::Link().ActiveDeviceForm.data(), &w);
    // The load wrote the TSR63118 defaults and the thresholds 100 and 1500.
    EXPECT_EQ(chip->reg(1), 0x64);
    EXPECT_EQ(chip->reg(4), 0x64);
    EXPECT_EQ(chip->reg(6), 0xDC);
    EXPECT_EQ(chip->reg(7), 0x05);
    // 12 bits there, so "12 Bit" here, and nothing was sent for it.
    EXPECT_TRUE(x.OptResolution.Value(1));
    EXPECT_FALSE(x.OptResolution.Value(0));
    EXPECT_EQ(x.txtIHigh->text(), "25000");
    EXPECT_EQ(x.txtILow->text(), "1499");
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

TEST_F(IntrWindow, LoadMirrorsTheResolutionOnlyAtSixteenAndTwelveBits) {
    struct Case {
        int itime;
        int selected;  // OptResolution index selected after the load
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}}) {
        SCOPED_TRACE(c.itime);
        frmTSR63118& w = open();
        w.Label13_DblClick();
        w.OptITime[c.itime]->click();
        const uint8_t reg1 = chip->reg(1);
        clearTrace();
        frm63118INTR& x = frm63118INTR::Default();
        EXPECT_TRUE(x.OptResolution.Value(c.selected));
        EXPECT_FALSE(x.OptResolution.Value(1 - c.selected));
        // The mirror sends nothing and leaves that window's choice.
        EXPECT_TRUE(requests().empty());
        EXPECT_TRUE(w.OptITime.Value(c.itime));
        EXPECT_EQ(chip->reg(1), reg1);
        x.Unload();
        w.Unload();
    }
}

TEST_F(IntrWindow, ResolutionChoiceRunsTheTsr63118Handler) {
    frm63118INTR& x = openOverTsr();
    frmTSR63118& w = frmTSR63118::Default();
    x.OptResolution[0]->click();
    EXPECT_TRUE(w.OptITime.Value(0));
    EXPECT_EQ(chip->reg(1) & 0x0C, 0x00);  // 16 bits
    EXPECT_EQ(panels::PanelState().AdcBits, 16);
    x.OptResolution[1]->click();
    EXPECT_TRUE(w.OptITime.Value(1));
    EXPECT_EQ(chip->reg(1) & 0x0C, 0x04);
}

TEST_F(IntrWindow, WriteLimitsCopiesThemWritesAndReadsThemBack) {
    frm63118INTR& x = openOverTsr();
    frmTSR63118& w = frmTSR63118::Default();

    // At 12 bits the layout's high threshold is out of range and refused.
    dialogs.clear();
    clearTrace();
    x.cmdWriteLimits->click();
    EXPECT_EQ(dialogs.prompts(), std::vector<QString>{"High Limit must be within  0 Min and  4096 Max. "
                                                      "Re-enter High Limt"});
    EXPECT_EQ(count(requests(), "OUT 2 00 89 04 DB 05 A8 61"), 0);
    EXPECT_EQ(w.txtIHigh->text(), "1500");  // read back from the chip
    EXPECT_EQ(w.txtILow->text(), "100");

    // At 16 bits it goes through.
    x.OptResolution[0]->click();
    dialogs.clear();
    clearTrace();
    x.cmdWriteLimits->click();
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(count(requests(), "OUT 2 00 89 04 DB 05 A8 61"), 1);  // 1499, 25000
    EXPECT_EQ(chip->reg(5) << 8 | chip->reg(4), 1499);
    EXPECT_EQ(chip->reg(7) << 8 | chip->reg(6), 25000);
    EXPECT_EQ(w.txtILow->text(), "1499");
    EXPECT_EQ(w.txtIHigh->text(), "25000");
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

TEST_F(IntrWindow, RecordButtonsSelectTheOperationOnceAndCopyTheReading) {
    chip->setScene(sim::Scene::fixed({100, 0, 0.02, 0}));
    frm63118INTR& x = openOverTsr();
    frmTSR63118& w = frmTSR63118::Default();

    x.mcdRecordProx[2]->click();
    EXPECT_TRUE(w.OptMeasure.Value(7));
    EXPECT_EQ(chip->reg(0) & 0xE0, 0xE0);  // prox continuous
    EXPECT_EQ(x.Label2[2]->text(), w.txtADDec->text());
    EXPECT_EQ(panels::PanelState().SampleCount, 1);

    // Already selected: no register 0 write this time, only the data read.
    clearTrace();
    x.mcdRecordProx[1]->click();
    EXPECT_EQ(requests(), std::vector<std::string>{"OUT 2 02 89 02"});
    EXPECT_EQ(x.Label2[1]->text(), w.txtADDec->text());

    x.cmdRecordLux[0]->click();
    EXPECT_TRUE(w.OptMeasure.Value(5));
    EXPECT_EQ(chip->reg(0) & 0xE0, 0xA0);  // ALS continuous
    EXPECT_EQ(x.lblLux1[0]->text(), w.txtADDec->text());
    EXPECT_EQ(x.lblLux1[1]->text(), "000000");
}

TEST_F(IntrWindow, SampleAndClearFollowThePinAndTheFlag) {
    // Light above the high threshold of 1500 at 12 bits: the flag comes with the next result.
    chip->setScene(sim::Scene::fixed({500, 0, 0, 0}));
    frm63118INTR& x = openOverTsr();
    frmTSR63118::Default().OptMeasure[5]->click();
    clock.advanceMs(20);

    x.cmdSampleII->click();
    EXPECT_TRUE(panels::PanelState().IntPinAsserted);
    EXPECT_EQ(x.ShpINTexternal->fillColorIndex(), kLightRed);
    const int blink = x.ShpIndrd[10]->fillColorIndex();

    // Clear reads registers 0 and 1, which clears the flag, then samples the pin again.
    clearTrace();
    x.cmdClearIntr->click();
    EXPECT_EQ(count(requests(), "OUT 2 02 89 00"), 1);
    EXPECT_FALSE(chip->interruptFlag());
    EXPECT_FALSE(panels::PanelState().IntPinAsserted);
    EXPECT_EQ(x.ShpINTexternal->fillColorIndex(), kBlack);
    EXPECT_NE(x.ShpIndrd[10]->fillColorIndex(), blink);  // toggled at each sample
}

// ---------------------------------------------------------------------------------------------
// The two-case test end to end.

namespace {

// The target's way in front of the sensor, from the moment Execute is clicked: at the sensor
// (proximity 28614 at 16 bits, above the high threshold), then at a distance that reads inside
// the thresholds (8953), then gone (2400, the package offset alone, below the low threshold of
// 3000), then back at that distance. Ambient light is its own per phase.
struct Way {
    double luxNear = 60, luxMid = 80, luxFar = 100;
};

sim::Scene wayIn(const Way& way, uint64_t originUs) {
    return sim::Scene::scripted(
        [way](uint64_t us) -> sim::Light {
            if (us < 600000) return {way.luxNear, 0, 0.08, 0};
            if (us < 1200000) return {way.luxMid, 0, 0.02, 0};
            if (us < 1500000) return {way.luxFar, 0, 0, 0};
            return {way.luxFar, 0, 0.02, 0};
        },
        originUs);
}

class IntrCaseTest : public IntrWindow {
protected:
    void SetUp() override {
        IntrWindow::SetUp();
        // A quick 16-bit conversion (3 ms), so that each Record reads a result of the operation
        // it has just selected rather than the last one of the other.
        sim::Tsr63118::Options o;
        o.conversionUs = {3000, 5625, 0, 0};
        chip = std::make_shared<sim::Tsr63118>(sim::Scene::fixed({}), o);
        backend->board()->mount(0x44, chip);
    }

    // 16 bits, thresholds 3000 and 25000 written; then Execute with the target on its way.
    frm63118INTR& prepare() {
        frm63118INTR& x = openOverTsr();
        x.OptResolution[0]->click();
        x.txtILow->setText(QStringLiteral("3000"));
        clearTrace();
        x.cmdWriteLimits->click();
        EXPECT_EQ(count(requests(), "OUT 2 00 89 04 B8 0B A8 61"), 1);
        return x;
    }
    void execute(frm63118INTR& x, const Way& way = {}) {
        chip->setScene(wayIn(way, clock.nowUs()));
        guard(x, 20000);
        clearTrace();
        x.cmdRunCase1->click();
    }

    // The operations written to register 0 in order, each run of equal writes once.
    static std::vector<int> operations() {
        std::vector<int> out;
        for (const std::string& l : requests()) {
            if (l.rfind("OUT 2 00 89 00 ", 0) != 0) continue;
            const int op = std::stoi(l.substr(15, 2), nullptr, 16) >> 5;
            if (out.empty() || out.back() != op) out.push_back(op);
        }
        return out;
    }
    // Indexes in the trace of the pin samples that found the interrupt asserted.
    static std::vector<size_t> assertedSamples(const std::vector<std::string>& t) {
        std::vector<size_t> out;
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i].rfind("IN 129 ", 0) == 0 && (std::stoi(t[i].substr(7, 2), nullptr, 16) & 0x80) == 0)
                out.push_back(i);
        return out;
    }
};

struct CaseRow {
    const char* what;
    Way way;
    const char* sol1Lux;
    const char* deltaAdc;
    bool solution1;
    int lit;  // the ShpALSCompare element lit light green
};

}  // namespace

TEST_F(IntrCaseTest, RunsBothCasesAndJudgesCaseTwo) {
    const std::vector<CaseRow> rows = {
        {"more light at the low interrupt", {60, 80, 100}, "400", "100", true, 1},
        {"less light at the low interrupt", {100, 80, 60}, "400", "100", true, 0},
        // Light at the high interrupt equal to the limit takes solution 1.
        {"light equal to the limit", {60, 80, 100}, "3932", "100", true, 1},
        // The target is back at 8953 after the delay: 6553 counts more than at the low one.
        {"too dark, proximity moves", {60, 80, 100}, "5000", "100", false, 3},
        {"too dark, change equal to the limit", {60, 80, 100}, "5000", "6553", false, 2},
    };
    for (const CaseRow& r : rows) {
        SCOPED_TRACE(r.what);
        frm63118INTR& x = prepare();
        x.txtCase2Sol1Lux->setText(r.sol1Lux);
        x.txtDeltaADC->setText(r.deltaAdc);
        execute(x, r.way);
        const std::vector<std::string> t = trace();

        EXPECT_EQ(x.lblMessage->text(), "Test Completed");
        EXPECT_FALSE(x.cmdRunCase1->isHidden());
        EXPECT_FALSE(x.cmdAbort1->isHidden());
        EXPECT_FALSE(lnk::Shared().KeepConnected);
        EXPECT_FALSE(lnk::Link().UsbOpened);
        // The link was opened once for the whole run.
        EXPECT_EQ(count(t, "ATTACH"), 1);

        // Case 1 at the sensor, case 2 with the target gone.
        const QString luxNear = forms::Str(std::floor(65536 * r.way.luxNear / 1000)).trimmed();
        const QString luxFar = forms::Str(std::floor(65536 * r.way.luxFar / 1000)).trimmed();
        EXPECT_EQ(x.lblProx[0]->text(), "28614");
        EXPECT_EQ(x.lblRecordedLux[0]->text(), luxNear);
        EXPECT_EQ(x.lblProx[1]->text(), "2400");
        EXPECT_EQ(x.lblRecordedLux[1]->text(), luxFar);
        for (int i = 0; i <= 3; ++i) EXPECT_EQ(x.ShpIndrd[i]->fillColorIndex(), kLightGreen) << i;
        EXPECT_EQ(x.lblCase21[0]->text(), luxNear);
        EXPECT_EQ(x.lblCase21[1]->text(), r.sol1Lux);
        for (int i = 0; i <= 3; ++i)
            EXPECT_EQ(x.ShpALSCompare[i]->fillColorIndex(), i == r.lit ? kLightGreen : kBlack) << i;
        if (r.solution1) {
            EXPECT_EQ(x.ShpIndrd[4]->fillColorIndex(), kLightGreen);
            EXPECT_EQ(x.ShpIndrd[5]->fillColorIndex(), kBlack);
            EXPECT_EQ(x.lblCase21[2]->text(), luxNear);
            EXPECT_EQ(x.lblCase21[3]->text(), luxFar);
            for (int i = 0; i <= 3; ++i) EXPECT_EQ(x.lblCase22_Delta[i]->text(), "") << i;
            // Prox, ALS at the high interrupt; prox, ALS at the low one.
            EXPECT_EQ(operations(), (std::vector<int>{7, 5, 7, 5}));
        } else {
            EXPECT_EQ(x.ShpIndrd[4]->fillColorIndex(), kBlack);
            EXPECT_EQ(x.ShpIndrd[5]->fillColorIndex(), kLightGreen);
            EXPECT_EQ(x.lblCase21[2]->text(), "");
            EXPECT_EQ(x.lblCase22_Delta[0]->text(), "2400");
            EXPECT_EQ(x.lblCase22_Delta[1]->text(), "8953");
            EXPECT_EQ(x.lblCase22_Delta[2]->text(), " 6553");
            EXPECT_EQ(x.lblCase22_Delta[3]->text(), r.deltaAdc);
            EXPECT_EQ(x.Label2[2]->text(), "8953");
            // ... and prox once more after the delay.
            EXPECT_EQ(operations(), (std::vector<int>{7, 5, 7, 5, 7}));
        }

        // No threshold is written during the run; the chip keeps the pair written before.
        for (const std::string& l : requests()) EXPECT_NE(l.rfind("OUT 2 00 89 04", 0), 0u) << l;
        EXPECT_EQ(chip->reg(5) << 8 | chip->reg(4), 3000);
        EXPECT_EQ(chip->reg(7) << 8 | chip->reg(6), 25000);

        // The pin was found asserted at the high interrupt (before the first light reading) and
        // at the low one (after it, before the last); every clear read registers 0 and 1, the
        // first of them with the flag still set.
        const std::vector<size_t> asserted = assertedSamples(t);
        const auto firstAls = std::find(t.begin(), t.end(), "OUT 2 00 89 00 A0") - t.begin();
        const auto lastAls = std::find(t.rbegin(), t.rend(), "OUT 2 00 89 00 A0").base() - t.begin() - 1;
        ASSERT_FALSE(asserted.empty());
        EXPECT_LT(asserted.front(), static_cast<size_t>(firstAls));
        EXPECT_TRUE(std::any_of(asserted.begin(), asserted.end(), [&](size_t i) {
            return i > static_cast<size_t>(firstAls) && i < static_cast<size_t>(lastAls);
        }));
        EXPECT_GE(count(t, "OUT 2 02 89 00"), 4);
        bool flagRead = false;
        for (size_t i = 1; i < t.size(); ++i)
            if (t[i - 1] == "OUT 2 02 89 00" && t[i].rfind("IN 130 02 ", 0) == 0 &&
                (std::stoi(t[i].substr(10, 2), nullptr, 16) & 0x04))
                flagRead = true;
        EXPECT_TRUE(flagRead);

        x.Unload();
        frmTSR63118::Default().Unload();
    }
}

struct EdgeRow {
    const char* what;
    const char* low;  // this window's low threshold after the write (the loops' base)
    const char* message;
    bool caseOneDone;
};

TEST_F(IntrCaseTest, LoopConditionsAtTheirEdges) {
    const std::vector<EdgeRow> rows = {
        // 1.2 x 23845 is the reading at the sensor: case 1 goes on until Abort.
        {"1.2 x low equals the reading", "23845", "Test Aborted", false},
        {"1.2 x low just below the reading", "23844", "Test Completed", true},
        // 1.5 x 1600 is the reading with the target gone: that ends case 2.
        {"1.5 x low equals the reading", "1600", "Test Completed", true},
        {"1.5 x low just below the reading", "1599", "Test Aborted", true},
    };
    for (const EdgeRow& r : rows) {
        SCOPED_TRACE(r.what);
        frm63118INTR& x = prepare();
        x.txtILow->setText(r.low);
        execute(x);
        EXPECT_EQ(x.lblMessage->text(), r.message);
        EXPECT_EQ(x.ShpIndrd[1]->fillColorIndex(), r.caseOneDone ? kLightGreen : kBlack);
        EXPECT_EQ(x.lblProx[0]->text(), r.caseOneDone ? "28614" : "");
        EXPECT_FALSE(lnk::Shared().KeepConnected);
        EXPECT_FALSE(lnk::Link().UsbOpened);
        x.Unload();
        frmTSR63118::Default().Unload();
    }
}

TEST_F(IntrCaseTest, AbortInAWaitEndsTheTestAndReleasesTheLink) {
    // With the layout's thresholds the TSR63118's reading without a target (2400) lies between
    // them: no interrupt comes, and the test waits until Abort is clicked.
    chip->setScene(sim::Scene::fixed({}));
    frm63118INTR& x = openOverTsr();
    x.OptResolution[0]->click();
    x.cmdWriteLimits->click();
    long long started = -1;
    forms::SetYieldHook([&] {
        if (x.lblMessage->text() == "Waiting for Interrupt High" && started < 0)
            started = forms::YieldCount();
        if (started >= 0 && forms::YieldCount() == started + 500) x.cmdAbort1->click();
    });
    x.cmdRunCase1->click();
    EXPECT_EQ(x.lblMessage->text(), "Test Aborted");
    EXPECT_TRUE(x.cmdAbort1->isHidden());
    EXPECT_FALSE(x.cmdRunCase1->isHidden());
    EXPECT_TRUE(x.CaseTestAbort);
    EXPECT_EQ(x.ShpIndrd[0]->fillColorIndex(), kLightRed);
    EXPECT_EQ(x.lblProx[0]->text(), "");
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_FALSE(lnk::Link().UsbOpened);

    // Execute clears the abort request and runs afresh.
    forms::SetYieldHook(nullptr);
    guard(x, 300);
    x.cmdRunCase1->click();
    EXPECT_EQ(x.lblMessage->text(), "Test Aborted");
}

TEST_F(IntrCaseTest, ExitDuringAWaitEndsTheTestThenClosesAndEndsTheProgram) {
    chip->setScene(sim::Scene::fixed({}));
    frm63118INTR& x = openOverTsr();
    x.OptResolution[0]->click();
    x.cmdWriteLimits->click();
    long long started = -1;
    bool endedInside = true;
    size_t atExit = 0;
    forms::SetYieldHook([&] {
        if (x.lblMessage->text() == "Waiting for Interrupt High" && started < 0)
            started = forms::YieldCount();
        if (started >= 0 && forms::YieldCount() == started + 200 && !forms::TransferInFlight()) {
            atExit = requests().size();
            frmTSR63118::Default().Command4_Click();
            endedInside = forms::EndRequested();
        }
    });
    x.cmdRunCase1->click();
    forms::SetYieldHook(nullptr);
    ASSERT_GT(atExit, 0u);
    // The wait ended at its next check and gave the link back; then the Exit ran to its end.
    EXPECT_FALSE(endedInside);
    // The pin sample under way completes (its register read); nothing starts after it.
    EXPECT_LE(requests().size(), atExit + 2);
    EXPECT_EQ(x.lblMessage->text(), "Test Aborted");
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(forms::EndRequested());
    EXPECT_FALSE(log().contains("Form will not close until USB Connection is closed"));
}

TEST_F(IntrCaseTest, ClosingTheWindowStopsARunningTest) {
    chip->setScene(sim::Scene::fixed({}));
    frm63118INTR& x = openOverTsr();
    bool closed = false;
    forms::SetYieldHook([&] {
        if (!closed && x.lblMessage->text() == "Waiting for Interrupt High") {
            closed = true;
            x.Unload();
        }
    });
    x.cmdRunCase1->click();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(x.IsLoaded());
    EXPECT_EQ(x.lblMessage->text(), "Test Aborted");
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_FALSE(lnk::Link().UsbOpened);
}
