// The TSR63118 model, driven over the simulated board with the requests the sensor windows
// send: the read address byte 0x89 on every request, writes and the sync command included.
#include "sim/tsr63118.h"

#include <memory>
#include <set>

#include "chipfixture.h"
#include "sim/scene.h"

using namespace simtest;
using sim::kGpioInPipe;
using sim::kGpioOutPipe;
using sim::kI2cInPipe;
using sim::kI2cOutPipe;
using sim::Light;
using sim::Scene;
using sim::Tsr63118;

namespace {

// On this chip bit 0 of the address byte does not decide the direction. A leading count of 0 makes
// the request a write, and a count above 0 asks for that many bytes back.
constexpr uint8_t R = 0x89;  // what the windows put in every request

// Register values as the windows build them.
constexpr uint8_t kPowerDown = 0x00, kAlsOnce = 0x20, kIrOnce = 0x40, kProxOnce = 0x60;
// The continuous codes are the one-shot codes with bit 7 set: 0x20 becomes 0xA0. Bit 2 is the
// interrupt flag and bits 1:0 are the persistence field, which is what the plain 1 in later
// commands sets.
constexpr uint8_t kAlsCont = 0xA0, kProxCont = 0xE0;
constexpr uint8_t kExternal = 0x10, kTimeBase = 0x08;
// Scheme and modulation sit in R1 here, next to the drive current, whereas the TSR63115 has its
// scheme bit in R0. The constants of the two suites cannot be exchanged.
constexpr uint8_t kScheme1 = 0x80, k327kHz = 0x40;
constexpr uint8_t k100mA = 0x30, k50mA = 0x20, k25mA = 0x10, k12mA = 0x00;
constexpr uint8_t kBits16 = 0x00, kBits12 = 0x04, kBits8 = 0x08, kBits4 = 0x0C;

// A test sets thresholds where it needs them, then configures, moves the clock, and reads count or
// pin. The clock moves only when a test moves it, so several requests in a row happen at the same
// simulated instant and a scripted scene stays aligned with the conversion.
class Tsr63118Test : public ChipFixture {
protected:
    void SetUp() override {
        ChipFixture::SetUp();
        mount(Scene::fixed({}));
    }

    std::shared_ptr<Tsr63118> mount(Scene scene, Tsr63118::Options options = Tsr63118::Options::tsr63118()) {
        // The shared pointer is kept beside the board's own so that a test can question the model
        // directly, past the USB path, as the flag check in the persistence test does.
        tsr = std::make_shared<Tsr63118>(std::move(scene), options);
        backend.board()->mount(0x44, tsr);
        return tsr;
    }

    void thresholds(int low, int high) {
        // One request fills registers 4 to 7, low byte first: a high threshold of 1500 is 0x05DC
        // and goes out as DC 05. Masking after the shift also turns a negative threshold into its
        // two's complement bytes.
        put(4, {uint8_t(low & 0xFF), uint8_t((low >> 8) & 0xFF), uint8_t(high & 0xFF),
                uint8_t((high >> 8) & 0xFF)});
    }
    // Both registers travel in one request, so the operation starts with the new configuration
    // although R0 is the first byte.
    void configure(uint8_t r0, uint8_t r1) { put(0, {r0, r1}); }

    std::shared_ptr<Tsr63118> tsr;
};

// --- registers ---------------------------------------------------------------------------

struct RegisterCase {
    const char* name;
    std::vector<Bytes> writes;  // register writes: first register, then the data bytes
    uint8_t readFrom;
    Bytes expected;
};

// The table covers three ways a written byte can end: kept, masked or dropped. Bit 2 of R0 belongs
// to the chip and reads back 0. Register 8 stores its byte, while the two bytes sent after it read
// as zeros.
TEST_F(Tsr63118Test, RegistersAutoIncrementThroughWritesAndReads) {
    const RegisterCase cases[] = {
        {"thresholds in one request", {{4, 0x64, 0x00, 0xDC, 0x05}}, 4, {0x64, 0x00, 0xDC, 0x05}},
        {"operation and configuration together", {{0, 0x1B, 0x2C}}, 0, {0x1B, 0x2C}},
        {"single writes, one read across them", {{5, 0x12}, {6, 0x34}, {7, 0x56}}, 5, {0x12, 0x34, 0x56}},
        {"the chip's flag bit cannot be written", {{0, 0x04}}, 0, {0x00}},
        {"data registers are read only", {{2, 0x55, 0x66}}, 2, {0x00, 0x00}},
        {"register 8 keeps its value", {{8, 0x01}}, 8, {0x01}},
        {"nothing beyond register 8", {{8, 0x01, 0x77, 0x88}}, 7, {0x00, 0x01, 0x00, 0x00}},
    };
    for (const RegisterCase& c : cases) {
        SCOPED_TRACE(c.name);
        mount(Scene::fixed({}));
        for (const Bytes& w : c.writes) put(w[0], Bytes(w.begin() + 1, w.end()));
        EXPECT_EQ(get(c.readFrom, static_cast<uint8_t>(c.expected.size())), c.expected);
    }
}

TEST_F(Tsr63118Test, WriteAddressWorksTooForTheConsole) {
    // The count of 0 makes this a write, and its one-byte reply of 4 equals the number of bytes
    // that follow that count.
    send(kI2cOutPipe, {0, 0x88, 6, 0xAA, 0xBB});
    EXPECT_EQ(reply(kI2cInPipe), (Bytes{4}));
    EXPECT_EQ(get(6, 2), (Bytes{0xAA, 0xBB}));
}

TEST_F(Tsr63118Test, SyncIsACommandNotARegisterNumber) {
    put(4, {0x11, 0x22});  // leaves the pointer at register 6
    put(6, {0x33, 0x44});
    put(4, {0x11, 0x22});
    // If the command were taken as a register number it would move the pointer, and the read below
    // would not return the 33 44 stored at register 6.
    sync();
    // A read without a register byte goes on from the pointer the last write left.
    send(kI2cOutPipe, {2, R});
    EXPECT_EQ(reply(kI2cInPipe), (Bytes{2, 0x33, 0x44}));
    EXPECT_EQ(get(0, 1), (Bytes{0x00})) << "register 0 untouched by the command";
}

// --- conversions and timing --------------------------------------------------------------

struct ResolutionTiming {
    uint8_t bits;
    uint32_t conversionUs;
    uint32_t programDelayMs;  // what the window waits after a one-shot command
};
constexpr ResolutionTiming kTimings[] = {
    {kBits16, 90000, 118},
    {kBits12, 5625, 8},
    {kBits8, 0, 0},
    {kBits4, 0, 0},
};

TEST_F(Tsr63118Test, OneShotIsReadyWithinTheProgramsDelay) {
    for (const ResolutionTiming& t : kTimings) {
        SCOPED_TRACE(int(t.bits));
        mount(Scene::fixed({.ambientLux = 900}));
        configure(kAlsOnce, t.bits);
        // An instant conversion has no moment before its end to look at, and subtracting 1 from
        // the unsigned 0 would wrap to about 4.29 billion microseconds.
        if (t.conversionUs > 0) {
            clock.advanceUs(t.conversionUs - 1);
            EXPECT_EQ(data(), 0) << "not done a microsecond early";
            clock.advanceUs(1);
            EXPECT_NE(data(), 0);
        }
        mount(Scene::fixed({.ambientLux = 900}));
        configure(kAlsOnce, t.bits);
        if (t.programDelayMs > 0) clock.sleepMs(t.programDelayMs);
        EXPECT_NE(data(), 0) << "read after the program's delay";
    }
}

TEST_F(Tsr63118Test, OneShotConvertsOnceContinuousKeepsConverting) {
    // 100 lux, then 200 lux from 20 ms after the command.
    auto stepUp = [this] {
        return Scene::scripted([](uint64_t t) { return Light{.ambientLux = t < 20000 ? 100.0 : 200.0}; },
                               clock.nowUs());
    };
    mount(stepUp());
    configure(kAlsOnce, kBits12);
    clock.advanceUs(5625);
    EXPECT_EQ(data(), 409);
    clock.advanceMs(50);
    // The light has been 200 lux for more than 30 ms here, so a second conversion would read 819.
    EXPECT_EQ(data(), 409) << "a one-shot converts once";
    // Bit 2 is masked out of the comparison because this read may show the interrupt flag: the
    // thresholds were not set for this test.
    EXPECT_EQ(get(0, 1)[0] & ~0x04, kAlsOnce) << "and keeps its operation bits";

    mount(stepUp());
    configure(kAlsCont, kBits12);
    clock.advanceUs(5625);
    EXPECT_EQ(data(), 409);
    // Conversions end at 5625 µs steps: the one ending at 22500 µs integrated around 19687 µs
    // (still 100 lux), the one ending at 28125 µs around 25312 µs.
    clock.advanceUs(22500 - 5625);
    // The light doubled 2.5 ms before this conversion ended, yet it reads 409, because the model
    // samples the scene at the middle of the integration instead of at its end.
    EXPECT_EQ(data(), 409);
    clock.advanceUs(5625);
    EXPECT_EQ(data(), 819);
}

TEST_F(Tsr63118Test, WritingTheOperationStartsOverAndPowerDownKeepsTheLastResult) {
    mount(Scene::fixed({.ambientLux = 500}));
    configure(kAlsCont, kBits16);
    clock.advanceUs(60000);
    // 120 ms have gone by at the next check, enough for the first conversion but only 60 ms into
    // the restarted one. The remaining 30 ms complete it: 500 / 1000 x 65536 = 32768.
    put(0, {kAlsCont});  // starts the 90 ms conversion again
    clock.advanceUs(60000);
    EXPECT_EQ(data(), 0);
    clock.advanceUs(30000);
    EXPECT_EQ(data(), 32768);
    put(0, {kPowerDown});
    clock.advanceMs(1000);
    EXPECT_EQ(data(), 32768);
}

struct CountCase {
    uint8_t bits, range;
    uint16_t als;
};

// The scale is 2^N and not 2^N - 1: 16 bits at 1000 lux give 19660.8, read as 19660. The strong
// infrared in the scene must leave these counts alone. At 4 bits and 16000 lux the result is 0.3,
// which reads as 0.
TEST_F(Tsr63118Test, AlsCountsForEveryResolutionAndRange) {
    // 300 lux: full scale x 300 / range, the fraction dropped.
    const CountCase cases[] = {
        {kBits16, 0, 19660}, {kBits16, 1, 4915}, {kBits16, 2, 1228}, {kBits16, 3, 307},
        {kBits12, 0, 1228},  {kBits12, 1, 307},  {kBits12, 2, 76},   {kBits12, 3, 19},
        {kBits8, 0, 76},     {kBits8, 1, 19},    {kBits8, 2, 4},     {kBits8, 3, 1},
        {kBits4, 0, 4},      {kBits4, 1, 1},     {kBits4, 2, 0},     {kBits4, 3, 0},
    };
    mount(Scene::fixed({.ambientLux = 300, .infrared = 2000}));
    for (const CountCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits field " << int(c.bits) << " range " << int(c.range));
        configure(kAlsOnce, c.bits | c.range);
        clock.advanceMs(100);
        EXPECT_EQ(data(), c.als);
    }
}

struct ChannelCase {
    const char* name;
    Tsr63118::Options options;
    uint8_t r0, r1;
    int32_t expected;  // signed for scheme 1
};

// The two option sets separate the optics from the package. The TSR63111 reads the target alone:
// 50 / 1000 x 4096 = 204.8, cut to 204. The TSR63118 adds the 150 counts that belong to 50 mA at
// 327.7 kHz, for 354.
TEST_F(Tsr63118Test, ChannelsFromAFixedScene) {
    // IR 200; a target sending back 200 lux-equivalent at 100 mA DC (0.02 at 10 mm).
    const Light light{.ambientLux = 300, .infrared = 200, .reflectance = 0.02, .distanceMm = 10};
    const auto noOffset = Tsr63118::Options::tsr63111();
    const auto offset = Tsr63118::Options::tsr63118();
    const ChannelCase cases[] = {
        {"IR, 12 bits, 1000", noOffset, kIrOnce, kBits12, 819},
        {"IR, 16 bits, 4000", noOffset, kIrOnce, kBits16 | 1, 3276},
        {"prox scheme 0 adds the ambient IR", noOffset, kProxOnce, kBits12 | k100mA, 1638},
        {"prox scheme 1 leaves it out", noOffset, kProxOnce, kScheme1 | kBits12 | k100mA, 819},
        {"quarter drive at 327.7 kHz", noOffset, kProxOnce, kScheme1 | kBits12 | k50mA | k327kHz, 204},
        {"offset of the TSR63118 on top", offset, kProxOnce, kScheme1 | kBits12 | k50mA | k327kHz, 354},
        {"continuous proximity the same", offset, kProxCont, kScheme1 | kBits12 | k50mA | k327kHz, 354},
        {"ALS ignores the emitter", offset, kAlsOnce, kBits12 | k100mA, 1228},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.name);
        mount(Scene::fixed(light), c.options);
        configure(c.r0, c.r1);
        clock.advanceMs(100);
        EXPECT_EQ(c.r1 & kScheme1 ? signedData() : data(), c.expected);
    }
}

TEST_F(Tsr63118Test, ProximityOffsetFollowsDriverAndModulation) {
    // With no target and no infrared a scheme-1 reading is the offset alone: at 12 bits the
    // constants the TSR63118 window subtracts; the TSR63111 model reads 0.
    const struct {
        uint8_t drive;
        int dc, modulated;
    } cases[] = {{k100mA, 700, 330}, {k50mA, 320, 150}, {k25mA, 140, 60}, {k12mA, 60, 30}};
    for (auto c : cases) {
        for (bool mod : {false, true}) {
            SCOPED_TRACE(testing::Message() << "drive " << int(c.drive) << (mod ? " 327.7 kHz" : " DC"));
            // DC is the zero value of the modulation bit, so 0 stands for it. Resolution is left
            // out because the same byte serves the 12-bit and the 16-bit run.
            const uint8_t r1 = kScheme1 | (mod ? k327kHz : 0) | c.drive;
            const int expected = mod ? c.modulated : c.dc;
            mount(Scene::fixed({}));
            configure(kProxOnce | 1, r1 | kBits12);
            clock.advanceMs(10);
            EXPECT_EQ(signedData(), expected);
            configure(kProxOnce | 1, r1 | kBits16);
            clock.advanceMs(100);
            // For example 700 counts at 100 mA DC become 11200, still well below the signed limit
            // of 32767.
            EXPECT_EQ(signedData(), expected * 16) << "16 bits integrate 16 times as long";
            mount(Scene::fixed({}), Tsr63118::Options::tsr63111());
            configure(kProxOnce | 1, r1 | kBits12);
            clock.advanceMs(10);
            EXPECT_EQ(signedData(), 0);
        }
    }
}

TEST_F(Tsr63118Test, SaturatesAtFullScale) {
    const struct {
        uint8_t bits;
        uint16_t unsignedMax, signedMax, signedMin;
    } cases[] = {
        {kBits16, 0xFFFF, 0x7FFF, 0x8000},
        {kBits12, 0x0FFF, 0x07FF, 0xF800},
        {kBits8, 0x00FF, 0x007F, 0xFF80},
        {kBits4, 0x000F, 0x0007, 0xFFF8},
    };
    // Two mounts per resolution: the first reaches the unsigned and the signed maximum, the second
    // the signed minimum.
    for (auto c : cases) {
        SCOPED_TRACE(int(c.bits));
        mount(Scene::fixed({.ambientLux = 1e7, .infrared = 1e7, .reflectance = 1}));
        configure(kAlsOnce, c.bits | 3);
        clock.advanceMs(100);
        EXPECT_EQ(data(), c.unsignedMax);
        // Steady infrared cancels between the two halves in scheme 1, so the reflected light alone
        // has to drive this reading to its limit.
        configure(kProxOnce | 1, kScheme1 | k100mA | c.bits);
        clock.advanceMs(100);
        EXPECT_EQ(data(), c.signedMax);
        // Infrared that jumps up while the emitter is off reads as far below zero as it goes
        // (conversions of 90 ms at every resolution, so that each has two halves to compare).
        Tsr63118::Options slow = Tsr63118::Options::tsr63111();
        slow.conversionUs = {90000, 90000, 90000, 90000};
        mount(Scene::scripted([](uint64_t t) { return Light{.infrared = t < 45000 ? 0.0 : 1e7}; },
                              clock.nowUs()),
              slow);
        // The range is the widest here, and the difference of -1e7 is still far past the limit: it
        // stops at -2048 for 12 bits, read as F800.
        configure(kProxOnce | 1, kScheme1 | c.bits | 3);
        clock.advanceMs(100);
        EXPECT_EQ(data(), c.signedMin);
    }
}

TEST_F(Tsr63118Test, SchemeOneReadsBelowZeroInTwosComplement) {
    // Ambient IR steps from 100 to 150 between the emitter half (around 1406 µs) and the
    // ambient half (around 4218 µs) of a 12-bit conversion.
    auto stepped = [this] {
        return Scene::scripted([](uint64_t t) { return Light{.infrared = t < 3000 ? 100.0 : 150.0}; },
                               clock.nowUs());
    };
    mount(stepped(), Tsr63118::Options::tsr63111());
    // No target and no package offset, so the reading is the infrared step alone: -50 / 1000 x
    // 4096 = -204.8. Fractions go down rather than toward zero, which gives -205.
    configure(kProxOnce | 1, kScheme1 | kBits12);
    clock.advanceMs(8);
    Bytes b = get(2, 2, 5);
    EXPECT_EQ(b, (Bytes{0x33, 0xFF})) << "-205, sign-extended to 16 bits";
    // Scheme 0 samples the middle (2812 µs, still 100) and keeps the ambient IR.
    mount(stepped(), Tsr63118::Options::tsr63111());
    configure(kProxOnce, kBits12);
    clock.advanceMs(8);
    // One sample in the middle falls before the step at 3000 microseconds, so the later 150 has no
    // effect: 100 / 1000 x 4096 is 409.6.
    EXPECT_EQ(data(), 409);
}

TEST_F(Tsr63118Test, ExternalTimingIntegratesBetweenSyncs) {
    // 640 lux at range 64000: 1 % of full scale per full 65536-cycle (90 ms) integration.
    mount(Scene::fixed({.ambientLux = 640}));
    configure(kAlsCont | kExternal, kBits16 | 3);
    clock.advanceMs(200);
    EXPECT_EQ(data(), 0) << "nothing before the first sync";
    sync();
    clock.advanceUs(45000);
    EXPECT_EQ(data(), 0) << "integrating";
    sync();
    // Half of the 90 ms gives half of 655.36. The fraction is dropped, so 327.68 reads as 327.
    EXPECT_EQ(data(), 327);
    clock.advanceUs(9000);
    sync();
    EXPECT_EQ(data(), 65) << "each sync ends one integration and starts the next";

    configure(kAlsCont | kExternal | kTimeBase, kBits16 | 3);
    sync();
    clock.advanceUs(9000);
    sync();
    // 9 ms is a tenth of 65536 cycles, 6553.6, cut to 6553. The light plays no part in this
    // reading.
    EXPECT_EQ(data(), 6553) << "time base: the integration in clock cycles";

    configure(kAlsOnce | kExternal, kBits16 | 3);
    sync();
    clock.advanceUs(45000);
    sync();
    EXPECT_EQ(data(), 327);
    // This pair of syncs, 9 ms apart, would give 65 if the one-shot had started again.
    sync();
    clock.advanceUs(9000);
    sync();
    EXPECT_EQ(data(), 327) << "an external one-shot ends with its first result";

    configure(kAlsOnce, kBits16 | 3);
    clock.advanceUs(45000);
    sync();
    // The 327 is still the result from before this command. The full 90 ms then gives 655, which
    // shows that the sync in the middle did not cut the conversion short.
    EXPECT_EQ(data(), 327) << "internal timing ignores syncs";
    clock.advanceUs(45000);
    EXPECT_EQ(data(), 655);
}

TEST_F(Tsr63118Test, LongPauseCatchesUpToTheLatestResult) {
    const uint64_t t0 = clock.nowUs();
    // The ull suffix makes the whole product 64 bits wide; 86,400,000,000 microseconds do not fit
    // in 32.
    const uint64_t day = 24ull * 3600 * 1000000;
    mount(Scene::scripted(
        [day](uint64_t t) { return Light{.ambientLux = t < day - 1000000 ? 1000.0 : 100.0}; }, t0));
    thresholds(0, 500);
    configure(kAlsCont, kBits12);
    // One step over more than 15 million conversions. The newest result has to be right, and so
    // does what happened on the way: the last second reads 409, inside 0 to 500, so the flag can
    // only come from the brighter results skipped over.
    clock.advanceUs(day);
    EXPECT_EQ(data(), 409) << "the latest result";
    EXPECT_TRUE(pin()) << "results above the window before the last second set the flag";
}

// --- interrupt ---------------------------------------------------------------------------

TEST_F(Tsr63118Test, FlagAfterPersistenceCountOfResultsOutsideTheWindow) {
    const struct {
        uint8_t field;
        int results;
    } cases[] = {{0, 1}, {1, 4}, {2, 8}, {3, 16}};
    for (auto c : cases) {
        SCOPED_TRACE(c.results);
        mount(Scene::fixed({.ambientLux = 3000}));  // 4095 at 12 bits, above the window
        thresholds(100, 1500);
        configure(kAlsCont | c.field, kBits12);
        // With a persistence of one result this advances by nothing, and the pin is checked right
        // after the command.
        clock.advanceUs(5625 * uint64_t(c.results - 1));
        EXPECT_FALSE(pin()) << "one result short";
        clock.advanceUs(5625);
        EXPECT_TRUE(pin());
        EXPECT_TRUE(tsr->interruptFlag());
    }
}

TEST_F(Tsr63118Test, AResultInsideTheWindowStartsTheCountAgain) {
    // Above the window for 3 results, inside for 1, above again: persistence 4 needs 4 more.
    const uint64_t t0 = clock.nowUs();
    mount(Scene::scripted(
        [](uint64_t t) { return Light{.ambientLux = t >= 3 * 5625 && t < 4 * 5625 ? 200.0 : 3000.0}; }, t0));
    thresholds(100, 1500);
    configure(kAlsCont | 1, kBits12);
    // Results 5, 6 and 7 are above the window again, which makes three in a row. If the 819 of the
    // fourth result had not restarted the count, the flag would already have come with the fifth.
    clock.advanceUs(7 * 5625);
    EXPECT_FALSE(pin());
    clock.advanceUs(5625);
    EXPECT_TRUE(pin());
    clock.advanceMs(100);
    EXPECT_TRUE(pin()) << "the flag stays until it is read";
}

TEST_F(Tsr63118Test, ReadingR0OrR1ClearsTheFlag) {
    const struct {
        const char* name;
        uint8_t reg, count;
        // Index 9 lies beyond the one-byte reply, so the row for register 1 skips the check of the
        // flag bit and goes straight to the pin.
        size_t flagByte;  // where register 0 shows up in the reply, or past the end
    } cases[] = {
        {"Read_Registers (2, R, 0)", 0, 2, 0},
        {"register 0 alone", 0, 1, 0},
        {"register 1 alone", 1, 1, 9},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        mount(Scene::fixed({.ambientLux = 3000}));
        thresholds(100, 1500);
        configure(kAlsOnce, kBits12);
        clock.advanceMs(8);
        ASSERT_TRUE(pin());
        // 3000 lux saturates at 4095, sent as FF 0F, above the 1500 of the window. The flag is
        // therefore up after one result, as the persistence field is 0.
        EXPECT_EQ(get(2, 2, 5), (Bytes{0xFF, 0x0F})) << "a data read leaves the flag";
        EXPECT_TRUE(pin());
        put(0, {kPowerDown});
        EXPECT_TRUE(pin()) << "a write of register 0 leaves it";
        const Bytes b = get(c.reg, c.count);
        if (c.flagByte < b.size()) {
            // Clearing happens after the reply is put together: the read that takes the flag away
            // still reports it in bit 2, and the next read shows 0.
            EXPECT_EQ(b[c.flagByte], kPowerDown | 0x04) << "the clearing read shows it";
        }
        EXPECT_FALSE(pin());
        EXPECT_EQ(get(0, 1), (Bytes{kPowerDown}));
    }
}

TEST_F(Tsr63118Test, SchemeOneComparesSignedThresholds) {
    // Thresholds -100 and 1500 written as the window does at 12 bits (FF 9C, 05 DC);
    // persistence 1.
    const struct {
        double irAfterStep;
        int32_t reading;
        bool flag;
    } cases[] = {{112.5, -52, false}, {150, -205, true}};
    // The row at -52 tells signed from unsigned comparison. Taken as unsigned, its bits FFCC are
    // 65484, above 1500, and the flag would rise. As a signed value it lies between -100 and 1500
    // and leaves the pin high.
    for (auto c : cases) {
        SCOPED_TRACE(c.reading);
        mount(Scene::scripted([c](uint64_t t) { return Light{.infrared = t < 3000 ? 100.0 : c.irAfterStep}; },
                              clock.nowUs()),
              Tsr63118::Options::tsr63111());
        put(4, {0x9C, 0xFF, 0xDC, 0x05});
        configure(kProxOnce, kScheme1 | kBits12);
        clock.advanceMs(8);
        EXPECT_EQ(signedData(), c.reading);
        EXPECT_EQ(pin(), c.flag);
    }
}

// The window's interrupt test, as the wire sees it: a proximity operation in scheme 1 at
// 16 bits with thresholds 1499 and 25000, a target that comes close and goes away again; the
// test records proximity, clears the flag by reading registers 0 and 1, and samples PB7.
TEST_F(Tsr63118Test, ScriptedTargetDrivesTheInterruptTest) {
    const uint64_t t0 = clock.nowUs();
    const uint64_t nearFrom = 2'000'000, nearUntil = 4'000'000;
    auto script = [=](uint64_t t) {
        const bool near = t >= nearFrom && t < nearUntil;
        return Light{.ambientLux = 200, .infrared = 60, .reflectance = 0.5, .distanceMm = near ? 5.0 : 300.0};
    };
    mount(Scene::scripted(script, t0), Tsr63118::Options::tsr63111());
    thresholds(1499, 25000);
    // Persistence field 1 asks for four results outside the thresholds, so at 90 ms each the flag
    // needs about 360 ms after a clear.
    configure(kProxCont | 1, kScheme1 | k327kHz | k50mA | kBits16);

    auto recordProx = [&] {
        clock.advanceMs(3);
        return signedData();
    };
    bool asserted = false;
    // The level is kept in a variable shared by the helpers below, because the loops decide by the
    // last sampled level and not by the pin itself.
    auto sample = [&] {
        clock.advanceMs(3);
        asserted = pin();
    };
    auto clear = [&] {
        clock.advanceMs(3);
        get(0, 2, 3);
        sample();
    };
    // At most 2000 samples 3 ms apart, so six simulated seconds, which covers the target's whole
    // visit. ASSERT_EQ returns from this lambda alone; the surrounding loop carries on and is
    // bounded by its own pass count.
    auto waitFor = [&](bool level) {
        for (int i = 0; i < 2000 && asserted != level; ++i) sample();
        ASSERT_EQ(asserted, level) << "PB7 never changed";
    };
    const double low = 1499;

    recordProx();
    clear();
    clock.advanceMs(120);
    int prox0 = recordProx();
    clear();
    // Case 1: wait for an interrupt with the target close.
    for (int pass = 0; pass < 100 && low * 1.2 >= prox0; ++pass) {
        clear();
        // Dropping the stored level makes waitFor take at least one fresh sample instead of
        // returning on an old one.
        asserted = false;
        waitFor(true);
        prox0 = recordProx();
    }
    EXPECT_GT(prox0, 25000);
    EXPECT_GE(clock.nowUs() - t0, nearFrom);
    EXPECT_LT(clock.nowUs() - t0, nearUntil);
    // Case 2: wait for an interrupt with the target gone again.
    int prox1 = 0;
    int pass = 0;
    // The body runs at least once, since prox1 has no useful value before the first recording. It
    // ends when a reading falls to 2248.5 or less, 1.5 times the low threshold, and the checks
    // after it require a value below 1499.
    do {
        prox1 = recordProx();
        for (int i = 0; i < 100 && asserted; ++i) clear();
        ASSERT_FALSE(asserted) << "the flag would not clear";
        waitFor(true);
        prox1 = recordProx();
    } while (prox1 > low * 1.5 && ++pass < 100);
    EXPECT_LT(prox1, 1499);
    EXPECT_GE(clock.nowUs() - t0, nearUntil);
}

// --- the second pair: options of the same model ------------------------------------------

TEST_F(Tsr63118Test, SecondPairMeasuresOnlyWhatItsWindowOffers) {
    // Light 300, IR 200, a target sending back 200 lux-equivalent at 100 mA DC; 12 bits, 1000.
    const Light light{.ambientLux = 300, .infrared = 200, .reflectance = 0.02, .distanceMm = 10};
    const struct {
        const char* name;
        Tsr63118::Options options;
        uint8_t r0, r1;
        uint16_t expected;
    } cases[] = {
        {"TSR63121 IR", Tsr63118::Options::tsr63121(), kIrOnce, kBits12, 819},
        {"TSR63121 prox, no package offset", Tsr63118::Options::tsr63121(), kProxOnce | 1,
         kScheme1 | kBits12 | k100mA, 819},
        {"TSR63121 has no light sensor", Tsr63118::Options::tsr63121(), kAlsOnce, kBits12, 0},
        {"TSR63123 light", Tsr63118::Options::tsr63123(), kAlsOnce, kBits12, 1228},
        {"TSR63123 IR", Tsr63118::Options::tsr63123(), kIrOnce, kBits12, 819},
        {"TSR63123 has no emitter", Tsr63118::Options::tsr63123(), kProxOnce, kBits12 | k100mA, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mount(Scene::fixed(light), c.options);
        configure(c.r0, c.r1);
        clock.sleepMs(8);
        EXPECT_EQ(data(), c.expected);
    }
}

TEST_F(Tsr63118Test, SecondPairWritesLandAlikeWithEitherAddressByte) {
    // The TSR63121 window writes with 0x88, the TSR63123 window with 0x89 and a count of 0.
    for (uint8_t address : {uint8_t(0x88), uint8_t(0x89)}) {
        SCOPED_TRACE(int(address));
        mount(Scene::fixed({.infrared = 3000}), Tsr63118::Options::tsr63121());
        ASSERT_EQ(send(kI2cOutPipe, {0, address, 4, 0x64, 0x00, 0xDC, 0x05}), usbkit::WD_STATUS_SUCCESS);
        ASSERT_EQ(send(kI2cOutPipe, {0, address, 8, 0x01}), usbkit::WD_STATUS_SUCCESS);
        // 0xC0 is continuous infrared with persistence field 0; 0x64 is 327.7 kHz, 50 mA and 12
        // bits. It goes last so that the thresholds are in place before the first result.
        ASSERT_EQ(send(kI2cOutPipe, {0, address, 0, 0xC0, 0x64}), usbkit::WD_STATUS_SUCCESS);
        // This read starts at register 4 and so leaves the flag alone; only registers 0 and 1
        // clear it.
        EXPECT_EQ(get(4, 5), (Bytes{0x64, 0x00, 0xDC, 0x05, 0x01})) << "thresholds 100/1500, R8 kept";
        clock.sleepMs(8);
        EXPECT_EQ(data(), 4095) << "IR Cont at 12 bits, saturated";
        EXPECT_TRUE(pin()) << "above 1500 with persistence 1";
        EXPECT_EQ(get(0, 2), (Bytes{0xC4, 0x64})) << "the flag in R0 bit 2, cleared by this read";
        EXPECT_FALSE(pin());
    }
}

TEST_F(Tsr63118Test, TimeBaseReadsTheConversionCyclesUnderInternalTiming) {
    const struct {
        uint8_t bits;
        // The count is 2^N, so 4096, 256 and 16, except at 16 bits, where 65536 does not fit the
        // register and reads as 65535.
        uint16_t cycles;
        uint32_t waitMs;
    } cases[] = {{kBits16, 65535, 118}, {kBits12, 4096, 8}, {kBits8, 256, 0}, {kBits4, 16, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(int(c.bits));
        mount(Scene::fixed({.ambientLux = 300}), Tsr63118::Options::tsr63123());
        configure(kAlsOnce | kTimeBase, c.bits);
        clock.sleepMs(c.waitMs);
        EXPECT_EQ(data(), c.cycles);
    }
}

// --- scene -------------------------------------------------------------------------------

TEST(Scene, FixedAndScriptedScenesAreExact) {
    Scene fixed = Scene::fixed({.ambientLux = 12, .infrared = 3, .reflectance = 0.5, .distanceMm = 7});
    for (uint64_t t : {0ull, 1000ull, 99'000'000ull}) {
        const Light l = fixed.sample(t);
        EXPECT_EQ(l.ambientLux, 12);
        EXPECT_EQ(l.infrared, 3);
        EXPECT_EQ(l.reflectance, 0.5);
        EXPECT_EQ(l.distanceMm, 7);
    }
    Scene scripted = Scene::scripted([](uint64_t t) { return Light{.distanceMm = double(t)}; }, 1000);
    EXPECT_EQ(scripted.sample(500).distanceMm, 0) << "before the origin counts as the origin";
    // Scripts receive the time since their origin: 1700 - 1000 = 700. For earlier times the
    // difference is held at 0 instead of wrapping as an unsigned value.
    EXPECT_EQ(scripted.sample(1700).distanceMm, 700);
}

// Two scenes built alike have to agree sample by sample, which is what makes runs repeatable. The
// limits then bound the movement from both sides: the mean within 3 % of the base level, the
// spread between 5 % and 30 % of it.
TEST(Scene, BenchLightMovesAroundItsLevelAndRepeats) {
    Scene a = Scene::bench(), b = Scene::bench();
    const Light base = a.base(0);
    double sum = 0, lowest = 1e9, highest = 0;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        const uint64_t t = uint64_t(i) * 10'000;  // 20 s
        const Light l = a.sample(t);
        EXPECT_EQ(l.ambientLux, b.sample(t).ambientLux) << "same seed, same run";
        sum += l.ambientLux;
        lowest = std::min(lowest, l.ambientLux);
        highest = std::max(highest, l.ambientLux);
    }
    EXPECT_NEAR(sum / n, base.ambientLux, base.ambientLux * 0.03);
    EXPECT_GT(highest - lowest, base.ambientLux * 0.05) << "the chart has something to show";
    EXPECT_LT(highest - lowest, base.ambientLux * 0.3);
    // The drift: a quarter period in, the light is up by about 4 %.
    Scene drift = Scene::fixed({.ambientLux = 100});
    // The amplitude is a fraction and the period is in seconds: a quarter of 30 s is 7.5 s, where
    // 100 lux reaches 104, and at three quarters it is down to 96.
    drift.setDrift(0.04, 30);
    EXPECT_NEAR(drift.sample(7'500'000).ambientLux, 104, 1e-9);
    EXPECT_NEAR(drift.sample(22'500'000).ambientLux, 96, 1e-9);
}

TEST_F(Tsr63118Test, BenchSceneGivesAMovingReading) {
    mount(Scene::bench());
    configure(kAlsCont, kBits12);
    std::set<uint16_t> readings;
    for (int i = 0; i < 20; ++i) {
        // 10 ms is longer than a 5625 microsecond conversion, so at least one new result lies
        // between two reads. The set keeps distinct values, and more than five of twenty must
        // differ.
        clock.advanceMs(10);
        readings.insert(data());
    }
    EXPECT_GT(readings.size(), 5u);
    // 1310 counts at 12 bits and 1000 lux correspond to about 320 lux; the readings may move 131
    // counts either way.
    for (uint16_t r : readings) EXPECT_NEAR(r, 1310, 1310 * 0.1);
}

}  // namespace
