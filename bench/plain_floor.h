// What the window benchmarks share: the process's CPU clock, the cost of one blocking wake, and
// the floor, a plain Qt program with no code of this program doing only the irreducible work of
// a collection pass.
#pragma once

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryFile>
#include <QWidget>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/clock/clock.h"

namespace benchfloor {

inline double processCpuUs() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto us = [](const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
    return us(ru.ru_utime) + us(ru.ru_stime);
}

// The CPU one blocking 1 ms sleep costs this machine (its wake-up), measured in the same run: a
// pass blocks several times (each transfer's time on the wire, the pacing wait, the sleep after
// a scroll), so the CPU per pass has that many of these in it whatever the program does.
inline double cpuPerWakeUs() {
    constexpr int kSleeps = 200;
    const double cpu0 = processCpuUs();
    for (int i = 0; i < kSleeps; ++i) platform::CurrentClock().sleepUs(1000);
    return (processCpuUs() - cpu0) / kSleeps;
}

// The floor: a plain Qt program doing only the irreducible work of the window's pass, with no
// code of this program: four blocking waits (two transfers of 1 ms, the pacing wait to the
// tick, the 1 ms sleep after a scroll), four line edits set to new numbers, and a 404 x 304
// chart image scrolled by a column and repainted at most every 16 ms.
class PlainChart : public QWidget {
public:
    PlainChart() : image_(404, 304, QImage::Format_RGB32) {
        image_.fill(Qt::white);
        setFixedSize(404, 304);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void scroll(int row) {
        for (int y = 0; y < image_.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
            std::memmove(line, line + 1, sizeof(QRgb) * (image_.width() - 1));
            line[image_.width() - 1] = y >= row - 1 && y <= row + 1 ? qRgb(255, 0, 0) : qRgb(255, 255, 255);
        }
        if (!frame_.isValid() || frame_.elapsed() >= 16) {
            frame_.restart();
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, image_);
    }

private:
    QImage image_;
    QElapsedTimer frame_;
};

inline double FloorCpuPerPass(int warmup, int measured, int intervalMs) {
    QWidget top;
    auto* grid = new QGridLayout(&top);
    QLineEdit* boxes[4];
    for (int i = 0; i < 4; ++i) grid->addWidget(boxes[i] = new QLineEdit, i, 0);
    auto* chart = new PlainChart;
    grid->addWidget(chart, 0, 1, 4, 1);
    top.show();
    QApplication::processEvents();
    using Clock = std::chrono::steady_clock;
    const auto ms = [](int n) { return std::chrono::milliseconds(n); };
    auto deadline = Clock::now();
    uint32_t seed = 1;
    double cpu0 = 0;
    for (int pass = 0; pass < warmup + measured; ++pass) {
        if (pass == warmup) cpu0 = processCpuUs();
        deadline += ms(intervalMs);
        std::this_thread::sleep_for(ms(1));  // the data read on the wire
        QApplication::processEvents();
        seed = seed * 1664525u + 1013904223u;
        const int reading = int(seed >> 20);
        boxes[0]->setText(QString::number(reading));
        boxes[1]->setText(QString::number(reading, 16).toUpper());
        boxes[2]->setText(QString::number(reading / 3));
        boxes[3]->setText(QString::number(pass));
        std::this_thread::sleep_for(ms(1));  // the trigger on the wire
        QApplication::processEvents();
        chart->scroll(int(seed >> 8) % 304);
        std::this_thread::sleep_for(ms(1));  // the sleep after a scroll
        QApplication::processEvents();
        std::this_thread::sleep_until(deadline);  // the pacing wait
    }
    return (processCpuUs() - cpu0) / measured;
}

// A full-HD screen, as a person has it, unless QT_QPA_PLATFORM names a platform (an X display):
// on the offscreen platform's own small screen a window scrolls and most of its boxes would
// never be painted. `screen` keeps the screen's description while the program runs.
inline void UseFullHdScreen(QTemporaryFile& screen) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && screen.open()) {
        screen.write(R"({ "screens": [ { "name": "hd", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                     R"( "logicalDpi": 96, "logicalBaseDpi": 96 } ] })");
        screen.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.fileName().toLocal8Bit());
    }
}

}  // namespace benchfloor
