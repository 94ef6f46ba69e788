// The light-and-proximity windows' collection as a user runs it on a fixed scene with the fake
// clock: the power-down fallback, lux at full scale, the queue's order, the paired operation's
// passes and its "NA", the stop that yields before it tells the sample loop, the stop pressed
// while nothing runs, and the measurement file of a run from the load.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "lightprox_fixture.h"
#include "panels/common/indicators.h"
#include "platform/forms/convert.h"
#include "plot/modwaveform_als.h"

using lptest::LightProxFixture;
using panels::PanelState;

namespace {

class Tsr63115Collect : public LightProxFixture {};

class LightProxCollect : public lptest::LayoutFixture {
protected:
    // The requests after skipping `skip` of them.
    static std::vector<std::string> requestsFrom(size_t skip) {
        std::vector<std::string> r = requests();
        if (skip >= r.size()) return {};
        return {r.begin() + long(skip), r.end()};
    }
    static bool contains(const std::vector<std::string>& seq, const std::vector<std::string>& run) {
        return std::search(seq.begin(), seq.end(), run.begin(), run.end()) != seq.end();
    }
};

TEST_F(Tsr63115Collect, PowerDownFallsBackOnAlsContinuousAndShowsLux) {
    frmTSR63115& w = opened();
    collect(w, 12);
    const std::vector<std::string> r = requests();
    ASSERT_GE(r.size(), 10u);
    // The boxes' two registers with their read-backs, then "ALS Cont." selected and run once more.
    EXPECT_EQ(std::vector<std::string>(r.begin(), r.begin() + 8),
              (std::vector<std::string>{"OUT 2 00 89 00 00", "OUT 2 02 89 00", "OUT 2 00 89 01 74",
                                        "OUT 2 02 89 00", "OUT 2 00 89 00 A0", "OUT 2 02 89 00",
                                        "OUT 2 00 89 00 A0", "OUT 2 02 89 00"}));
    EXPECT_EQ(r[8], "OUT 2 02 89 02");
    EXPECT_TRUE(w.OptMeasure.Value(5));
    EXPECT_EQ(chip->reg(0), 0xA0);
    const panels::PanelStateRec& P = PanelState();
    EXPECT_GE(P.SampleCount, 12);
    // 500 of 1000 lux at 12 bits: the count 2048, lux = 1000 x 2048 / 4096.
    for (int k = 0; k < P.SampleCount; ++k) EXPECT_EQ(P.SampleBuf[k], 500) << k;
    EXPECT_EQ(P.LastCount, 2048);
    EXPECT_EQ(w.txtADCRaw->text(), " 2048");
    EXPECT_EQ(w.txtReading->text(), "500");
    EXPECT_EQ(w.lblLoop_Count->text(), forms::Str(P.SampleCount - 10));

    // The run's end gives the buttons and the link back.
    EXPECT_EQ(w.cmdCollectData->text(), "Collect Data Graphical Real Time Data");
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_TRUE(w.cmdSample->isEnabled());
    EXPECT_TRUE(w.cmdStopData->isHidden());
    EXPECT_FALSE(w.Command4->isHidden());
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_FALSE(lnk::Shared().AbortRequested);
}

class Tsr63115Saturating : public Tsr63115Collect {
protected:
    sim::Light light() const override { return {5000, 100, 0.2, 30}; }
};

TEST_F(Tsr63115Saturating, LuxAtFullScaleIsTheRangeTimesTheCountOverFullScalePlusOne) {
    struct Case {
        int resolution;
        int32_t count;
        int32_t lux;
    };
    // 1000 x 4095 / 4096 rounds to 1000; 1000 x 65535 / 65536 too; 1000 x 255 / 256 to 996.
    const Case cases[] = {{1, 4095, 1000}, {0, 65535, 1000}, {2, 255, 996}, {3, 15, 938}};
    // The short intervals of 8 and 4 bits end their pacing at once: time passes in the transfers.
    backend->setTransferTimeUs(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        frmTSR63115& w = opened();
        w.OptMeasure[5]->click();
        w.OptITime_Click(c.resolution);
        collect(w, 3);
        const panels::PanelStateRec& P = PanelState();
        EXPECT_EQ(P.LastCount, c.count);
        EXPECT_EQ(P.SampleBuf[1], c.lux);
        EXPECT_EQ(P.CurrentReading, c.lux);
        forms::ResetRuntime();
        panels::ResetSharedState();
    }
}

TEST_P(LightProxCollect, QueuedWorkIsServedAsReadBackThenControlThenCommand) {
    panels::lp::LightProxWindow& w = opened();
    size_t mark = 0;
    bool queued = false;
    collect(w, 8, [&](int c) {
        if (c >= 3 && !queued) {
            queued = true;
            w.OptGain[1]->click();
            w.cmdRead_All_Click();
            EXPECT_TRUE(PanelState().WritePending);
            mark = requests().size();
        }
    });
    ASSERT_TRUE(queued);
    const std::vector<std::string> after = requestsFrom(mark);
    // Nothing was sent by the clicks themselves; the next pass serves them after its reading.
    ASSERT_GE(after.size(), 4u);
    EXPECT_EQ(
        std::vector<std::string>(after.begin(), after.begin() + 4),
        (std::vector<std::string>{"OUT 2 02 89 02", "OUT 2 02 89 00", "OUT 2 00 89 01 75", fallbackWrite()}));
    EXPECT_EQ(chip->reg(1), 0x75);
    EXPECT_FALSE(PanelState().PendingReadBack || PanelState().PendingControlWrite ||
                 PanelState().PendingCommandWrite);
}

TEST_P(LightProxCollect, ProxIrPassesMeasureThePairWithoutPacing) {
    panels::lp::LightProxWindow& w = opened();
    w.OptMeasure[4]->click();
    clearTrace();
    std::vector<uint32_t> passStarts;
    int last = -1;
    collect(w, 5, [&](int c) {
        if (c != last) {
            last = c;
            passStarts.push_back(clock.nowMs());
        }
    });
    const std::vector<std::string> pass = {"OUT 2 00 89 00 60", "OUT 2 02 89 02", "OUT 2 00 89 00 40",
                                           "OUT 2 02 89 02", "OUT 2 00 89 00 00"};
    const std::vector<std::string> r = requests();
    ASSERT_GE(r.size(), 4 + 5 * pass.size());
    // The start's two writes with their read-backs; then nothing but pairs, one per pass.
    EXPECT_EQ(r[0], "OUT 2 00 89 00 60");
    EXPECT_EQ(r[2], "OUT 2 00 89 01 74");
    // The stop cuts the last pass's pair short in a conversion wait: it reads nothing more and
    // powers the chip down.
    const std::vector<std::string> cut = {"OUT 2 00 89 00 60", "OUT 2 00 89 00 00"};
    ASSERT_EQ((r.size() - 4 - cut.size()) % pass.size(), 0u);
    for (size_t i = 4; i + cut.size() < r.size(); ++i) EXPECT_EQ(r[i], pass[(i - 4) % pass.size()]) << i;
    EXPECT_EQ(std::vector<std::string>(r.end() - long(cut.size()), r.end()), cut);
    // Each pass lasts its two conversion waits (8 ms each at 12 bits), with no interval wait.
    for (size_t i = 2; i < passStarts.size(); ++i) EXPECT_LT(passStarts[i] - passStarts[i - 1], 20u) << i;
    EXPECT_TRUE(w.Chart->txtInterval->isHidden());
    const panels::PanelStateRec& P = PanelState();
    EXPECT_EQ(P.SampleBuf[1], w.txtProx_IR[6]->text().toInt());
    EXPECT_EQ(P.ProxCount, w.txtProx_IR[4]->text().toInt());
    EXPECT_EQ(P.IrCount, w.txtProx_IR[5]->text().toInt());
    EXPECT_EQ(P.CurrentReading, P.ProxCount - P.IrCount);
    EXPECT_EQ(chip->reg(0), 0x00);
}

TEST_P(LightProxCollect, AProxIrNaRepeatsTheLastReading) {
    panels::lp::LightProxWindow& w = opened();
    w.OptMeasure[4]->click();
    int switchedAt = -1;
    int32_t before = 0;
    collect(w, 9, [&](int c) {
        if (c >= 4 && switchedAt < 0) {
            switchedAt = c;
            before = PanelState().CurrentReading;
            // Infrared that saturates the IR count from now on.
            backend->board()->withLock([&] { chip->setScene(sim::Scene::fixed({500, 5000, 0.2, 30})); });
        }
    });
    ASSERT_GT(switchedAt, 0);
    const panels::PanelStateRec& P = PanelState();
    EXPECT_EQ(w.txtProx_IR[6]->text(), "NA");
    EXPECT_EQ(w.txtProx_IR[5]->text(), "4095");
    EXPECT_EQ(w.ShpOVRange[1]->fillColorIndex(), lptest::kLightRed);
    EXPECT_NE(before, 0);
    for (int k = switchedAt + 1; k < P.SampleCount; ++k) EXPECT_EQ(P.SampleBuf[k], before) << k;
    EXPECT_EQ(P.CurrentReading, before);
}

TEST_P(LightProxCollect, StopYieldsBeforeItTellsTheSampleLoopAndAnOptionThenWritesAtOnce) {
    panels::lp::LightProxWindow& w = opened();
    bool stopped = false, clicked = false;
    long yieldsAtStop = 0, yieldsAtClick = 0;
    size_t mark = 0;
    bool abortSeenAtClick = true;
    forms::SetYieldHook([&] {
        if (forms::TransferInFlight()) return;
        if (!stopped && PanelState().SampleCount >= 3 && lnk::Shared().CollectRunning) {
            stopped = true;
            yieldsAtStop = forms::YieldCount();
            w.cmdStopData->click();
            return;
        }
        // Inside the stop's yields: the collection is told, the sample loop not yet.
        if (stopped && !clicked && forms::YieldCount() > yieldsAtStop + 5) {
            clicked = true;
            yieldsAtClick = forms::YieldCount();
            abortSeenAtClick = lnk::Shared().AbortRequested;
            mark = requests().size();
            w.OptGain[2]->click();
        }
    });
    w.cmdCollectData->click();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(clicked);
    EXPECT_FALSE(abortSeenAtClick);
    EXPECT_LT(yieldsAtClick, yieldsAtStop + 100);
    // The option wrote through the held link at once: control, then command.
    const std::vector<std::string> after = requestsFrom(mark);
    // With the collection told to stop, each write is read back as outside a run.
    ASSERT_GE(after.size(), 4u);
    EXPECT_EQ(
        std::vector<std::string>(after.begin(), after.begin() + 4),
        (std::vector<std::string>{"OUT 2 00 89 01 76", "OUT 2 02 89 00", fallbackWrite(), "OUT 2 02 89 00"}));
    EXPECT_FALSE(PanelState().PendingControlWrite);
    EXPECT_EQ(chip->reg(1), 0x76);
    EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
    EXPECT_FALSE(lnk::Shared().AbortRequested);
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

TEST_P(LightProxCollect, AStopWithNothingRunningLapsesSoTheFallbackReachesTheChip) {
    panels::lp::LightProxWindow& w = opened();
    ASSERT_FALSE(w.cmdStopData->isHidden());  // clickable from the load
    w.cmdStopData->click();
    EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
    EXPECT_FALSE(w.cmdStopData->isHidden());
    EXPECT_FALSE(lnk::Shared().AbortRequested);
    w.OptMFreq[1]->click();
    EXPECT_EQ(writes(), (std::vector<std::string>{"OUT 2 00 89 01 54", "OUT 2 00 89 00 00"}));
    collect(w, 3);
    EXPECT_TRUE(contains(requests(), {fallbackWrite()}));
    EXPECT_EQ(chip->reg(0), std::stoi(kind().fallbackByte, nullptr, 16));
    EXPECT_TRUE(w.OptMeasure.Value(kind().fallback));
    EXPECT_EQ(PanelState().LastCount, kind().fallbackCount);
}

TEST_P(LightProxCollect, MeasurementFileOfARunFromTheLoad) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lp.txt"));
    panels::lp::LightProxWindow& w = opened();
    w.txtFilePath->setText(path);
    int passes = 0, last = -1;
    collect(w, 25, [&](int c) {
        if (c != last) {
            last = c;
            ++passes;
        }
    });
    const int count = PanelState().SampleCount;
    ASSERT_GE(count, 25);
    w.cmdStartRec[0]->click();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QString::fromStdString(
        "Seq,Lux,Integration,Reg0:&h" + kind().fallbackByte + " :Reg1 &h74,Interval 10, ")))
        << lines[0].toStdString();
    // The first eleven readings are not written.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(", Qty") + forms::Str(count - 11)))
        << lines[0].toStdString();
    EXPECT_EQ(lines.size(), 1 + (count - 11) + 1);
    EXPECT_EQ(lines[1], " 0, " + QString::number(kind().fallbackReading) + ", 1");
    EXPECT_EQ(lines.back(), "END");
    EXPECT_TRUE(w.Label18->text().startsWith(forms::Str(count - 10) + " Measurement set(s) written: "));
}

LUXBENCH_LP_LAYOUTS(LightProxCollect);
}  // namespace
