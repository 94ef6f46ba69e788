// The TSR63101/TSR63102 model, driven as its window drives it: the mode write (0, W, mode,
// 0), the trigger (0, W, mode) and reads without a register byte (n, R).
#include "sim/tsr63101.h"

#include "chipfixture.h"
#include "sim/scene.h"

using namespace simtest;
using sim::Light;
using sim::Scene;
using sim::Tsr63101;

namespace {

// Writes mode bytes to the chip model, moves the fake clock and reads back the 16-bit count. A
// diode mode starts one conversion, whose result appears when its time is up and then stays until
// another mode or trigger changes it. Fixed scenes make the counts exact, so tests compare numbers
// and not ranges. Remounting gives a case a chip without history, and the last test repeats the
// exchange over all eight addresses of the second variant.
class Tsr63101Test : public ChipFixture {
protected:
    // The base comes first because it attaches the board; the mount then replaces the register
    // file chip.
    void SetUp() override {
        ChipFixture::SetUp();
        mount(Scene::fixed({.ambientLux = 300, .infrared = 200}));
    }
    void mount(Scene scene, Tsr63101::Options options = Tsr63101::Options::tsr63101()) {
        // Clears all addresses, not just the new one, or a chip from an earlier mount would still
        // acknowledge in the address sweep.
        backend.board()->unmountAll();
        chip = mountAt(options.address, std::make_shared<Tsr63101>(std::move(scene), options));
    }
    // Write: 0, W, bytes; the status byte of the reply (bytes acknowledged with the address).
    uint8_t writeBytes(uint8_t w, Bytes bytes) {
        Bytes req{0, w};
        req.insert(req.end(), bytes.begin(), bytes.end());
        EXPECT_EQ(send(sim::kI2cOutPipe, req), usbkit::WD_STATUS_SUCCESS);
        return reply(sim::kI2cInPipe)[0];
    }
    // The mode write carries a second byte of 0, which the trigger leaves out; both start a
    // conversion in the diode modes.
    void modeWrite(uint8_t mode) { writeBytes(0x88, {mode, 0}); }
    void trigger(uint8_t mode) { writeBytes(0x88, {mode}); }
    // n bytes read without a register byte; the status byte first.
    Bytes readResult(uint8_t n, uint8_t r = 0x89) {
        EXPECT_EQ(send(sim::kI2cOutPipe, {n, r}), usbkit::WD_STATUS_SUCCESS);
        return reply(sim::kI2cInPipe);
    }
    uint16_t count() {
        const Bytes b = readResult(2);
        // A read that fails returns 0xDEAD, a value no test expects, so it cannot pass for a count
        // of 0.
        return b.size() == 3 ? static_cast<uint16_t>(b[1] | b[2] << 8) : 0xDEAD;
    }
    // Hides the fixture's chip(), which expects a register file at 0x44.
    std::shared_ptr<Tsr63101> chip;
};

TEST_F(Tsr63101Test, PowersOnDownWithAZeroResult) {
    EXPECT_EQ(chip->mode(), Tsr63101::kPowerDown);
    clock.sleepMs(500);
    EXPECT_EQ(readResult(6), (Bytes{6, 0, 0, 0, 0, 0, 0}));
}

// A count is light / 4000 * 65536 with the fraction dropped: 500 gives 8192, 200 gives 3276 (from
// 3276.8) and 300 gives 4915 (from 4915.2). The difference takes twice as long as a single diode.
TEST_F(Tsr63101Test, EachDiodeModeConvertsOnceInItsTime) {
    // Light 300 and IR 200 at 4000 lux full scale: diode 1 500, diode 2 200, difference 300.
    const struct {
        uint8_t mode;
        uint32_t conversionMs;
        uint16_t expected;
    } cases[] = {
        {Tsr63101::kDiode1, 100, 8192}, {Tsr63101::kDiode2, 100, 3276}, {Tsr63101::kDifference, 200, 4915}};
    for (auto c : cases) {
        SCOPED_TRACE(int(c.mode));
        mount(Scene::fixed({.ambientLux = 300, .infrared = 200}));
        modeWrite(c.mode);
        clock.advanceUs(c.conversionMs * 1000 - 1);
        EXPECT_EQ(count(), 0) << "not done a microsecond early";
        clock.advanceUs(1);
        EXPECT_EQ(readResult(6), (Bytes{6, uint8_t(c.expected & 0xFF), uint8_t(c.expected >> 8), 0, 0, 0, 0}))
            << "count, a counter of 0, then zeros";
        // The new light would change the count if the chip converted on its own, so an unchanged
        // value proves it waits for a trigger.
        chip->setScene(Scene::fixed({.ambientLux = 900}));
        clock.sleepMs(500);
        EXPECT_EQ(count(), c.expected) << "one conversion per trigger";
        trigger(c.mode);
        clock.sleepMs(c.conversionMs);
        EXPECT_NE(count(), c.expected) << "the trigger converts again";
    }
}

// At 120 ms the first conversion would have been done, but the second has run for only 60. The
// last 40 ms complete its 100.
TEST_F(Tsr63101Test, ATriggerRestartsTheConversion) {
    trigger(Tsr63101::kDiode1);
    clock.sleepMs(60);
    trigger(Tsr63101::kDiode1);
    clock.sleepMs(60);
    EXPECT_EQ(count(), 0) << "100 ms from the first trigger, 60 from the second";
    clock.sleepMs(40);
    EXPECT_EQ(count(), 8192);
}

TEST_F(Tsr63101Test, StopModesLoopBackAndUnknownBytes) {
    const struct {
        const char* name;
        uint8_t second;  // written 50 ms into a diode-1 conversion that follows one result
        // The three outcomes differ so they cannot be confused: 3276 is the old diode 2 result, 0
        // a cleared one, and 8192 the diode 1 conversion, which ends within the 150 ms if left
        // alone.
        uint16_t after;  // the count 100 ms later
    } cases[] = {
        {"power down stops and keeps the result", Tsr63101::kPowerDown, 3276},
        {"reset stops and clears it", Tsr63101::kReset, 0},
        {"an unknown byte leaves the conversion running", 0x55, 8192},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mount(Scene::fixed({.ambientLux = 300, .infrared = 200}));
        trigger(Tsr63101::kDiode2);
        clock.sleepMs(100);
        ASSERT_EQ(count(), 3276);
        trigger(Tsr63101::kDiode1);
        clock.sleepMs(50);
        modeWrite(c.second);
        clock.sleepMs(100);
        EXPECT_EQ(count(), c.after);
    }
    mount(Scene::fixed({.ambientLux = 300, .infrared = 200}));
    modeWrite(Tsr63101::kLoopBack);
    EXPECT_EQ(readResult(6), (Bytes{6, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5})) << "every data byte";
    clock.sleepMs(200);
    EXPECT_EQ(readResult(2), (Bytes{2, 0xA5, 0xA5}));
    modeWrite(Tsr63101::kDiode2);
    clock.sleepMs(100);
    EXPECT_EQ(count(), 3276) << "until another mode";
}

// 1e7 is 2500 times full scale, and 2500 * 65536 has 16 zero bits at the bottom, so a count that
// wrapped would read 0 here instead of 65535.
TEST_F(Tsr63101Test, SaturatesAtSixteenBits) {
    mount(Scene::fixed({.ambientLux = 1e7, .infrared = 1e7}));
    modeWrite(Tsr63101::kDifference);
    clock.sleepMs(200);
    EXPECT_EQ(count(), 65535);
}

TEST_F(Tsr63101Test, ATsr63102AnswersOnlyAtItsAddress) {
    for (uint8_t addr7 = 0x40; addr7 <= 0x47; ++addr7) {
        SCOPED_TRACE(int(addr7));
        mount(Scene::fixed({.ambientLux = 300, .infrared = 200}), Tsr63101::Options::tsr63102(addr7));
        for (uint8_t other = 0x40; other <= 0x47; ++other) {
            // The write byte is the address shifted left and the read byte is one more: 0x40 gives
            // 0x80 and 0x81.
            const uint8_t w = uint8_t(other << 1);
            if (other == addr7) {
                EXPECT_EQ(writeBytes(w, {Tsr63101::kDiode1, 0}), 3) << "address and both bytes acknowledged";
                clock.sleepMs(100);
                // Low byte first: 0x00, 0x20 is 0x2000, the 8192 expected for diode 1.
                EXPECT_EQ(readResult(2, w + 1), (Bytes{2, 0x00, 0x20}));
            } else {
                EXPECT_EQ(writeBytes(w, {Tsr63101::kDiode1, 0}), 0) << "no acknowledge at " << int(other);
                EXPECT_EQ(readResult(2, w + 1), (Bytes{0}));
            }
        }
    }
    // 0x48 is just past the valid range, and the options fall back to 0x44.
    EXPECT_EQ(Tsr63101::Options::tsr63102(0x48).address, 0x44);
}

}  // namespace
