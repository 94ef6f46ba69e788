#include "platform/forms/own_background.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>

#include "platform/forms/shape.h"
#include "platform/forms/widgets.h"
#include "support/window_input.h"

namespace {

// A parent that paints a check across its whole size, so what shows under a control differs from
// place to place and with the parent's size.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int w = std::max(1, width() / 13), h = std::max(1, height() / 7);
        for (int y = 0; y < height(); y += h)
            for (int x = 0; x < width(); x += w)
                p.fillRect(x, y, w, h, ((x / w + y / h) % 2) ? QColor(250, 250, 250) : QColor(120, 140, 200));
    }
};

// A window with a frame holding a box, a label and a light, as the sensor windows nest them, on
// the checked parent.
struct Window {
    std::unique_ptr<QWidget> top = std::make_unique<QWidget>();
    Backdrop* backdrop = new Backdrop;
    QGroupBox* frame = forms::MakeGroup(QStringLiteral("fraReadings"), QStringLiteral("Readings"));
    forms::TextBox* box = forms::MakeEdit(QStringLiteral("txtReading"), QStringLiteral(" 1"), 70);
    QLabel* label = forms::MakeLabel(QStringLiteral("lblLoop_Count"), QStringLiteral(" 1"));
    forms::Shape* light = forms::MakeShape(QStringLiteral("shpSample"));

    Window() {
        auto* inFrame = new QVBoxLayout(frame);
        inFrame->addWidget(box);
        inFrame->addWidget(label);
        inFrame->addWidget(light);
        (new QVBoxLayout(backdrop))->addWidget(frame);
        (new QVBoxLayout(top.get()))->addWidget(backdrop);
        top->resize(240, 160);
        top->show();
        testsupport::Settle();
    }
    // The texts and the light a pass changes.
    void pass(int n) {
        box->setText(QString::number(n));
        label->setText(QString::number(n));
        light->setFillColorIndex(n % 16);
        testsupport::Settle();
    }
    QImage onScreen() {
        testsupport::Settle();
        return top->windowHandle()->screen()->grabWindow(top->winId()).toImage();
    }
};

class OwnBackground : public ::testing::Test {
protected:
    void TearDown() override { forms::SetOwnBackgrounds(true); }
};

// What the frame under the boxes shows changes between two passes; the boxes paint what the
// frame paints now, as they would if the frame painted under them.
TEST_F(OwnBackground, ABoxShowsWhatItsFrameShowsAfterTheFrameChanges) {
    struct Case {
        const char* what;
        std::function<void(Window&)> change;
    };
    const Case cases[] = {
        {"the frame's colours",
         [](Window& w) {
             QPalette p = w.frame->palette();
             p.setColor(QPalette::Window, QColor(200, 230, 200));
             w.frame->setPalette(p);
             w.frame->setAutoFillBackground(true);
         }},
        {"the window's colours",
         [](Window& w) {
             QPalette p = w.top->palette();
             p.setColor(QPalette::Window, QColor(230, 200, 200));
             w.top->setPalette(p);
         }},
        {"the window's background a gradient",
         [](Window& w) {
             QPalette p = w.top->palette();
             p.setBrush(QPalette::Window, QLinearGradient(0, 0, 300, 0));
             w.top->setPalette(p);
             w.backdrop->hide();
             static_cast<QVBoxLayout*>(w.top->layout())->addWidget(w.frame);
         }},
        {"the frame moved on the check",
         [](Window& w) { static_cast<QVBoxLayout*>(w.backdrop->layout())->insertSpacing(0, 23); }},
        {"the frame disabled", [](Window& w) { w.frame->setEnabled(false); }},
        {"the window resized, the check stretched under the boxes",
         [](Window& w) { w.top->resize(300, 260); }},
        {"the boxes moved within the frame",
         [](Window& w) { static_cast<QVBoxLayout*>(w.frame->layout())->insertSpacing(0, 17); }},
    };
    for (const Case& c : cases) {
        QImage shown[2];
        for (bool own : {false, true}) {
            forms::SetOwnBackgrounds(own);
            Window w;
            w.pass(2);
            c.change(w);
            w.pass(3);
            shown[own] = w.onScreen();
        }
        ASSERT_FALSE(shown[0].isNull()) << c.what;
        EXPECT_TRUE(shown[0] == shown[1]) << c.what;
    }
}

}  // namespace
