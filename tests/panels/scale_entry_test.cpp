// "Manual Re-Scale" in every sensor window, with the scale typed into its boxes through the
// window: a scale that gives the chart no span (a Scale Max with letters or empty, a Scale Max
// the chart cannot take above Scale Min) is refused with a message and changes nothing; a
// negative span stays legal where the window draws its chart upside down.
#include "every_window.h"
#include "plot/modwaveform_als.h"

namespace {

namespace ti = testsupport;
using everywin::EveryWindowFixture;

class ScaleEntry : public EveryWindowFixture {
protected:
    struct Scale {
        int32_t max, min, span;
        std::array<QString, 11> labels;
        bool operator==(const Scale&) const = default;
    };
    static Scale now() {
        const plot::WaveformState& W = plot::Waveform();
        return {W.ScaleMax, W.ScaleMin, W.ScaleSpan, panels::PanelState().ValueLabels};
    }
    // The boxes typed (Scale Min only where the window has it), then "Manual Re-Scale" clicked.
    void rescale(QWidget& w, const char* max, const char* min) {
        typeInto(w, control<QLineEdit>(w, "txtScale"), QString::fromLatin1(max));
        if (GetParam().scaleMin) typeInto(w, control<QLineEdit>(w, "txtScaleMin"), QString::fromLatin1(min));
        ti::Settle();
        clearTrace();
        dialogs.clear();
        auto* button = control<QAbstractButton>(w, "cmdScale");
        showing(w, button);
        // Where the re-scale starts a collection, it is stopped once it runs.
        auto* stop = control<QAbstractButton>(w, "cmdStopData");
        bool stopped = false;
        forms::SetYieldHook([&] {
            if (stopped || forms::TransferInFlight() || !lnk::Shared().CollectRunning) return;
            stopped = true;
            // A stop the hand cannot give has failed the case: the handler ends the run.
            if (!everywin::UserClick(stop)) stop->click();
        });
        ti::ClickShown(button);
        ti::Settle();
        forms::SetYieldHook(nullptr);
    }
};

TEST_P(ScaleEntry, AScaleWithoutASpanIsRefusedAndChangesNothing) {
    QWidget& w = openKind();
    ASSERT_TRUE(dialogs.prompts().empty()) << "the load's own re-scales pass";
    const bool minBox = GetParam().scaleMin;
    struct Case {
        const char *max, *min;
        const char* message;  // nullptr: a prefix check below
        bool minBoxOnly;
    };
    const Case cases[] = {
        {"abc", "0", "Scale Max must be a number. Re-enter Scale Max", false},
        {"", "0", "Scale Max must be a number. Re-enter Scale Max", false},
        {"99999999999", "0", "Scale Max is too large. Re-enter Scale Max", false},
        {"100", "", "Scale Min must be a number. Re-enter Scale Min", true},
        // One below Scale Min: the plus one makes the top equal to the bottom.
        {"-1", "0", "Scale Max and Scale Min give the chart no span. Re-enter Scale Max", true},
        {"299", "300", "Scale Max and Scale Min give the chart no span. Re-enter Scale Max", true},
    };
    for (const Case& c : cases) {
        if (c.minBoxOnly && !minBox) continue;
        SCOPED_TRACE(std::string("max '") + c.max + "' min '" + c.min + "'");
        const Scale before = now();
        rescale(w, c.max, c.min);
        EXPECT_EQ(dialogs.prompts(), std::vector<QString>{QString::fromLatin1(c.message)});
        EXPECT_TRUE(now() == before) << "the scale or its labels changed";
        EXPECT_TRUE(requests().empty()) << "no collection starts";
        EXPECT_EQ(control<QLineEdit>(w, "txtScale")->text(), QString::fromLatin1(c.max))
            << "the box keeps it";
    }
    if (!minBox) {
        // No Scale Min: the chart's bottom is 0 and never above its top.
        const Scale before = now();
        rescale(w, "-50", "");
        ASSERT_EQ(dialogs.prompts().size(), 1u);
        EXPECT_TRUE(dialogs.prompts()[0].startsWith("Scale Max must be at least "))
            << dialogs.prompts()[0].toStdString();
        EXPECT_TRUE(now() == before);
    }
}

TEST_P(ScaleEntry, AScaleWithASpanIsTakenAndANegativeOneWhereTheChartTurns) {
    QWidget& w = openKind();
    panels::PanelStateRec& P = panels::PanelState();
    rescale(w, "4000", "0");
    EXPECT_TRUE(dialogs.prompts().empty());
    const int32_t top = plot::Waveform().ScaleMax;
    EXPECT_TRUE(top == 4000 || top == 4001) << top;
    EXPECT_EQ(P.ValueLabels[0], "0");
    EXPECT_EQ(P.ValueLabels[1], "400");
    if (GetParam().scaleMin) {
        rescale(w, "99", "300");
        EXPECT_TRUE(dialogs.prompts().empty());
        EXPECT_EQ(plot::Waveform().ScaleSpan, -200);
        EXPECT_EQ(P.ValueLabels[0], "300");
        EXPECT_EQ(P.ValueLabels[10], "100");
    }
}

LUXBENCH_EVERY_WINDOW(ScaleEntry);

}  // namespace
