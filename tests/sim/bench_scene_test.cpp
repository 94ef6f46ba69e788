// Every chip model on the running program's bench scene: the reading its window's load
// configuration gives moves (noise and drift) and stays well inside full scale, so a chart
// shows a live trace rather than a flat line or a saturated one.
#include <functional>
#include <set>

#include "chipfixture.h"
#include "sim/scene.h"
#include "sim/tsr63101.h"
#include "sim/tsr63103.h"
#include "sim/tsr63115.h"
#include "sim/tsr63118.h"
#include "sim/tsr63120.h"

using namespace simtest;

namespace {

// Mounts one chip model after another at address 0x44, writes its setup, then takes 20 readings on
// the fake clock and checks how far they spread. A table row holds what differs between chips:
// factory, setup bytes, optional trigger, time per pass, read request and full scale. Requests go
// out on one I2C pipe and replies come back on its partner, as in the protocol tests. Transfers
// cost no time here, so the pass time alone decides when a model has a new count ready.
class BenchScene : public ChipFixture {};

TEST_F(BenchScene, EveryModelGivesAMovingUnsaturatedReading) {
    struct Case {
        const char* name;
        // A factory rather than an instance, so a model is built only when its row runs.
        std::function<std::shared_ptr<sim::I2cDevice>()> make;
        Bytes setup;    // one write: 0, 0x88, bytes
        Bytes perPass;  // written before each read (empty: none)
        uint32_t passMs;
        Bytes read;      // the read request
        // Byte 0 of a reply is the status count, so 1 is the first data byte.
        size_t lowByte;  // where the count starts in the reply
        uint16_t fullScale;
    };
    const Case cases[] = {
        {"TSR63121 IR",
         [] {
             return std::make_shared<sim::Tsr63118>(sim::Scene::bench(), sim::Tsr63118::Options::tsr63121());
         },
         {0, 0xC0, 0x64},
         {},
         10,
         {2, 0x89, 2},
         1,
         4095},
        {"TSR63115 ALS",
         [] { return std::make_shared<sim::Tsr63115>(); },
         {0, 0xA0, 0x74},
         {},
         10,
         {2, 0x89, 2},
         1,
         4095},
        {"TSR63122 IR",
         [] {
             return std::make_shared<sim::Tsr63115>(sim::Scene::bench(), sim::Tsr63115::Options::tsr63122());
         },
         {0, 0xC0, 0x74},
         {},
         10,
         {2, 0x89, 2},
         1,
         4095},
        {"TSR63103 diode 1",
         [] { return std::make_shared<sim::Tsr63103>(); },
         {0, 0x80},
         {},
         110,
         {2, 0x89, 4},
         1,
         65535},
        {"TSR63113 light count",
         [] {
             return std::make_shared<sim::Tsr63103>(sim::Scene::bench(), sim::Tsr63103::Options::tsr63113());
         },
         {0, 0x88},
         {},
         110,
         {2, 0x89, 4},
         1,
         32767},
        {"TSR63120 visible",
         [] { return std::make_shared<sim::Tsr63120>(); },
         {0, 0xC4},
         {},
         10,
         {2, 0x89, 1},
         1,
         4095},
        {"TSR63101 diode 1",
         [] { return std::make_shared<sim::Tsr63101>(); },
         {0x00, 0},
         {0x00},
         100,
         {2, 0x89},
         1,
         65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.board()->mount(0x44, c.make());
        Bytes setup{0, 0x88};
        setup.insert(setup.end(), c.setup.begin(), c.setup.end());
        ASSERT_EQ(send(sim::kI2cOutPipe, setup), usbkit::WD_STATUS_SUCCESS);
        std::set<uint16_t> readings;
        for (int pass = 0; pass < 20; ++pass) {
            // A model that converts once per trigger would repeat one count for all 20 passes
            // without this write. Its reply is left unread because the read request below replaces
            // it.
            if (!c.perPass.empty()) {
                Bytes trigger{0, 0x88};
                trigger.insert(trigger.end(), c.perPass.begin(), c.perPass.end());
                ASSERT_EQ(send(sim::kI2cOutPipe, trigger), usbkit::WD_STATUS_SUCCESS);
            }
            clock.sleepMs(c.passMs);
            ASSERT_EQ(send(sim::kI2cOutPipe, c.read), usbkit::WD_STATUS_SUCCESS);
            const Bytes b = reply(sim::kI2cInPipe);
            // Guards the two indexes below: with lowByte 1 the reply needs status, low and high
            // byte, three in all.
            ASSERT_GE(b.size(), c.lowByte + 2);
            readings.insert(static_cast<uint16_t>(b[c.lowByte] | b[c.lowByte + 1] << 8));
        }
        // The set drops duplicates, so this asks for at least six different counts in 20 passes.
        EXPECT_GT(readings.size(), 5u) << "the reading moves";
        // The set is sorted, so its ends are the lowest and highest count. For 4095 the limits are
        // 204 and 3071; the product is computed as int, so 65535 * 3 does not overflow.
        EXPECT_GT(*readings.begin(), c.fullScale / 20) << "well above dark";
        EXPECT_LT(*readings.rbegin(), c.fullScale * 3 / 4) << "well below full scale";
    }
}

}  // namespace
