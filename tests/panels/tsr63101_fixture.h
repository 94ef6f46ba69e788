// The TSR63101/2 window on the simulated board with a TSR63101 model at 0x44 looking at a fixed
// scene whose counts are the lux numbers themselves (diode 1 1290, diode 2 290, difference 1000),
// the console loaded hidden as the start window leaves it, scripted dialogs, and the trace read
// back as requests with the fake clock's time of each.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/link_state.h"
#include "panels/common/panel_state.h"
#include "panels/common/sample_loop.h"
#include "panels/tsr63101/frmTSR63101.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/form.h"
#include "sensor_trace_fixture.h"
#include "sim/scene.h"
#include "sim/tsr63101.h"

namespace t101test {

class Tsr63101Fixture : public sensortest::SensorTraceFixture {
protected:
    void SetUp() override {
        SensorTraceFixture::SetUp();
        mountChip(0x44);
    }

    void mountChip(uint8_t addr7) {
        backend->board()->unmountAll();
        sim::Tsr63101::Options o = sim::Tsr63101::Options::tsr63102(addr7);
        o.fullScaleLux = 65536;  // one count per lux
        chip = std::make_shared<sim::Tsr63101>(sim::Scene::fixed({.ambientLux = 1000, .infrared = 290}), o);
        backend->board()->mount(o.address, chip);
    }

    // The start window's steps for the "TSR63101/2" row, with the trace cleared before the load.
    frmTSR63101& open() { return openWindow<frmTSR63101>(false); }

    // Releases the mouse over a list row, as a user's click does.
    static void clickRow(QListWidget* list, int row) {
        list->setCurrentRow(row);
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QMouseEvent up(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &up);
    }

    // Every transfer attempted while the link is closed (the quick routines yield inside each).
    void watchClosedLink(std::function<void()> onYield = {}) {
        sentClosed = 0;
        forms::SetYieldHook([this, onYield] {
            if (forms::TransferInFlight() && !lnk::Link().UsbOpened) ++sentClosed;
            if (onYield) onYield();
        });
    }

    // Runs `start` (a loop's button) with a yield hook that notes the trace times, counts
    // transfers on a closed link, and calls onYield(samples) outside transfers; `stop` ends it
    // once `samples` are counted (a null stop leaves the ending to onYield).
    void run(QPushButton* start, QPushButton* stop, int samples, std::function<void(int)> onYield = {}) {
        bool stopped = false;
        bool fresh = false;
        stopClicked = false;
        timed.clear();
        seen = trace().size();
        watchClosedLink([&] {
            noteTimes();
            if (forms::TransferInFlight()) return;
            const int c = panels::PanelState().SampleCount;
            if (c == 0) fresh = true;
            if (onYield) onYield(c);
            if (stop && fresh && c >= samples && !stopped) {
                stopped = true;
                stop->click();
            }
        });
        start->click();
        forms::SetYieldHook(nullptr);
    }

    // Clicks a stop button once per run (its own yield would otherwise click it again).
    void stopOnce(QPushButton* b) {
        if (stopClicked) return;
        stopClicked = true;
        b->click();
    }

    std::shared_ptr<sim::Tsr63101> chip;
    int sentClosed = 0;
    bool stopClicked = false;
};

}  // namespace t101test
