// The TSR63115 window's sampling loop as a user runs it: Start on a powered-down chip, the
// counter and the store over more than a full store, the paired operation's "NA", an option
// clicked during the run, the queued work's order, Write to Disk in the middle of a run, and
// the buttons and link the end gives back.
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "lightprox_fixture.h"
#include "panels/common/panel_state.h"
#include "platform/forms/convert.h"

using lptest::LightProxFixture;
using panels::PanelState;
using Step = sim::Tsr63115::ProxIrStep;

namespace {

class Tsr63115Sampling : public LightProxFixture {
protected:
    // Presses Start and, at the first yield outside a transfer where stopWhen() holds, Stop;
    // onYield runs at every such yield before that.
    void sample(frmTSR63115& w, std::function<bool()> stopWhen, std::function<void()> onYield = {}) {
        bool stopped = false;
        forms::SetYieldHook([&] {
            if (forms::TransferInFlight() || stopped) return;
            if (onYield) onYield();
            if (stopWhen()) {
                stopped = true;
                w.cmdEndSampling->click();
            }
        });
        w.cmdSample->click();
        forms::SetYieldHook(nullptr);
    }
    static size_t indexOf(const std::vector<std::string>& seq, const std::string& line, size_t from = 0) {
        auto it = std::find(seq.begin() + long(std::min(from, seq.size())), seq.end(), line);
        return size_t(it - seq.begin());
    }
};

TEST_F(Tsr63115Sampling, StartPoweredDownSelectsAlsContinuousAndTheEndGivesEverythingBack) {
    frmTSR63115& w = opened();
    QString firstCount;
    bool runningButtons = false;
    sample(
        w, [] { return PanelState().SampleCount >= 3; },
        [&] {
            if (PanelState().SampleCount == 1 && firstCount.isEmpty()) {
                firstCount = w.lblLoop_Count->text();
                runningButtons = w.cmdSample->isHidden() && w.Command4->isHidden() &&
                                 !w.cmdCollectData->isEnabled() && !w.cmdEndSampling->isHidden() &&
                                 !w.Tmr_Integration->Enabled() &&
                                 w.Label18->text() == "Data Collection In Process";
            }
        });
    EXPECT_TRUE(w.OptMeasure.Value(5));
    const std::vector<std::string> r = requests();
    ASSERT_GE(r.size(), 5u);
    // "ALS Cont." written twice (selected, then run once more), then only data reads.
    EXPECT_EQ(std::vector<std::string>(r.begin(), r.begin() + 4),
              (std::vector<std::string>{"OUT 2 00 89 00 A0", "OUT 2 02 89 00", "OUT 2 00 89 00 A0",
                                        "OUT 2 02 89 00"}));
    EXPECT_TRUE(
        std::all_of(r.begin() + 4, r.end(), [](const std::string& l) { return l == "OUT 2 02 89 02"; }));
    EXPECT_EQ(chip->reg(0), 0xA0);
    EXPECT_EQ(firstCount, "-9");
    EXPECT_TRUE(runningButtons);
    // 500 of 1000 lux at 12 bits.
    EXPECT_EQ(PanelState().SampleBuf[1], 2048);

    EXPECT_TRUE(w.cmdEndSampling->isHidden());
    EXPECT_TRUE(w.cmdAbort->isHidden());
    EXPECT_FALSE(w.cmdSample->isHidden());
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_FALSE(w.Command4->isHidden());
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_FALSE(lnk::Shared().AbortRequested);
}

TEST_F(Tsr63115Sampling, AfterAFullStoreTheCounterStaysAndTheLastSlotTakesEachReading) {
    frmTSR63115& w = opened();
    w.OptMeasure.setValue(4, true);
    // Pair n reads the difference 100 + n.
    std::vector<Step> steps;
    for (int n = 0; n < 1015; ++n) steps.push_back({100 + n, 50});
    chip->setPairScript(sim::Tsr63115::pairSteps(steps, chip->reg(1)));
    sample(w, [&] { return chip->pairsMeasured() >= 1015; });
    const panels::PanelStateRec& P = PanelState();
    EXPECT_EQ(chip->pairsMeasured(), 1015);
    EXPECT_EQ(P.SampleCount, 1010);
    EXPECT_EQ(w.lblLoop_Count->text(), " 1000");
    EXPECT_EQ(P.SampleBuf[1], 100);
    EXPECT_EQ(P.SampleBuf[1009], 100 + 1008);
    // The stop came after the last pair, in its pass's delay, which it cut short: that pass
    // stores nothing, so the last slot keeps the pair before.
    EXPECT_EQ(P.SampleBuf[1010], 100 + 1013);
    EXPECT_EQ(w.txtADDec->text(), "1113");
    EXPECT_TRUE(w.txtADHex->isHidden());
}

class Tsr63115SamplingIrSaturated : public Tsr63115Sampling {
protected:
    sim::Light light() const override { return {400, 2000, 0.01, 0}; }
};

TEST_F(Tsr63115SamplingIrSaturated, ANaPairLeavesTheSlotAsTheStartSetIt) {
    frmTSR63115& w = opened();
    w.OptMeasure.setValue(4, true);
    sample(w, [] { return PanelState().SampleCount >= 3; });
    EXPECT_EQ(w.txtProx_IR[6]->text(), "NA");
    EXPECT_EQ(w.txtADHex->text(), "NA");
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(PanelState().SampleBuf[k], 1) << k;
    EXPECT_EQ(w.txtADDec->text(), "1");
}

TEST_F(Tsr63115Sampling, AnOptionClickedDuringTheRunIsWrittenAtOnce) {
    frmTSR63115& w = opened();
    w.OptMeasure.setValue(5, true);
    clearTrace();
    bool clicked = false;
    size_t before = 0, after = 0;
    sample(
        w, [&] { return clicked && PanelState().SampleCount >= 4; },
        [&] {
            if (clicked || PanelState().SampleCount != 2) return;
            clicked = true;
            before = requests().size();
            w.OptPSrc[2]->click();  // 25 mA
            after = requests().size();
        });
    const std::vector<std::string> r = requests();
    ASSERT_EQ(after, before + 4);
    EXPECT_EQ(std::vector<std::string>(r.begin() + long(before), r.begin() + long(after)),
              (std::vector<std::string>{"OUT 2 00 89 01 B4", "OUT 2 02 89 00", "OUT 2 00 89 00 A0",
                                        "OUT 2 02 89 00"}));
    EXPECT_EQ(chip->reg(1), 0xB4);
    EXPECT_FALSE(PanelState().WritePending);
}

TEST_F(Tsr63115Sampling, QueuedWorkIsServedAsControlCommandReadBack) {
    frmTSR63115& w = opened();
    w.OptMeasure.setValue(5, true);
    clearTrace();
    bool queued = false;
    sample(
        w, [&] { return queued && PanelState().SampleCount >= 3; },
        [&] {
            panels::PanelStateRec& P = PanelState();
            if (queued || P.SampleCount != 1) return;
            queued = true;
            P.PendingReadBack = P.PendingControlWrite = P.PendingCommandWrite = P.WritePending = true;
        });
    const std::vector<std::string> r = requests();
    const size_t control = indexOf(r, "OUT 2 00 89 01 74");
    ASSERT_LT(control + 4, r.size());
    // Control, then command, each with the read-back a write makes outside a collection; that
    // read-back serves the queued one, so the next request is the next pass's reading.
    EXPECT_EQ(std::vector<std::string>(r.begin() + long(control), r.begin() + long(control) + 5),
              (std::vector<std::string>{"OUT 2 00 89 01 74", "OUT 2 02 89 00", "OUT 2 00 89 00 A0",
                                        "OUT 2 02 89 00", "OUT 2 02 89 02"}));
    const panels::PanelStateRec& P = PanelState();
    EXPECT_FALSE(P.PendingReadBack || P.PendingControlWrite || P.PendingCommandWrite || P.WritePending);
}

TEST_F(Tsr63115Sampling, WriteToDiskDuringTheRunKeepsCollectOffUntilTheEnd) {
    QTemporaryDir dir;
    frmTSR63115& w = opened();
    const QString path = dir.filePath("run.csv");
    w.txtFilePath->setText(path);
    bool written = false;
    bool collectOffAfterWrite = false;
    sample(
        w, [&] { return written && PanelState().SampleCount >= 26; },
        [&] {
            if (written || PanelState().SampleCount != 22) return;
            written = true;
            w.cmdStartRec[0]->click();
            collectOffAfterWrite = !w.cmdCollectData->isEnabled() && w.cmdSample->isEnabled();
        });
    EXPECT_TRUE(collectOffAfterWrite);
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("Seq,Lux,Integration,Reg0:&hA0 :Reg1 &h74,Interval 10, "));
    // The sampling run went on after the write.
    EXPECT_GE(PanelState().SampleCount, 26);
}

TEST_F(Tsr63115Sampling, ExternalTimingTicksTheSyncBoxAndSyncsEachOneShotBeforeItsRead) {
    frmTSR63115& w = opened();
    w.OptMeasure.setValue(1, true);  // "ALS Once"
    w.OptExtTime.setValue(1, true);
    EXPECT_EQ(w.ChkEOC1.Value(0), 0);
    clearTrace();
    sample(w, [] { return PanelState().SampleCount >= 3; });
    EXPECT_EQ(w.ChkEOC1.Value(0), 1);
    EXPECT_EQ(w.Label9_0->text(), "Delay Command to Sample");
    const std::vector<std::string> r = requests();
    // Every pass: the one-shot command (with its read-back), the sync, then the data read.
    const std::vector<std::string> pass = {"OUT 2 00 89 00 30", "OUT 2 02 89 00", "OUT 2 00 89 80",
                                           "OUT 2 02 89 02"};
    ASSERT_GE(r.size(), 3 * pass.size());
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(std::vector<std::string>(r.begin() + long(k * pass.size()),
                                           r.begin() + long((k + 1) * pass.size())),
                  pass)
            << "pass " << k + 1;
}

}  // namespace
