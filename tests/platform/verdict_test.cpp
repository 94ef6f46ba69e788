// The "Good" / "Fail" label the console and the sensor windows share.
#include "platform/forms/verdict.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <memory>

namespace {

TEST(PaintVerdict, GoodOnGreenFailInWhiteOnRedAndBackAgain) {
    auto window = std::make_unique<QWidget>();
    auto* label = new QLabel(QStringLiteral("Fail"), window.get());
    const QColor buttonText = window->palette().color(QPalette::ButtonText);
    struct Case {
        bool good;
        const char* text;
        QColor back, fore;
    };
    // Twice round: a repaint replaces both colours, nothing of the last verdict stays.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : {Case{true, "Good", QColor(0, 128, 0), buttonText},
                              Case{false, "Fail", QColor(255, 0, 0), QColor(255, 255, 255)}}) {
            SCOPED_TRACE(c.text);
            forms::PaintVerdict(label, c.good);
            EXPECT_EQ(label->text(), c.text);
            EXPECT_EQ(label->palette().color(QPalette::Window), c.back);
            EXPECT_EQ(label->palette().color(QPalette::WindowText), c.fore);
        }
    }
    forms::PaintVerdict(nullptr, true);  // a window without the label skips it
}

}  // namespace
