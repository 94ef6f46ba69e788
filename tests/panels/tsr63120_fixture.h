// The TSR63120 window on the simulated board with a TSR63120 model at 0x44 looking at a fixed
// scene, the trace and loop helpers of the sensor windows' fixture.
#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "link/hexutil.h"
#include "panels/common/indicators.h"
#include "panels/tsr63120/frmTSR63120.h"
#include "plot/modwaveform_als.h"
#include "sensor_trace_fixture.h"
#include "sim/scene.h"
#include "sim/tsr63120.h"

namespace t120test {

using Lines = std::vector<std::string>;

class Tsr63120Fixture : public sensortest::SensorTraceFixture {
protected:
    void SetUp() override {
        SensorTraceFixture::SetUp();
        mountChip();
    }
    void TearDown() override {
        usbkit::Trace::instance().closeFile();
        SensorTraceFixture::TearDown();
    }

    // The trace also goes to a file with the fake clock's time of each line as it is made.
    void recordTimes() {
        ASSERT_TRUE(dir.isValid());
        std::string why;
        usbkit::Trace::instance().setClock([this] { return clock.nowMs(); });
        ASSERT_TRUE(usbkit::Trace::instance().setFile(dir.filePath("trace.txt").toStdString(), true, &why))
            << why;
    }
    // The recorded lines that start with prefix, with their times.
    std::vector<Timed> recorded(const std::string& prefix) const {
        std::vector<Timed> out;
        usbkit::Trace::instance().flush();
        QFile f(dir.filePath("trace.txt"));
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const int blank = raw.indexOf(' ');
            if (blank < 0) continue;
            const std::string line = raw.mid(blank + 1).toStdString();
            if (line.rfind(prefix, 0) == 0) out.push_back({line, raw.left(blank).toUInt()});
        }
        return out;
    }

    // 500 lux: half the first range, a 12-bit count of 2048.
    virtual sim::Light light() const { return {.ambientLux = 500, .infrared = 100}; }
    void mountChip(double rextOhms = 500000) {
        chip = std::make_shared<sim::Tsr63120>(sim::Scene::fixed(light()), sim::Tsr63120::Options{rextOhms});
        backend->board()->mount(0x44, chip);
    }

    // The start window's steps for the "TSR63120" row, with the trace cleared before the load.
    frmTSR63120& open() { return openWindow<frmTSR63120>(); }
    // The window loaded, then the trace and log cleared.
    frmTSR63120& opened() {
        frmTSR63120& w = open();
        clearTrace();
        lnk::ClearLogForTests();
        return w;
    }

    // The command write of a value and the read-back that follows it.
    static Lines writeAndReadBack(const std::string& value) {
        return {"OUT 2 00 88 00 " + value, "OUT 2 02 89 02", "OUT 2 02 89 00"};
    }

    std::shared_ptr<sim::Tsr63120> chip;
    QTemporaryDir dir;
};

}  // namespace t120test
