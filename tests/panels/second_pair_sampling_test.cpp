// The sampling loop ("Loop On Measurement") of the TSR63121 and TSR63123 windows on the fake
// clock: the loop count, the Prox-IR store, options during a run, the queue served after a
// stop, and "Write to Disk" while the loop runs (all four windows).
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include "link/hexutil.h"
#include "mf_window_param.h"
#include "panels/common/collect_loop.h"
#include "panels/common/measurement_file.h"
#include "panels/common/sample_loop.h"
#include "platform/forms/doevents.h"

using panels::PanelState;
using panels::mf::MultiFunctionWindow;

namespace {

class SecondPairSampling : public paneltest::MfLoopFixture {
protected:
    sim::Light light() const override { return {500, 500, 0.02, 0}; }
    std::string a() const { return lnk::Hex2(kind().a).toStdString(); }

    // Runs the sample loop; at every yield outside a transfer `step(count)` runs, and the loop
    // is stopped (as by its Stop button) once `step` returns true.
    void sampleUntil(MultiFunctionWindow& w, const std::function<bool(int)>& step) {
        bool stopped = false;
        forms::SetYieldHook([&] {
            if (stopped || forms::TransferInFlight()) return;
            if (step(PanelState().SampleCount)) {
                stopped = true;
                w.cmdEndSampling->click();
            }
        });
        w.cmdSample->click();
        forms::SetYieldHook(nullptr);
    }
};

TEST_P(SecondPairSampling, TheLoopCountRunsFromMinusNineAndStopsAtAThousand) {
    MultiFunctionWindow& w = openKind();
    std::map<int, QString> shown;
    int yieldsAtEnd = 0;
    sampleUntil(w, [&](int c) {
        if (!shown.count(c)) shown[c] = w.lblLoop_Count->text();
        if (c == 1010) ++yieldsAtEnd;
        return yieldsAtEnd > 12;  // several passes at the last slot
    });
    EXPECT_EQ(shown[1], "-9");
    EXPECT_EQ(shown[10], " 0");
    EXPECT_EQ(shown[1010], " 1000");
    EXPECT_EQ(w.lblLoop_Count->text(), " 1000");
    EXPECT_EQ(PanelState().SampleCount, 1010);
    EXPECT_FALSE(shown.count(1011));
    // The run ends with its buttons back and the link given back.
    EXPECT_FALSE(w.cmdSample->isHidden());
    EXPECT_TRUE(w.cmdEndSampling->isHidden());
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_FALSE(w.Command4->isHidden());
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_FALSE(lnk::Shared().KeepConnected);
    EXPECT_FALSE(lnk::Shared().AbortRequested);
    EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
}

TEST_P(SecondPairSampling, AnOptionChangedDuringARunIsWrittenAtOnce) {
    MultiFunctionWindow& w = openKind();
    bool changed = false;
    sampleUntil(w, [&](int c) {
        if (c == 4 && !changed) {
            changed = true;
            // The run holds the link, so the writes go out at once without their own open.
            const int before = opens();
            w.OptGain.setValue(3, true);
            EXPECT_FALSE(PanelState().WritePending);
            EXPECT_EQ(chip->reg(1) & 0x03, 3);
            EXPECT_EQ(opens(), before);
        }
        return c >= 6;
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(chip->reg(1) & 0x03, 3);
}

// Work queued after the Stop (the stop request makes the handlers queue) is served at the end
// of that pass: control, command, read-back, and then the loop ends.
TEST_P(SecondPairSampling, TheQueueIsServedControlCommandReadBack) {
    MultiFunctionWindow& w = openKind();
    size_t mark = 0;
    bool queued = false;
    forms::SetYieldHook([&] {
        if (queued || forms::TransferInFlight() || PanelState().SampleCount < 5) return;
        queued = true;
        w.cmdEndSampling->click();
        mark = trace().size();
        w.cmdRead_All_Click();
        w.OptGain.setValue(2, true);
        EXPECT_TRUE(PanelState().WritePending);
        EXPECT_EQ(trace().size(), mark) << "nothing goes out at once";
    });
    w.cmdSample->click();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(queued);
    const auto all = trace();
    std::vector<std::string> req;
    for (size_t i = mark; i < all.size(); ++i)
        if (all[i].rfind("OUT 2 ", 0) == 0) req.push_back(all[i]);
    const int control = find(req, "OUT 2 00 " + a() + " 01");
    const int command = find(req, "OUT 2 00 " + a() + " 00");
    ASSERT_GE(control, 0);
    EXPECT_GT(command, control);
    ASSERT_FALSE(req.empty());
    EXPECT_EQ(req.back(), "OUT 2 02 89 00");
    EXPECT_EQ(chip->reg(1) & 0x03, 2);
    EXPECT_FALSE(PanelState().PendingControlWrite);
    EXPECT_FALSE(PanelState().PendingCommandWrite);
    EXPECT_FALSE(PanelState().PendingReadBack);
    EXPECT_FALSE(lnk::Link().UsbOpened);
}

LUXBENCH_MF_WINDOWS_WHERE(SecondPairSampling, IsSecondPair);

// The Prox-IR operation (the TSR63121's stored-hidden choice) stores the difference of each
// pair; a pass whose difference is "NA" keeps the slot's 1.
class ProxIrSampling : public paneltest::MfLoopFixture {
protected:
    sim::Light light() const override { return {0, 50, 0.02, 0}; }
};

TEST_P(ProxIrSampling, StoresTheDifferenceAndLeavesAnOverRangePassAtOne) {
    struct Row {
        const char* what;
        sim::Light light;
        bool overRange;
    };
    const std::vector<Row> rows = {
        {"a target in range", {0, 50, 0.02, 0}, false},
        {"a target that saturates the proximity count", {0, 50, 1.0, 0}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        MultiFunctionWindow& w = openKind();
        chip->setScene(sim::Scene::fixed(r.light));
        w.OptMeasure.setValue(4, true);
        ASSERT_TRUE(PanelState().ProxIrMode);
        clearTrace();
        sample(w, 12);
        EXPECT_TRUE(w.txtADHex->isHidden());
        const QString diff = w.txtProx_IR[6]->text();
        EXPECT_EQ(w.txtADHex->text(), diff);
        if (r.overRange) {
            EXPECT_EQ(diff, "NA");
            for (int i = 1; i <= 12; ++i) EXPECT_EQ(PanelState().SampleBuf[i], 1) << i;
            EXPECT_EQ(w.txtADDec->text(), "1");
        } else {
            const int32_t d = diff.toInt();
            EXPECT_EQ(d, w.txtProx_IR[4]->text().toInt() - w.txtProx_IR[5]->text().toInt());
            EXPECT_NE(d, 1);
            EXPECT_EQ(PanelState().SampleBuf[12], d);
            EXPECT_EQ(w.txtADDec->text(), QString::number(d));
        }
        // Each pass is one pair: no register write of the operation in between.
        const auto req = requests();
        EXPECT_EQ(countOf(req, "OUT 2 00 88 00 60"), 12);
        EXPECT_EQ(countOf(req, "OUT 2 00 88 00 40"), 12);
        forms::ResetRuntime();
        panels::ResetSharedState();
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ProxIrSampling, ::testing::Values(paneltest::Tsr63121Kind()),
                         paneltest::MfKindName);

// "Write to Disk" while the sampling loop runs records what the loop has stored and gives the
// buttons back as the running loop has them: Collect stays off, so no collection can start
// inside the loop and reset its store.
class SampleRecording : public paneltest::MfLoopFixture {
protected:
    sim::Light light() const override { return {500, 500, 0.02, 0}; }
};

TEST_P(SampleRecording, WriteToDiskDuringASamplingRunKeepsCollectOff) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Run.txt");
    MultiFunctionWindow& w = openKind();
    w.txtFilePath->setText(path);
    bool written = false;
    int countAfter = 0;
    bool stopped = false;
    forms::SetYieldHook([&] {
        if (stopped || forms::TransferInFlight()) return;
        const int c = PanelState().SampleCount;
        if (c == 25 && !written) {
            written = true;
            w.cmdStartRec->click();
            EXPECT_TRUE(w.Label18->text().startsWith(" 15 Measurement set(s) written: "));
            EXPECT_FALSE(w.cmdCollectData->isEnabled());
            EXPECT_TRUE(w.cmdSample->isHidden());
            EXPECT_FALSE(w.cmdEndSampling->isHidden());
            // A click on Collect now does nothing.
            w.cmdCollectData->click();
            EXPECT_EQ(panels::CollectDepth(), 0);
        }
        if (c >= 30) {
            stopped = true;
            countAfter = c;
            w.cmdEndSampling->click();
        }
    });
    w.cmdSample->click();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(written);
    // The run went on after the write with its own store.
    EXPECT_EQ(countAfter, 30);
    EXPECT_EQ(PanelState().SampleCount, 30);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 17);  // header, 15 samples, END, and the empty rest
    EXPECT_TRUE(lines[0].endsWith("Qty 14\r")) << lines[0].toStdString();
    EXPECT_EQ(lines[15], "END\r");
    // After the run: both loops can start again.
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_TRUE(w.cmdSample->isEnabled());
    EXPECT_FALSE(w.cmdSample->isHidden());
}

TEST_P(SampleRecording, WriteToDiskWhileNothingRunsGivesBothLoopsBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MultiFunctionWindow& w = openKind();
    sample(w, 22);
    w.txtFilePath->setText(dir.filePath("Idle.txt"));
    w.cmdStartRec->click();
    EXPECT_TRUE(QFile::exists(dir.filePath("Idle.txt")));
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_TRUE(w.cmdSample->isEnabled());
}

LUXBENCH_MF_WINDOWS(SampleRecording);

}  // namespace
