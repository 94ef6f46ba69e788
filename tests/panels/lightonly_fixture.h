// The TSR63103/4 window on the simulated board with a TSR63103 model at 0x44, the console loaded
// hidden as the start window leaves it, scripted dialogs, and the trace read back as requests,
// pin exchanges and link opens, with the fake clock's time of each.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/indicators.h"
#include "panels/common/measurement_file.h"
#include "panels/common/panel_state.h"
#include "panels/common/sample_loop.h"
#include "panels/lightonly/frmTSR63103.h"
#include "panels/lightonly/frmTSR63113.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/doevents.h"
#include "platform/forms/form.h"
#include "sensor_trace_fixture.h"
#include "sim/scene.h"
#include "sim/tsr63103.h"

namespace lotest {

constexpr int kBlack = 0, kGreen = 2, kLightGreen = 10, kLightRed = 12;

// Requests at a write address byte and the read address above it: the load's, from the first
// device row of the chip's table, unless one is given.
struct At {
    explicit At(const panels::lo::LightOnlyChip& chip) : At(chip.devices.front().writeAddress) {}
    explicit At(uint8_t writeAddress)
        : wa(writeAddress),
          ra(uint8_t(writeAddress + 1)),
          w(lnk::Hex2(writeAddress).toStdString()),
          r(lnk::Hex2(writeAddress + 1).toStdString()) {}
    // "OUT 2 00 <write address> <bytes>"
    std::string write(const std::string& bytes) const { return "OUT 2 00 " + w + " " + bytes; }
    // "OUT 2 <count> <read address> <register>"
    std::string read(const std::string& count, const std::string& reg) const {
        return "OUT 2 " + count + " " + r + " " + reg;
    }
    // A read of the data registers from register 4 on, of any length.
    bool isDataRead(const std::string& l) const {
        return l.rfind("OUT 2 ", 0) == 0 && l.size() >= 14 && l.substr(9, 5) == r + " 04";
    }
    uint8_t wa, ra;
    std::string w, r;
};

class LightOnlyFixture : public sensortest::SensorTraceFixture {
protected:
    void SetUp() override {
        SensorTraceFixture::SetUp();
        mountChip();
    }

    // The scene the chip looks at: 500 of the 1000 lux of the first range, so a 16-bit count
    // of about 32767.
    virtual sim::Light light() const { return {500, 0, 0, 0}; }
    // The model answers where the first device row of the suite's chip table writes.
    void mountChip(sim::Tsr63103::Options options = sim::Tsr63103::Options::tsr63103()) {
        chip = std::make_shared<sim::Tsr63103>(sim::Scene::fixed(light()), options);
        backend->board()->mount(uint8_t(chipTable().devices.front().writeAddress >> 1), chip);
    }

    // The table of the chip the suite's window is built from.
    virtual const panels::lo::LightOnlyChip& chipTable() const { return frmTSR63103::ChipTable(); }

    // The start window's steps for the "TSR63103/4" row, with the trace cleared before the load.
    frmTSR63103& open() { return openWindow<frmTSR63103>(); }

    // The start window's steps for the "TSR63113" row: its model mounted at 0x44, the trace and
    // the log cleared before the load, so they hold the load's writes.
    frmTSR63113& open113() {
        mountChip(sim::Tsr63103::Options::tsr63113());
        return openWindow<frmTSR63113>();
    }

    // The I2C requests with the link's opens and closes among them, noted at every yield (a
    // console connect and disconnect each end with one): run `act`, then read linkLog.
    void watchLink(const std::function<void()>& act) {
        linkLog.clear();
        seen = trace().size();
        linkWasOpen = lnk::Link().UsbOpened;
        forms::SetYieldHook([this] { noteLink(); });
        act();
        forms::SetYieldHook(nullptr);
        noteLink();
    }
    void noteLink() {
        const auto& t = usbkit::Trace::instance().lines();
        for (; seen < t.size(); ++seen)
            if (t[seen].rfind("OUT 2 ", 0) == 0) linkLog.push_back(t[seen]);
        const bool open = lnk::Link().UsbOpened;
        if (open != linkWasOpen) linkLog.push_back(open ? "open" : "close");
        linkWasOpen = open;
    }

    std::shared_ptr<sim::Tsr63103> chip;
    std::vector<std::string> linkLog;
    bool linkWasOpen = false;
};

// The measurement file's tests: a fixed time stamp and a folder of their own.
class LightOnlyFileFixture : public LightOnlyFixture {
protected:
    void SetUp() override {
        LightOnlyFixture::SetUp();
        panels::SetMeasurementClock([] { return QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9)); });
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        panels::SetMeasurementClock(nullptr);
        LightOnlyFixture::TearDown();
    }
    QTemporaryDir dir;
};

// The light-only windows a parameterised suite runs on, each opened as the start window opens
// it: its table, the options of its model and its default instance; a chip is a row here.
struct LightOnlyKind {
    const char* name;
    const panels::lo::LightOnlyChip& (*table)();
    sim::Tsr63103::Options (*model)();
    panels::lo::LightOnlyWindow& (*window)();
};
template <class W>
panels::lo::LightOnlyWindow& DefaultOf() {
    return W::Default();
}
inline const LightOnlyKind kLightOnlyKinds[] = {
    {"Tsr63103", &frmTSR63103::ChipTable, &sim::Tsr63103::Options::tsr63103, &DefaultOf<frmTSR63103>},
    {"Tsr63113", &frmTSR63113::ChipTable, &sim::Tsr63103::Options::tsr63113, &DefaultOf<frmTSR63113>},
};

class LightOnlyWindows : public LightOnlyFixture, public ::testing::WithParamInterface<LightOnlyKind> {
protected:
    const panels::lo::LightOnlyChip& chipTable() const override { return GetParam().table(); }
    panels::lo::LightOnlyWindow& open() {
        mountChip(GetParam().model());
        return openWindow(GetParam().window);
    }
};

// Runs the suite on every light-only window.
#define LUXBENCH_LIGHTONLY_WINDOWS(suite)                                                      \
    INSTANTIATE_TEST_SUITE_P(LightOnly, suite, ::testing::ValuesIn(::lotest::kLightOnlyKinds), \
                             [](const auto& info) { return std::string(info.param.name); })

}  // namespace lotest
