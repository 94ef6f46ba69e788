// The TSR63122 window, the design's second layout: its operation frame (elements, order,
// heights, tool tips, tab order, what each view offers), the codes its operations write, and
// the "IR Cont" fallback of a run started from power down on each path that starts one.
#include <QAbstractButton>
#include <QBoxLayout>
#include <algorithm>

#include "lightprox_fixture.h"
#include "plot/modwaveform_als.h"

using panels::PanelState;

namespace {

class Tsr63122Window : public lptest::LightProxBase {
protected:
    const lptest::LightProxKind& kind() const override {
        static const lptest::LightProxKind k = lptest::Tsr63122Kind();
        return k;
    }
    frmTSR63122& opened() {
        auto& w = static_cast<frmTSR63122&>(openKind());
        QCoreApplication::processEvents();
        clearTrace();
        return w;
    }

    // The operation elements in the frame's order, those shown only when `shownOnly`.
    static std::vector<int> operations(frmTSR63122& w, bool shownOnly) {
        std::vector<int> out;
        QLayout* l = w.frmMeasure->layout();
        for (int k = 0; k < l->count(); ++k)
            for (int i = 0; i < 10; ++i)
                if (w.OptMeasure.Exists(i) && l->itemAt(k)->widget() == w.OptMeasure[i] &&
                    (!shownOnly || !w.OptMeasure[i]->isHidden()))
                    out.push_back(i);
        return out;
    }
};

TEST_F(Tsr63122Window, TheOperationFrameHoldsItsEightElementsInItsOrder) {
    frmTSR63122& w = opened();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(w.OptMeasure.Exists(i), i != 1 && i != 5) << i;
    EXPECT_EQ(operations(w, false), (std::vector<int>{0, 6, 4, 3, 2, 8, 7, 9}));
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
        EXPECT_FALSE(b->text().startsWith(QStringLiteral("ALS"))) << b->objectName().toStdString();

    // Top to bottom as a person sees them in the full view; "(Prox-IR) Calculated" twice as tall.
    w.Label13_DblClick();
    QCoreApplication::processEvents();
    std::vector<int> shown = operations(w, true);
    std::vector<int> byPosition = shown;
    std::sort(byPosition.begin(), byPosition.end(),
              [&](int a, int b) { return w.OptMeasure[a]->y() < w.OptMeasure[b]->y(); });
    EXPECT_EQ(byPosition, (std::vector<int>{0, 6, 4, 3, 2, 7}));
    const double ratio = double(w.OptMeasure[4]->height()) / w.OptMeasure[6]->height();
    EXPECT_GT(ratio, 1.6);
    EXPECT_LT(ratio, 2.4);
    for (int i : {0, 6, 3, 2, 7}) EXPECT_EQ(w.OptMeasure[i]->height(), w.OptMeasure[6]->height()) << i;

    EXPECT_EQ(w.OptMeasure[4]->toolTip(),
              "Dual Reading Mode, Prox and IR are measured separately and the result is calculated by the "
              "controller.");
    EXPECT_EQ(w.OptMeasure[3]->toolTip(), "Read Proximity Only");

    // Tab keeps the TSR63115's sequence, not this frame's order.
    std::vector<int> tab;
    QWidget* k = w.OptMeasure[0];
    for (int n = 0; n < 500 && tab.size() < 8; ++n, k = k->nextInFocusChain())
        for (int i = 0; i < 10; ++i)
            if (w.OptMeasure.Exists(i) && k == w.OptMeasure[i]) tab.push_back(i);
    EXPECT_EQ(tab, (std::vector<int>{0, 2, 4, 3, 6, 8, 7, 9}));

    // The light operations' handler has nothing to act on here.
    w.OptMeasure_Click(1);
    w.OptMeasure_Click(5);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(PanelState().RegShadow[0], 0x00);
    EXPECT_EQ(w.Frame3->title(), "Loop On Measurement");
}

TEST_F(Tsr63122Window, EachViewOffersItsOperations) {
    frmTSR63122& w = opened();
    EXPECT_EQ(operations(w, true), (std::vector<int>{0, 6, 4, 2}));
    w.Label13_DblClick();
    EXPECT_EQ(operations(w, true), (std::vector<int>{0, 6, 4, 3, 2, 7}));
    w.Label13_DblClick();
    EXPECT_EQ(operations(w, true), (std::vector<int>{0, 6, 4, 2}));
}

TEST_F(Tsr63122Window, EachOperationWritesItsCodeWithItsReadBack) {
    struct Case {
        int index;
        const char* byte;
    };
    const Case cases[] = {{6, "C0"}, {7, "E0"}, {2, "40"}, {3, "60"}, {4, "60"}, {0, "00"}};
    frmTSR63122& w = opened();
    w.Label13_DblClick();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        clearTrace();
        w.OptMeasure[c.index]->click();
        EXPECT_EQ(requests(),
                  (std::vector<std::string>{std::string("OUT 2 00 89 00 ") + c.byte, "OUT 2 02 89 00"}));
        EXPECT_EQ(chip->reg(0), std::stoi(c.byte, nullptr, 16));
        EXPECT_EQ(w.Frame2->txtRegRd[0]->text(), c.byte);
    }
}

TEST_F(Tsr63122Window, ARunFromPowerDownFallsBackOnIrContOnEveryPath) {
    using Window = frmTSR63122;
    struct Case {
        const char* path;
        std::function<void(Window&)> before;  // from the load; the trace is cleared after it
        std::function<void(Window&)> start;
    };
    const std::vector<Case> cases = {
        {"Collect", {}, [](Window& w) { w.cmdCollectData->click(); }},
        {"Enter in the interval box",
         {},
         [](Window& w) { typeAndEnter(w.Chart->txtInterval, QStringLiteral("10")); }},
        // A run leaves readings to scale from; "Power Down" is chosen again before the re-scale.
        {"Automatic Re-Scale",
         [this](Window& w) {
             collect(w, 12);
             w.OptMeasure[0]->click();
             ASSERT_EQ(chip->reg(0), 0x00);
         },
         [](Window& w) { w.Chart->cmdAutoScale->click(); }},
        // The idle stop lapses, so the fallback's writes are not queued and dropped.
        {"Collect after an idle Stop", [](Window& w) { w.cmdStopData->click(); },
         [](Window& w) { w.cmdCollectData->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Window& w = opened();
        if (c.before) c.before(w);
        clearTrace();
        bool ran = false;
        forms::SetYieldHook([&] {
            if (forms::TransferInFlight() || ran) return;
            if (lnk::Shared().CollectRunning && PanelState().SampleCount >= 3) {
                ran = true;
                w.cmdStopData->click();
            }
        });
        c.start(w);
        forms::SetYieldHook(nullptr);
        ASSERT_TRUE(ran);

        const std::vector<std::string> r = requests();
        ASSERT_GE(r.size(), 9u);
        // The boxes' two registers, then "IR Cont" selected and run once more, each read back,
        // all before the first data read.
        EXPECT_EQ(std::vector<std::string>(r.begin(), r.begin() + 9),
                  (std::vector<std::string>{"OUT 2 00 89 00 00", "OUT 2 02 89 00", "OUT 2 00 89 01 74",
                                            "OUT 2 02 89 00", "OUT 2 00 89 00 C0", "OUT 2 02 89 00",
                                            "OUT 2 00 89 00 C0", "OUT 2 02 89 00", "OUT 2 02 89 02"}));
        EXPECT_TRUE(w.OptMeasure.Value(6));
        EXPECT_EQ(w.Frame3->title(), "IR Continuous");
        EXPECT_EQ(w.Label9_0->text(), "Delay Between Samples");
        EXPECT_EQ(chip->reg(0), 0xC0);
        const panels::PanelStateRec& P = PanelState();
        EXPECT_FALSE(P.OnceMode);
        EXPECT_EQ(P.LastCount, 500);  // the IR count of the scene, measured at the interval

        // The run ended as any run does, and the window takes the next choice at once.
        EXPECT_FALSE(lnk::Shared().CollectRunning);
        EXPECT_FALSE(lnk::Shared().AbortRequested);
        EXPECT_FALSE(lnk::Link().UsbOpened);
        EXPECT_TRUE(w.cmdCollectData->isEnabled());
        EXPECT_FALSE(w.Command4->isHidden());
        clearTrace();
        w.OptMeasure[0]->click();
        EXPECT_EQ(writes(), std::vector<std::string>{"OUT 2 00 89 00 00"});
        EXPECT_EQ(chip->reg(0), 0x00);
        forms::ResetRuntime();
        panels::ResetSharedState();
    }
}

}  // namespace

namespace {

// "Start" from power down takes the same fallback: "IR Cont" written twice with its read-backs
// before the first data read, then the run measures the scene's IR at its delay.
TEST_F(Tsr63122Window, StartFromPowerDownFallsBackOnIrCont) {
    frmTSR63122& w = opened();
    w.Label13_DblClick();  // Start is in the full view
    ASSERT_FALSE(w.cmdSample->isHidden());
    clearTrace();
    bool stopped = false;
    forms::SetYieldHook([&] {
        if (forms::TransferInFlight() || stopped || PanelState().SampleCount < 3) return;
        stopped = true;
        w.cmdEndSampling->click();
    });
    w.cmdSample->click();
    forms::SetYieldHook(nullptr);
    ASSERT_TRUE(stopped);
    const std::vector<std::string> r = requests();
    ASSERT_GE(r.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(r.begin(), r.begin() + 5),
              (std::vector<std::string>{"OUT 2 00 89 00 C0", "OUT 2 02 89 00", "OUT 2 00 89 00 C0",
                                        "OUT 2 02 89 00", "OUT 2 02 89 02"}));
    EXPECT_TRUE(w.OptMeasure.Value(6));
    EXPECT_EQ(chip->reg(0), 0xC0);
    EXPECT_EQ(PanelState().SampleBuf[1], 500);  // the scene's IR count
    EXPECT_FALSE(lnk::Link().UsbOpened);
    EXPECT_FALSE(w.cmdSample->isHidden());
}

}  // namespace
