#include "platform/forms/shape.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <string>

#include "support/window_input.h"

namespace {

// A light that a scrolled window shows only in part draws the pixels it draws whole: the
// window clips its repaint at the edge, and the outline's corner must not depend on that clip.
TEST(ShapeTest, ALightPartlyOutOfViewShowsThePixelsOfTheWholeLight) {
    struct Case {
        QPoint at;  // where the 15 x 15 light lies in a 40 x 40 window
    };
    const Case cases[] = {{{-9, 5}}, {{5, -9}}, {{-9, -9}}, {{-1, 20}}, {{30, 30}}, {{10, 10}}};
    for (const auto& c : cases) {
        for (int colour : {10, 12}) {
            QWidget window;
            window.resize(40, 40);
            auto* light = new forms::Shape(&window, 15, 15);
            light->move(c.at);
            light->setFillColorIndex(colour);
            window.show();
            testsupport::Settle();
            light->repaint();  // the light alone, clipped to what the window shows of it
            const QImage whole = light->grab().toImage();
            const QImage shown = window.windowHandle()->screen()->grabWindow(window.winId()).toImage();
            int wrong = 0;
            std::string first;
            for (int y = 0; y < 15; ++y)
                for (int x = 0; x < 15; ++x) {
                    const QPoint p = c.at + QPoint(x, y);
                    if (!shown.rect().contains(p) || shown.pixel(p) == whole.pixel(x, y)) continue;
                    if (wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y);
                }
            EXPECT_EQ(wrong, 0) << "light at " << c.at.x() << "," << c.at.y() << ", colour " << colour
                                << ": first wrong pixel of the light at " << first;
        }
    }
}

}  // namespace
