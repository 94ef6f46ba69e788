// The TSR63120 window's chart scale buttons, its measurement file and its Exit.
#include <QFile>

#include "panels/common/measurement_file.h"
#include "platform/forms/convert.h"
#include "tsr63120_fixture.h"

namespace t120test {
namespace {

// Runs collections on the simulated board and checks what the scale buttons, the record button and
// Exit leave in PanelState, the chart, the file and the set of loaded forms. Collections run
// inside the click that starts them, so the tests act on a running one from a callback or the
// yield hook. The file tests fix the measurement clock so that header and status text can be
// compared exactly.
class Tsr63120Scale : public Tsr63120Fixture {};

TEST_F(Tsr63120Scale, ManualReScaleAddsOneAndDoesNotRestart) {
    frmTSR63120& w = opened();
    // Infrared: the collection takes no scale of its own from the count box.
    w.OptMeasure.setValue(2, true);
    int runs = 0;
    collect(w, 30, [&](int n) {
        // The guard lets the callback click once, at pass 12; the 30 passes asked for are never
        // reached.
        if (n == 12 && runs == 0) {
            ++runs;
            w.txtScale->setText(QStringLiteral("5000"));
            w.cmdScale->click();
        }
    });
    const auto& P = panels::PanelState();
    // The chart's limit is one above the box, while the labels divide the box's value into ten
    // steps: 5000 gives 500 up to 5000.
    EXPECT_EQ(plot::Waveform().ScaleMax, 5001);
    EXPECT_EQ(P.ValueLabels[1], "500");
    EXPECT_EQ(P.ValueLabels[10], "5000");
    EXPECT_EQ(P.ValueLabels2[10], "4100") << "the count axis stays";
    EXPECT_EQ(P.UnitLabel, "AD Cnt");
    EXPECT_EQ(P.SampleCount, 13) << "the run ended there, its stopped pass counted";
    EXPECT_FALSE(lnk::Shared().CollectRunning);
}

TEST_F(Tsr63120Scale, AutomaticReScaleActsOnlyOnAUsableLastSample) {
    // Each refused case breaks one condition: 15 samples are too few although 2048 is usable, and
    // 0 and 70000 fail with enough samples. 69999 shows that the upper bound is exclusive.
    const struct {
        const char* name;
        int count;
        int32_t last;
        bool acts;
    } cases[] = {
        {"15 samples", 15, 2048, false},
        {"last 0", 20, 0, false},
        {"last 70000", 20, 70000, false},
        {"last 69999", 20, 69999, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case keeps the scale texts and labels of the previous one from
        // deciding the result.
        forms::Unload<frmTSR63120>();
        frmTSR63120& w = opened();
        auto& P = panels::PanelState();
        P.SampleCount = c.count;
        P.SampleBuf[static_cast<size_t>(c.count - 1)] = c.last;
        P.CurrentReading = 1000;
        bool restarted = false;
        // A rescale that acts starts a collection inside click(), which would not return until
        // stopped. The hook stops it and notes that it ran; a refused rescale leaves restarted
        // false.
        forms::SetYieldHook([&] {
            if (lnk::Shared().CollectRunning && P.SampleCount >= 2 && !restarted) {
                restarted = true;
                w.cmdStopData->click();
            }
        });
        w.cmdAutoScale->click();
        forms::SetYieldHook(nullptr);
        EXPECT_EQ(restarted, c.acts);
        // 1150 is 15 percent above the 1000 set as CurrentReading. Its leading blank is the sign
        // place that Str keeps for a positive number; a refusal leaves the load's 1000.
        EXPECT_EQ(w.txtScale->text(), c.acts ? " 1150" : "1000");
        EXPECT_EQ(P.UnitLabel == "Scaled", c.acts);
        if (c.acts) {
            EXPECT_EQ(w.txtScale2->text(), " 1150");
            EXPECT_EQ(P.ValueLabels2[10], "1150");
            EXPECT_EQ(P.UnitLabel2, "Scaled");
        }
    }
}

class Tsr63120File : public Tsr63120Fixture {
protected:
    void SetUp() override {
        Tsr63120Fixture::SetUp();
        panels::SetMeasurementClock([] { return QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9)); });
    }
    void TearDown() override {
        panels::SetMeasurementClock(nullptr);
        Tsr63120Fixture::TearDown();
    }
    // A file that cannot be opened reads as empty, the same as an empty file.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(Tsr63120File, ARunFromTheLoadGivesTheHeaderNMinusElevenLinesAndEnd) {
    frmTSR63120& w = opened();
    collect(w, 25);
    // The pass that found the run stopped is counted too.
    ASSERT_EQ(panels::PanelState().SampleCount, 26);
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Data.txt");
    w.txtFilePath->setText(path);
    w.cmdStartRec[0]->click();

    const QByteArray text = read(path);
    const QList<QByteArray> lines = text.split('\n');
    // 26 samples less 11 give 15 data lines; the header, END and the empty piece after the last
    // line end make 18.
    ASSERT_EQ(lines.size(), 1 + 15 + 1 + 1);
    EXPECT_EQ(lines[0], "Seq,Lux,Integration,Reg0:&h84 :Reg1 &h00,Interval 7, 12-17-2026,14:05:09, Qty 15\r");
    for (int k = 0; k < 15; ++k) EXPECT_EQ(lines[1 + k], forms::Str(k).toLatin1() + ", 2048, 1\r") << k;
    EXPECT_EQ(lines[16], "END\r");
    EXPECT_EQ(w.Label18->text(), " 16 Measurement set(s) written: 12-17-2026 14:05:09");
}

TEST_F(Tsr63120File, AFailedWriteKeepsTheFileAndGivesBothLoopsBack) {
    frmTSR63120& w = opened();
    collect(w, 25);
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath("no/such/folder/Data.txt");
    w.txtFilePath->setText(missing);
    w.cmdStartRec[0]->click();
    ASSERT_EQ(dialogs.prompts().size(), 1u);
    EXPECT_TRUE(dialogs.prompts()[0].contains("Data.txt")) << "the file's name with the system's text";
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_TRUE(w.cmdCollectData->isEnabled());
    EXPECT_TRUE(w.cmdSample->isEnabled());
}

// Stands in for a family window that another part of the program loaded.
template <int N>
class StandIn : public forms::Form {
public:
    StandIn() { setObjectName(N == 0 ? QStringLiteral("frmTSR63113") : QStringLiteral("frmTSR63103")); }
};

TEST_F(Tsr63120File, ExitEndsTheProgramAndUnloadsTheFamilyWindowsWithoutCreatingThem) {
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "family windows loaded" : "not loaded");
        // Clears the end request and the loaded forms of the previous round, which would otherwise
        // satisfy or spoil the checks below.
        forms::ResetRuntime();
        panels::ResetSharedState();
        if (loaded) {
            forms::Default<StandIn<0>>().Hide();
            forms::Default<StandIn<1>>().Hide();
        }
        frmTSR63120& w = open();
        w.Command4->click();
        EXPECT_TRUE(forms::EndRequested());
        // Exit unloads the form, so w must not be used after the click.
        EXPECT_FALSE(forms::IsLoaded<frmTSR63120>());
        EXPECT_FALSE(forms::IsLoaded<StandIn<0>>());
        EXPECT_FALSE(forms::IsLoaded<StandIn<1>>());
        // The lookup by name also finds a form of another class, which the checks by StandIn type
        // would miss if Exit created one.
        EXPECT_EQ(forms::FindLoadedForm(QStringLiteral("frmTSR63113")), nullptr);
        EXPECT_EQ(forms::FindLoadedForm(QStringLiteral("frmTSR63103")), nullptr);
        EXPECT_FALSE(lnk::Link().UsbOpened);
    }
}

}  // namespace
}  // namespace t120test
