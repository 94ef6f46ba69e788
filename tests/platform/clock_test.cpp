#include "platform/clock/clock.h"

#include <gtest/gtest.h>

using platform::SpinWindow;

namespace {

SpinWindow afterWakes(std::initializer_list<int64_t> lateUs) {
    SpinWindow w;
    for (int64_t l : lateUs) w.note(l);
    return w;
}

SpinWindow afterSteady(int64_t lateUs, int n) {
    SpinWindow w;
    for (int i = 0; i < n; ++i) w.note(lateUs);
    return w;
}

}  // namespace

// The spin must cover the kernel's lateness (else the wake misses its tick) and cost no more
// than that (else every precise sleep burns its full window of CPU).
TEST(SpinWindowTest, FollowsTheMeasuredLateness) {
    // Before any measure: the widest window.
    EXPECT_EQ(SpinWindow().us(), SpinWindow::kMaxUs);
    // Wakes that come 3 µs late narrow it to about that plus the margin.
    EXPECT_EQ(afterSteady(3, 200).us(), 3 + SpinWindow::kMarginUs);
    // Early or on-time wakes (a sleep that ended at once) count as no lateness.
    EXPECT_EQ(afterSteady(-40, 200).us(), SpinWindow::kMarginUs);
    EXPECT_EQ(afterSteady(0, 200).us(), SpinWindow::kMarginUs);
    // A loaded machine's millisecond-late wakes do not widen it beyond the cap.
    EXPECT_EQ(afterSteady(5000, 20).us(), SpinWindow::kMaxUs);
}

TEST(SpinWindowTest, WidensAtOnceAndNarrowsSlowly) {
    SpinWindow w = afterSteady(2, 200);
    w.note(40);
    EXPECT_EQ(w.us(), 40 + SpinWindow::kMarginUs);  // the next wake is covered at once
    w.note(2);
    EXPECT_GT(w.us(), 30u);  // one quick wake does not undo it
    for (int i = 0; i < 200; ++i) w.note(2);
    EXPECT_EQ(w.us(), 2 + SpinWindow::kMarginUs);
    // A single spike far above the cap is forgotten as fast as one at the cap.
    EXPECT_EQ(afterWakes({3, 3, 100000, 3}).us(), afterWakes({3, 3, int64_t(SpinWindow::kMaxUs), 3}).us());
}
