// The boxes and labels a collection changes paint their own background: every window shows the
// same pixels with them as without, in both views, before and after a run, and a pass that
// changes their texts repaints none of the frames or the window under them.
#include "platform/forms/own_background.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>
#include <map>
#include <string>

#include "every_window.h"
#include "panels/common/panel_state.h"
#include "platform/clock/clock.h"
#include "platform/forms/doevents.h"

namespace {

using everywin::EveryWindowFixture;

class OwnBackground : public EveryWindowFixture {
protected:
    void TearDown() override {
        forms::SetOwnBackgrounds(true);
        EveryWindowFixture::TearDown();
    }

    // What the window's surface holds once its last changes are painted.
    static QImage onScreen(QWidget& w) {
        forms::FlushPaints();
        testsupport::Settle();
        return w.windowHandle()->screen()->grabWindow(w.winId()).toImage();
    }

    // A collection run through the window's buttons, stopped with a click at the given sample;
    // onPass runs at each yield outside a transfer.
    void collect(QWidget& w, int samples, const std::function<void(int)>& onPass = {}) {
        auto* start = control<QAbstractButton>(w, "cmdCollectData");
        auto* stop = control<QAbstractButton>(w, "cmdStopData");
        ASSERT_TRUE(start && stop);
        bool stopped = false;
        forms::SetYieldHook([&] {
            if (forms::TransferInFlight() || stopped) return;
            const int n = panels::PanelState().SampleCount;
            if (onPass) onPass(n);
            if (n < samples) return;
            stopped = true;
            testsupport::ClickShown(stop);
        });
        testsupport::ClickShown(start);
        forms::SetYieldHook(nullptr);
        EXPECT_TRUE(stopped) << "the collection ended before its stop";
        testsupport::Settle();
    }

    static void otherView(QWidget& w) { everywin::SwitchView(w); }

    // The window in both views as it opens, after a run in the view it opens in, and after a
    // run in the other view.
    std::vector<QImage> shots(bool own) {
        startOver();
        clock = platform::FakeClock();  // the chip's scene drifts with the time: both runs read alike
        forms::SetOwnBackgrounds(own);
        QWidget& w = openKind();
        std::vector<QImage> out{onScreen(w)};
        otherView(w);
        out.push_back(onScreen(w));
        otherView(w);
        collect(w, 30);
        out.push_back(onScreen(w));
        otherView(w);
        out.push_back(onScreen(w));
        // Opened again, switched to the other view and run there.
        startOver();
        clock = platform::FakeClock();
        forms::SetOwnBackgrounds(own);
        QWidget& again = openKind();
        otherView(again);
        collect(again, 30);
        out.push_back(onScreen(again));
        return out;
    }
};

// Where two pictures of the window differ: the count, the rectangle they lie in and the control
// under its first pixel.
std::string Difference(const QImage& a, const QImage& b, QWidget& w) {
    if (a.size() != b.size()) return "sizes differ";
    int n = 0;
    QRect where;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++n;
                where |= QRect(x, y, 1, 1);
            }
    if (n == 0) return {};
    QWidget* under = w.childAt(where.topLeft());
    const QRect r = where;
    return std::to_string(n) + " pixels in " + std::to_string(r.width()) + "x" + std::to_string(r.height()) +
           "+" + std::to_string(r.x()) + "+" + std::to_string(r.y()) + ", first under " +
           (under ? under->objectName().toStdString() + " (" + under->metaObject()->className() + ")" : "-");
}

TEST_P(OwnBackground, TheWindowShowsTheSamePixelsAsWhenItsParentsPaintUnderTheBoxes) {
    const std::vector<QImage> plain = shots(false);
    const std::vector<QImage> own = shots(true);
    const char* when[] = {"opened", "in the other view", "after a run", "in the other view after a run",
                          "after a run in the other view"};
    ASSERT_EQ(plain.size(), own.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        ASSERT_FALSE(plain[i].isNull());
        EXPECT_EQ(Difference(plain[i], own[i], *GetParam().window()), "") << when[i];
    }
    // The run changed what shows, so the comparison saw the boxes repainted.
    EXPECT_NE(Difference(plain[0], plain[2], *GetParam().window()), "");
}

// Counts the repaints each frame and the window get.
class FramePaints : public QObject {
public:
    std::map<QWidget*, int> paints;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints[static_cast<QWidget*>(o)];
        return false;
    }
    int total() const {
        int n = 0;
        for (const auto& [w, count] : paints) n += count;
        return n;
    }
    std::string names() const {
        std::string out;
        for (const auto& [w, count] : paints)
            out += w->objectName().toStdString() + "(" + std::to_string(count) + ") ";
        return out;
    }
};

TEST_P(OwnBackground, APassThatChangesTheBoxesRepaintsNoFrameUnderThem) {
    for (bool own : {false, true})
    for (bool otherFirst : {false, true}) {
        SCOPED_TRACE(otherFirst ? "in the other view" : "in the view it opens in");
        startOver();
        forms::SetOwnBackgrounds(own);
        QWidget& w = openKind();
        // A view switch moves the controls about; none may keep its parents painting under it.
        if (otherFirst) otherView(w);
        FramePaints frames;
        // The frames, and the scrolling content and its viewport under them.
        for (auto* frame : w.findChildren<QGroupBox*>()) frame->installEventFilter(&frames);
        for (auto* area : w.findChildren<QScrollArea*>()) {
            area->viewport()->installEventFilter(&frames);
            if (area->widget()) area->widget()->installEventFilter(&frames);
        }
        int painted = 0, repaints = -1;
        std::string which;
        // Every pass reaches the screen; counted from the thirtieth to the sixtieth, when every
        // box has shown a change since the click that scrolled the window to the button.
        collect(w, 60, [&](int n) {
            if (n == 30) frames.paints.clear();
            if (n >= 60 && repaints < 0) {
                repaints = frames.total();
                which = frames.names();
            }
            if (n >= 60) return;
            forms::FlushPaints();
            ++painted;
        });
        ASSERT_GT(painted, 20);
        if (own)
            EXPECT_EQ(repaints, 0) << which;
        else
            EXPECT_GT(repaints, 0) << "the frames under the boxes repaint with them";
    }
}

LUXBENCH_EVERY_WINDOW(OwnBackground);

}  // namespace
