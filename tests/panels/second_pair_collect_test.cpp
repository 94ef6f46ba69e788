// The collection of the TSR63121 and TSR63123 windows on a fixed scene and the fake clock: the
// start from power down, signed and lux readings, the queue, stops, a failed transfer, the
// measurement file, and the mends of the shared loop machinery proved once on these windows.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <cmath>
#include <functional>

#include "link/hexutil.h"
#include "mf_window_param.h"
#include "panels/common/collect_loop.h"
#include "panels/common/measurement_file.h"
#include "panels/common/sample_loop.h"
#include "platform/forms/convert.h"
#include "platform/forms/doevents.h"
#include "plot/modwaveform_als.h"
#include "sim/registerfilechip.h"

using panels::PanelState;
using panels::mf::MultiFunctionWindow;

namespace {

// Fixture for both windows of the pair. Tests branch on is21() wherever the two chips differ in
// operation, command byte or expected reading, so a changed expectation usually has to be checked
// on both branches.
class SecondPairLoop : public paneltest::MfLoopFixture {
protected:
    // 500 lux and 500 of infrared; a target that sends back 100 lux-equivalent at 50 mA
    // 327.7 kHz.
    sim::Light light() const override { return {500, 500, 0.02, 0}; }
    // The window's address byte as two hex digits, spelled the way trace lines spell it, so it can
    // be pasted into an expected request.
    std::string a() const { return lnk::Hex2(kind().a).toStdString(); }
    // For tests that open several windows in one body. The hook goes first because its lambda
    // refers to locals of the row just finished; the runtime and shared state follow, so the next
    // openKind() starts without leftover counts, queue flags or link state.
    void reset() {
        forms::SetYieldHook(nullptr);
        forms::ResetRuntime();
        panels::ResetSharedState();
    }
};

// The values written to register reg before the first data read of a run.
std::vector<std::string> writesOf(const std::vector<std::string>& req, const std::string& reg,
                                  std::string* addr = nullptr) {
    std::vector<std::string> out;
    // A one-byte register write is traced as "OUT 2 00 AA RR VV": 17 characters, with the address
    // at 9, the register at 12 and the value at 15. The third field is the number of bytes to read
    // back, so 00 marks a write, and requests such as "OUT 2 02 89 02" are passed over.
    for (const std::string& l : req)
        if (l.size() == 17 && l.rfind("OUT 2 00 ", 0) == 0 && l.substr(12, 2) == reg) {
            out.push_back(l.substr(15, 2));
            // Each write adds two digits and a blank, which is why callers step through the string
            // by three.
            if (addr) *addr += l.substr(9, 2) + " ";
        }
    return out;
}

TEST_P(SecondPairLoop, APowerDownStartSelectsTheChipsOperationBeforeTheFirstRead) {
    MultiFunctionWindow& w = openKind();
    clearTrace();
    run(w, 12);
    const auto req = requests();
    // The first two-byte request for register 2 divides the start from the run. The assertion must
    // stay ahead of the copy below: with a negative result, begin() + first would point before the
    // vector.
    const int first = find(req, "OUT 2 02 89 02");
    ASSERT_GT(first, 0);
    const std::vector<std::string> before(req.begin(), req.begin() + first);

    // The start writes both registers from their boxes, then the operation's handler runs twice
    // (the selection and the call after it), each writing register 1 for every scheme it applies,
    // register 8, and register 0; the replay of the resolution and range writes nothing.
    std::string r0addr, r1addr;
    // Order and repeats both count here. Register 0 gets one write from the box and one from each
    // handler run. On the TSR63121 register 1 alternates between 64 and E4, which differ only in
    // bit 7, and must end on E4.
    if (is21()) {
        EXPECT_EQ(writesOf(before, "00", &r0addr), (std::vector<std::string>{"00", "E1", "E1"}));
        EXPECT_EQ(writesOf(before, "01", &r1addr),
                  (std::vector<std::string>{"64", "64", "E4", "E4", "64", "64", "E4", "E4"}));
    } else {
        EXPECT_EQ(writesOf(before, "00", &r0addr), (std::vector<std::string>{"00", "A0", "A0"}));
        EXPECT_EQ(writesOf(before, "01", &r1addr), std::vector<std::string>(7, "64"));
    }
    for (size_t i = 0; i < r0addr.size(); i += 3) EXPECT_EQ(r0addr.substr(i, 2), a());
    for (size_t i = 0; i < r1addr.size(); i += 3) EXPECT_EQ(r1addr.substr(i, 2), a());
    EXPECT_EQ(countOf(before, "OUT 2 00 89 08 00"), 2);  // revision B
    EXPECT_TRUE(w.OptMeasure.Value(kind().fallback));
    EXPECT_EQ(w.Frame2->txtRegHex[0]->text(), is21() ? "E1" : "A0");
    // The run's own reads ask for two bytes from register 2.
    EXPECT_EQ(countOf(std::vector<std::string>(req.begin() + first, req.end()), "OUT 2 02 89 02"), 13);
}

TEST_P(SecondPairLoop, ASamplingStartInPowerDownSelectsTheSameOperation) {
    MultiFunctionWindow& w = openKind();
    clearTrace();
    sample(w, 3);
    EXPECT_TRUE(w.OptMeasure.Value(kind().fallback));
    // Bit 2 is masked out, so the check holds whichever way that bit stands when the loop ends;
    // the remaining bits must match the operation exactly.
    EXPECT_EQ(chip->reg(0) & ~0x04, is21() ? 0xE1 : 0xA0);
    const auto req = requests();
    EXPECT_GE(find(req, "OUT 2 00 " + a() + " 00 " + (is21() ? "E1" : "A0")), 0);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_FALSE(w.cmdSample->isHidden());
}

TEST_P(SecondPairLoop, LightIsShownInLuxAndCountedInCountsProximityChartsSigned) {
    MultiFunctionWindow& w = openKind();
    if (is21()) {
        // Infrared that rises during each conversion reads below zero in scheme 1.
        chip->setScene(sim::Scene::scripted([](uint64_t t) {
            return sim::Light{0, 0.004 * double(t), 0, 0};
        }));
    }
    int32_t reading = 0, row = 0;
    bool captured = false;
    // Reading and chart row are taken together at the first yield with count 15, because the run
    // goes on to 20 and would overwrite both. The flag is needed since several yields can see the
    // same count. The sample stays in slot 14 of the buffer, so that one can be checked after the
    // run.
    run(w, 20, [&](int c) {
        if (c == 15 && !captured) {
            captured = true;
            reading = PanelState().CurrentReading;
            row = plot::Waveform().PlotTrace[plot::kNewestColumn];
        }
    });
    ASSERT_TRUE(captured);
    const plot::WaveformState& W = plot::Waveform();
    if (is21()) {
        // Prox. Cont in scheme 1, from -100 to 2048 (span 2149): zero lies above the bottom.
        EXPECT_LT(reading, 0);
        EXPECT_GT(reading, -100);
        EXPECT_EQ(W.ScaleMin, -100);
        // Both ends of the scale are included: 2048 + 100 + 1 = 2149.
        EXPECT_EQ(W.ScaleSpan, 2149);
        // Row 304 is the bottom and smaller rows lie higher. A reading of -50 gives 304 - 50 x 304
        // / 2149 = 296.93, so row 297; zero would be at row 290.
        EXPECT_EQ(row, int32_t(std::nearbyint(304 - (reading + 100) * (304.0 / 2149))));
        EXPECT_LT(row, 304);
        EXPECT_EQ(PanelState().SampleBuf[14], reading);
    } else {
        // ALS Cont. at 12 bits, range 1000: 2048 counts are 500 lux (1000 x 2048 / 4097).
        EXPECT_EQ(reading, 500);
        // The lux box holds the bare number, while the count boxes carry a leading blank before a
        // positive number. 0800 is the same 2048 in hex.
        EXPECT_EQ(w.txtReading->text(), "500");
        EXPECT_EQ(w.txtADCRaw->text(), " 2048");
        EXPECT_EQ(w.txtADMax[0]->text(), " 2048");
        EXPECT_EQ(w.txtADMax[2]->text(), " 2048");
        EXPECT_EQ(w.txtADMax[1]->text(), "0800");
        EXPECT_EQ(PanelState().SampleBuf[14], 500);
        // The chart plots lux on the 0 .. 1000 scale.
        EXPECT_EQ(W.ScaleMax, 1001);
        // 304 - 500 x 304 / 1001 = 152.15, so 500 lux is drawn at row 152, about half way up.
        EXPECT_EQ(row, int32_t(std::nearbyint(304 - 500 * (304.0 / 1001))));
    }
}

TEST_P(SecondPairLoop, QueuedWorkIsServedReadBackControlCommandOverTheHeldLink) {
    MultiFunctionWindow& w = openKind();
    bool changed = false;
    size_t mark = 0;
    run(w, 14, [&](int c) {
        if (c == 12 && !changed) {
            changed = true;
            // Only trace lines from here on belong to the queued work; the checks below start at
            // this index.
            mark = trace().size();
            w.OptGain.setValue(2, true);  // queued: registers 1 and 0
            w.cmdRead_All_Click();        // queued: the read-back
            EXPECT_TRUE(PanelState().WritePending);
            EXPECT_EQ(trace().size(), mark) << "nothing goes out at once";
        }
    });
    ASSERT_TRUE(changed);
    const auto all = trace();
    std::vector<std::string> req;
    for (size_t i = mark; i < all.size(); ++i)
        if (all[i].rfind("OUT 2 ", 0) == 0) req.push_back(all[i]);
    // Guards the fixed indexes below. The expected order is the next data read, the read-back from
    // register 0, register 1, register 0, then data again, although the option was queued before
    // the read-back.
    ASSERT_GE(req.size(), 5u);
    EXPECT_EQ(req[0], "OUT 2 02 89 02");
    EXPECT_EQ(req[1], "OUT 2 02 89 00");
    // The first 14 characters end with the register number, so the written value is left open; the
    // chip's register 1 is checked for the gain instead.
    EXPECT_EQ(req[2].substr(0, 14), "OUT 2 00 " + a() + " 01");
    EXPECT_EQ(req[3].substr(0, 14), "OUT 2 00 " + a() + " 00");
    EXPECT_EQ(req[4], "OUT 2 02 89 02");
    EXPECT_EQ(chip->reg(1) & 0x03, 2);
    // The whole trace is searched here, because req keeps only the "OUT 2" lines and could not
    // show an attach.
    for (size_t i = mark; i < all.size(); ++i) EXPECT_NE(all[i], "ATTACH") << "the queue uses the held link";
}

TEST_P(SecondPairLoop, AStopWhileNothingRunsLapsesAndAFailedTransferEndsARun) {
    MultiFunctionWindow& w = openKind();
    w.cmdStopData_Click();
    EXPECT_EQ(w.Label18->text(), "Data Collection Halted");
    EXPECT_FALSE(lnk::Shared().AbortRequested);
    // So the next option change is written at once, and a start in power down is not queued
    // and dropped.
    clearTrace();
    w.OptGain.setValue(3, true);
    EXPECT_FALSE(PanelState().WritePending);
    EXPECT_EQ(chip->reg(1) & 0x03, 3);

    bool injected = false;
    run(w, 40, [&](int c) {
        if (c == 15 && !injected) {
            injected = true;
            backend->injectTimeOuts(1);
        }
    });
    // The limit of 40 is never reached: the single time-out at count 15 ends the run, and the
    // failed pass adds no sample.
    EXPECT_EQ(PanelState().SampleCount, 15);
    EXPECT_FALSE(lnk::Shared().CollectRunning);
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_TRUE(w.cmdSample->isEnabled());
    EXPECT_FALSE(w.Command4->isHidden());
    EXPECT_TRUE(w.cmdStopData->isHidden());
    // No power-down at the end: the chip keeps its operation.
    EXPECT_TRUE(w.OptMeasure.Value(kind().fallback));
}

TEST_P(SecondPairLoop, WriteToDiskRecordsTheRunWithTheWindowsBoxes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A fixed clock makes the date and time in the header and in the label predictable. It is
    // cleared again before the file assertions, so a failure there cannot leave it set for later
    // tests.
    panels::SetMeasurementClock([] { return QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9)); });
    MultiFunctionWindow& w = openKind();
    w.Label13_DblClick();
    run(w, 20);
    const QString path = dir.filePath("Data.txt");
    w.txtFilePath->setText(path);
    w.cmdStartRec->click();
    panels::SetMeasurementClock(nullptr);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Twelve pieces: the header, nine sample lines matching "Qty 9", END, and the empty rest after
    // the last newline. Lines end in CR LF, so each piece but the last keeps its "\r".
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(QString::fromLatin1(lines[0]), QStringLiteral("Seq,Lux,Integration,Reg0:&h") +
                                                 (is21() ? "E1 :Reg1 &hE4" : "A0 :Reg1 &h64") +
                                                 ",Interval 10, 12-17-2026,14:05:09, Qty 9\r");
    // Proximity counts (the target's 100 of 1000 at 12 bits), or lux.
    EXPECT_EQ(lines[1], is21() ? " 0, 409, 1\r" : " 0, 500, 1\r");
    EXPECT_EQ(lines[10], "END\r");
    EXPECT_EQ(w.Label18->text(), " 10 Measurement set(s) written: 12-17-2026 14:05:09");
}

// What the shared loop machinery mends, proved once on these windows; each row on a freshly
// opened window.
TEST_P(SecondPairLoop, TheSharedMendsHoldHere) {
    // A failed ASSERT inside a check returns from that lambda only, so reset() still runs and the
    // remaining rows are still tried.
    struct Row {
        const char* what;
        std::function<void(MultiFunctionWindow&)> check;
    };
    const std::vector<Row> rows = {
        {"the data read asks for two bytes though a one-register read left ReadCount 1",
         [&](MultiFunctionWindow& w) {
             w.OptMeasure.setValue(6, true);
             w.cmdReadILimits->click();
             ASSERT_EQ(lnk::Shared().ReadCount, 1);
             clearTrace();
             sample(w, 3);
             const auto req = requests();
             EXPECT_EQ(countOf(req, "OUT 2 01 89 02"), 0);
             EXPECT_GE(countOf(req, "OUT 2 02 89 02"), 3);
         }},
        {"Rd and Wr during a collection wait for the loop's exchange to end",
         [&](MultiFunctionWindow& w) {
             w.Label13_DblClick();
             w.OptMeasure.setValue(6, true);
             bool fired = false;
             // Posted events wait until the application next processes events, as a user's click
             // would, whereas click() would run the handler right here inside the hook. Qt takes
             // ownership of posted events, so they must be heap-allocated and not deleted here.
             auto post = [](QWidget* b) {
                 const QPoint at = b->rect().center();
                 QCoreApplication::postEvent(
                     b, new QMouseEvent(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::LeftButton,
                                        Qt::LeftButton, Qt::NoModifier));
                 QCoreApplication::postEvent(
                     b, new QMouseEvent(QEvent::MouseButtonRelease, at, b->mapToGlobal(at), Qt::LeftButton,
                                        Qt::NoButton, Qt::NoModifier));
             };
             bool stopped = false;
             clearTrace();
             forms::SetYieldHook([&] {
                 if (stopped) return;
                 const int c = PanelState().SampleCount;
                 // The clicks are posted in the middle of a transfer, the moment at which a
                 // handler could break into an exchange. The stop waits for count 16 and for a
                 // yield outside a transfer, leaving several passes in which the clicks can be
                 // served.
                 if (forms::TransferInFlight() && c == 12 && !fired) {
                     fired = true;
                     post(w.Frame2->cmdRDReg[4]);
                     post(w.Frame2->cmdWrtReg[5]);
                 }
                 if (!forms::TransferInFlight() && c >= 16) {
                     stopped = true;
                     w.cmdStopData_Click();
                 }
             });
             w.cmdCollectData->click();
             forms::SetYieldHook(nullptr);
             ASSERT_TRUE(fired);
             const auto io = i2c();
             // A nonzero length field marks a read request, and its answer must be the very next
             // line. Anything in between would mean that another exchange had cut in.
             for (size_t i = 0; i + 1 < io.size(); ++i) {
                 if (io[i].rfind("OUT 2 0", 0) == 0 && io[i].substr(6, 2) != "00") {
                     EXPECT_EQ(io[i + 1].rfind("IN 130", 0), 0u) << i << ": " << io[i];
                 }
             }
             // Without these two checks the test would also pass if the clicks were simply lost.
             EXPECT_GE(find(io, "OUT 2 01 89 04"), 0);
             EXPECT_GE(find(io, "OUT 2 00 89 05"), 0);
         }},
        {"an interval text beyond 32 bits keeps the last interval",
         [&](MultiFunctionWindow& w) {
             w.OptMeasure.setValue(6, true);
             const auto recs = run(w, 24, [&](int c) {
                 if (c == 12) w.Chart->txtInterval->setText("99999999999");
             });
             ASSERT_GE(recs.size(), 24u);
             // The wait ends 3 ms before each 10 ms deadline, before and after the change.
             for (size_t i = 2; i < recs.size(); ++i) EXPECT_EQ(recs[i].ms - recs[i - 1].ms, 7u) << i;
         }},
        {"a negative delay sleeps nothing",
         [&](MultiFunctionWindow& w) {
             w.OptMeasure.setValue(2, true);  // IR Once: the delay is slept on every pass
             w.txtSampling_Delay->setText("-5");
             const int sleeps = clock.sleeps();
             run(w, 12);
             EXPECT_EQ(clock.sleeps(), sleeps);
         }},
        {"Exit during a collection ends it without another transfer, then the program",
         [&](MultiFunctionWindow& w) {
             size_t atExit = 0;
             bool exited = false;
             // The limit of 1000 is only a backstop; Exit is pressed at count 5. The request count
             // is noted just before the click, so any later transfer makes the comparison below
             // fail.
             run(w, 1000, [&](int count) {
                 if (exited || count < 5) return;
                 exited = true;
                 atExit = requests().size();
                 w.Command4_Click();
             });
             ASSERT_TRUE(exited);
             EXPECT_EQ(requests().size(), atExit);
             EXPECT_FALSE(lnk::Link().UsbOpened);
             EXPECT_EQ(panels::CollectDepth(), 0);
             EXPECT_TRUE(forms::EndRequested());
             EXPECT_FALSE(w.isVisible());
         }},
        {"fifty restarts keep one run, and one Stop ends it with the link closed",
         [&](MultiFunctionWindow& w) {
             w.OptMeasure.setValue(6, true);
             int restarts = 0, deepest = 0;
             bool stopped = false;
             forms::SetYieldHook([&] {
                 // The depth is sampled before the early returns, so it is seen at every yield,
                 // including those during a transfer. A restart that nested a second collection in
                 // the first would show as 2.
                 deepest = std::max(deepest, panels::CollectDepth());
                 if (stopped || forms::TransferInFlight() || !lnk::Shared().CollectRunning) return;
                 if (PanelState().SampleCount < 2) return;
                 if (restarts < 50) {
                     ++restarts;
                     int enter = 13;
                     w.Chart->txtInterval_KeyPress(enter);
                     return;
                 }
                 stopped = true;
                 w.cmdStopData_Click();
             });
             w.cmdCollectData->click();
             forms::SetYieldHook(nullptr);
             EXPECT_EQ(restarts, 50);
             EXPECT_EQ(deepest, 1);
             EXPECT_EQ(panels::CollectDepth(), 0);
             EXPECT_FALSE(lnk::Shared().KeepConnected);
             EXPECT_FALSE(lnk::Link().UsbOpened);
             EXPECT_TRUE(w.cmdCollectData->isEnabled());
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.check(openKind());
        reset();
    }
}

// Counts to lux in the collection of the light window, for each range and resolution: the
// range times the count over the full-scale count plus one, halves to even.
class SecondPairLux : public SecondPairLoop {};

TEST_P(SecondPairLux, EachRangeAndResolutionConvertsCountsToLux) {
    struct Row {
        int range, resolution;
        uint8_t high, low;
        int32_t lux;
    };
    // The count is high x 256 + low, taken as unsigned: FF FF is 65535, not -1. The expected
    // values fit ranges of 1000, 4000, 16000 and 64000 and full-scale counts of 65536, 4096, 256
    // and 16. For example, 3/1 with 0F FF gives 64000 x 4095 / 4097 = 63968.8, so 63969, and 2/3
    // with 00 0F gives 16000 x 15 / 17 = 14117.6, so 14118.
    const std::vector<Row> rows = {
        {0, 0, 0x80, 0x00, 500},   {0, 0, 0xFF, 0xFF, 1000}, {0, 0, 0x00, 0x01, 0},
        {3, 1, 0x0F, 0xFF, 63969}, {1, 2, 0x00, 0x80, 1992}, {2, 3, 0x00, 0x0F, 14118},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.range) + "/" + std::to_string(r.resolution) + ": " +
                     std::to_string(r.lux));
        MultiFunctionWindow& w = openKind();
        w.OptMeasure.setValue(5, true);  // ALS Cont.
        w.OptGain.setValue(r.range, true);
        w.OptITime.setValue(r.resolution, true);
        // A plain register chip with fixed data bytes takes the place of the light model, so each
        // pass reads the row's exact count. It is mounted after the options are set, so those
        // settings are made against the fixture's own chip. Address 0x44 shows in the trace as 89
        // for reads: shifted left by one, with the read bit set.
        auto regs = std::make_shared<sim::RegisterFileChip>();
        regs->setReg(2, r.low);
        regs->setReg(3, r.high);
        backend->board()->mount(0x44, regs);
        run(w, 12);
        // At count 12 the newest sample is in slot 11, as slot 14 was at count 15 above.
        EXPECT_EQ(PanelState().SampleBuf[11], r.lux);
        EXPECT_EQ(w.txtReading->text(), QString::number(r.lux));
        EXPECT_EQ(w.txtADCRaw->text(), forms::Str(r.high * 256 + r.low));
        reset();
    }
}

LUXBENCH_MF_WINDOWS_WHERE(SecondPairLoop, IsSecondPair);
// The rows select ALS Cont. and expect lux, so this suite runs on a narrower choice of windows
// than the loop tests.
LUXBENCH_MF_WINDOWS_WHERE(SecondPairLux, IsSecondPairWithLight);

}  // namespace
