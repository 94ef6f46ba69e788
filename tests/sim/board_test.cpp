// The adapter's wire protocol, driven through the backend as the kit drives it.
#include <thread>

#include "simfixture.h"

using namespace simtest;
using sim::kGpioInPipe;
using sim::kGpioOutPipe;
using sim::kI2cInPipe;
using sim::kI2cOutPipe;

namespace {

// Sends raw requests through the simulated backend and checks the reply bytes, the chip registers
// and the interrupt pin that follow. An I2C request is a read count, an address byte and data,
// answered by a status count and any bytes read; a GPIO request is four bytes, answered by 25. A
// request leaves its reply pending on the paired in pipe until it is read or replaced, so tests
// send first and receive after. Small chip subclasses refuse bytes or record the clock, and the
// last test calls the board directly from two threads.
class I2cProtocol : public SimFixture {};

struct I2cCase {
    const char* name;
    std::vector<Bytes> before;  // requests sent (and answered) first
    Bytes request;
    Bytes reply;
    // Looked up in the chip at 0x44 even when the request names another address, which is how the
    // absent device case shows that its write landed nowhere.
    std::vector<std::pair<uint8_t, uint8_t>> regsAfter;  // register, value
};

// A write's status counts the address too, so 0x88, 0x10, 0xAB gives 3, while a read's status
// counts data bytes only. The register pointer moves on with each byte: three bytes written from
// 0x10 leave it at 0x13, so a read without a register byte then returns two zeros.
TEST_F(I2cProtocol, RequestsAndReplies) {
    const I2cCase cases[] = {
        {"register write acks address, register and value", {}, {0, 0x88, 0x10, 0xAB}, {3}, {{0x10, 0xAB}}},
        {"write count byte is ignored", {}, {7, 0x88, 0x10, 0xAB}, {3}, {{0x10, 0xAB}}},
        {"pointer write", {}, {1, 0x88, 0x05}, {2}, {}},
        {"address only", {}, {0, 0x88}, {1}, {}},
        {"auto-increment write", {}, {0, 0x88, 0x20, 1, 2, 3}, {5}, {{0x20, 1}, {0x21, 2}, {0x22, 3}}},
        {"write wraps at 256", {}, {0, 0x88, 0xFF, 0xA, 0xB}, {4}, {{0xFF, 0xA}, {0x00, 0xB}}},
        {"read with register byte",
         {{0, 0x88, 0x10, 0xAB, 0xCD, 0xEF}},
         {2, 0x89, 0x10},
         {2, 0xAB, 0xCD},
         {}},
        {"read from the pointer left by a write",
         {{0, 0x88, 0x10, 0xAB, 0xCD, 0xEF}},
         {2, 0x89},
         {2, 0x00, 0x00},
         {}},
        {"read continues after the previous read",
         {{0, 0x88, 0x10, 0xAB, 0xCD, 0xEF}, {1, 0x89, 0x10}},
         {2, 0x89},
         {2, 0xCD, 0xEF},
         {}},
        {"read wraps at 256", {{0, 0x88, 0xFF, 0xA, 0xB, 0xC}}, {3, 0x89, 0xFF}, {3, 0xA, 0xB, 0xC}, {}},
        {"read of zero bytes", {}, {0, 0x89, 0x00}, {0}, {}},
        {"absent device write", {}, {0, 0x90, 0x10, 0xAB}, {0}, {{0x10, 0x00}}},
        {"absent device read", {}, {2, 0x91, 0x00}, {0}, {}},
        {"request without address", {}, {2}, {0}, {}},
    };
    for (const I2cCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new chip per case, so registers and pointer left by one row cannot decide the next.
        backend.board()->mount(0x44, std::make_shared<sim::RegisterFileChip>());
        for (const Bytes& b : c.before) {
            ASSERT_EQ(send(kI2cOutPipe, b), usbkit::WD_STATUS_SUCCESS);
            reply(kI2cInPipe);
        }
        ASSERT_EQ(send(kI2cOutPipe, c.request), usbkit::WD_STATUS_SUCCESS);
        EXPECT_EQ(reply(kI2cInPipe), c.reply);
        for (auto [reg, value] : c.regsAfter) EXPECT_EQ(chip().reg(reg), value) << "register " << int(reg);
    }
}

// A chip that refuses data after its first byte and stops a read after one byte.
class StubbornChip : public sim::RegisterFileChip {
public:
    // Passes on at most acceptBytes bytes, and the count returned is what the base class took of
    // that shortened span. The minimum keeps first() within the span when the request is shorter
    // than the limit.
    size_t write(std::span<const uint8_t> bytes) override {
        return RegisterFileChip::write(bytes.first(std::min<size_t>(bytes.size(), acceptBytes)));
    }
    std::vector<uint8_t> read(size_t n) override { return RegisterFileChip::read(std::min<size_t>(n, 1)); }
    size_t acceptBytes = 1;
};

// With one byte accepted, the write reports 2 for address and register, and 0x55 is never stored,
// so the read that follows finds 0x00. With none accepted, the register byte of a read is refused
// and the read itself does not start.
TEST_F(I2cProtocol, StatusCountsWhatTheChipTook) {
    auto stubborn = std::make_shared<StubbornChip>();
    // The address byte is the 7-bit address shifted left, plus 1 for a read: 0x30 becomes 0x60 and
    // 0x61.
    backend.board()->mount(0x30, stubborn);
    send(kI2cOutPipe, {0, 0x60, 0x01, 0x55, 0x66});
    EXPECT_EQ(reply(kI2cInPipe), (Bytes{2})) << "address and register only";
    send(kI2cOutPipe, {3, 0x61, 0x01});
    EXPECT_EQ(reply(kI2cInPipe), (Bytes{1, 0x00})) << "fewer bytes read than asked";
    stubborn->acceptBytes = 0;
    send(kI2cOutPipe, {1, 0x61, 0x01});
    EXPECT_EQ(reply(kI2cInPipe), (Bytes{0})) << "refused register byte: no read";
}

// A NAKing chip stays mounted and keeps its registers, so clearing the flag is enough to make it
// answer again. An unmounted one is gone from the board, yet both look the same on the wire:
// status 0.
TEST_F(I2cProtocol, NakAndMounting) {
    backend.board()->setNak(0x44, true);
    send(kI2cOutPipe, {0, 0x88, 0x10, 0xAB});
    EXPECT_EQ(reply(kI2cInPipe), (Bytes{0}));
    send(kI2cOutPipe, {1, 0x89, 0x10});
    EXPECT_EQ(reply(kI2cInPipe), (Bytes{0}));
    EXPECT_EQ(chip().reg(0x10), 0x00) << "a NAKed write changes nothing";
    backend.board()->setNak(0x44, false);
    send(kI2cOutPipe, {0, 0x88, 0x10, 0xAB});
    EXPECT_EQ(reply(kI2cInPipe), (Bytes{3}));

    backend.board()->unmount(0x44);
    EXPECT_EQ(backend.board()->device(0x44), nullptr);
    send(kI2cOutPipe, {0, 0x88, 0x10});
    EXPECT_EQ(reply(kI2cInPipe), (Bytes{0}));
    backend.board()->mount(0x39, std::make_shared<sim::RegisterFileChip>());
    backend.board()->mount(0x29, std::make_shared<sim::RegisterFileChip>());
    backend.board()->unmountAll();
    // 0x72 is the write address of 0x39, one of the two chips just removed.
    send(kI2cOutPipe, {0, 0x72, 0x10});
    EXPECT_EQ(reply(kI2cInPipe), (Bytes{0}));
}

class GpioProtocol : public SimFixture {};

struct GpioCase {
    const char* name;
    Bytes request;  // B data, C data, B enables, C enables
    bool interrupt;
    uint8_t portB, portC;
};

// An enabled bit reads its data bit and an input reads high, except PB7 under an interrupt. The
// two lowest bits of port C follow their data bits even when not enabled. For data 0x05 with
// enables 0x0F, port B reads 0xF5; for 0x10 with 0x30, port C has bit 4 high, bit 5 low, bits 0
// and 1 low and the rest high, which is 0xDC.
TEST_F(GpioProtocol, PinLevels) {
    const GpioCase cases[] = {
        {"all inputs read high", {0xFF, 0xFF, 0x00, 0x00}, false, 0xFF, 0xFF},
        {"interrupt pulls PB7 low", {0xFF, 0xFF, 0x00, 0x00}, true, 0x7F, 0xFF},
        {"inputs ignore their data bits", {0x00, 0x00, 0x00, 0x00}, false, 0xFF, 0xFC},
        {"outputs read their data", {0x05, 0x10, 0x0F, 0x30}, false, 0xF5, 0xDC},
        {"driven PB7 reads its data bit", {0x80, 0x00, 0x80, 0x00}, true, 0xFF, 0xFC},
        {"LEDs follow their data bits", {0x00, 0x02, 0x00, 0x00}, false, 0xFF, 0xFE},
        {"long request uses four bytes", {0, 0, 0, 0, 2}, true, 0x7F, 0xFC},
        {"short request: missing bytes 0", {0x00, 0x01}, false, 0xFF, 0xFD},
    };
    for (const GpioCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in both directions because the same chip serves all rows.
        chip().setInterrupt(c.interrupt);
        ASSERT_EQ(send(kGpioOutPipe, c.request), usbkit::WD_STATUS_SUCCESS);
        // The 0xEE fill proves that the zeros checked after byte 3 were delivered and not left
        // over in the buffer.
        Received r = receive(kGpioInPipe, 25, 0xEE);
        ASSERT_EQ(r.status, usbkit::WD_STATUS_SUCCESS);
        ASSERT_EQ(r.transferred, 25u);
        EXPECT_EQ(r.bytes[0], c.portB);
        EXPECT_EQ(r.bytes[1], c.portC);
        Bytes req = c.request;
        // Pads a short request with zeros and cuts a long one, as the board does: {0x00, 0x01}
        // becomes {0, 1, 0, 0}.
        req.resize(4, 0);
        EXPECT_EQ(r.bytes[2], req[2]);
        EXPECT_EQ(r.bytes[3], req[3]);
        EXPECT_EQ(Bytes(r.bytes.begin() + 4, r.bytes.end()), Bytes(21, 0));
    }
}

// The chip at 0x44 stays mounted with its interrupt off, so the low level comes from 0x39 alone
// and goes away with it.
TEST_F(GpioProtocol, AnyMountedChipDrivesTheInterruptLine) {
    auto other = std::make_shared<sim::RegisterFileChip>();
    backend.board()->mount(0x39, other);
    other->setInterrupt(true);
    send(kGpioOutPipe, {0xFF, 0xFF, 0x00, 0x00});
    EXPECT_EQ(reply(kGpioInPipe)[0], 0x7F);
    backend.board()->unmount(0x39);
    send(kGpioOutPipe, {0xFF, 0xFF, 0x00, 0x00});
    EXPECT_EQ(reply(kGpioInPipe)[0], 0xFF);
}

class PendingReplies : public SimFixture {};

// The write's own reply, {3}, is lost, but the write has taken effect: the read returns the 0x42
// it stored.
TEST_F(PendingReplies, NewRequestReplacesTheReply) {
    send(kI2cOutPipe, {0, 0x88, 0x10, 0x42});
    send(kI2cOutPipe, {1, 0x89, 0x10});
    EXPECT_EQ(reply(kI2cInPipe), (Bytes{1, 0x42}));
    EXPECT_EQ(receive(kI2cInPipe).status, usbkit::WD_TIME_OUT_EXPIRED) << "a reply is taken once";
}

// The GPIO request goes out while the I2C reply is still pending, and must not replace it.
TEST_F(PendingReplies, PipePairsAreApart) {
    send(kI2cOutPipe, {0, 0x88, 0x10});
    send(kGpioOutPipe, {0xFF, 0xFF, 0x00, 0x00});
    EXPECT_EQ(reply(kI2cInPipe), (Bytes{2}));
    EXPECT_EQ(reply(kGpioInPipe).size(), 25u);
}

TEST_F(PendingReplies, BufferSizesAndTimeOut) {
    // Longer than the reply: the reply's bytes, the rest of the buffer untouched.
    send(kI2cOutPipe, {0, 0x88, 0x10, 0x42});
    Received r = receive(kI2cInPipe, 4, 0xEE);
    EXPECT_EQ(r.status, usbkit::WD_STATUS_SUCCESS);
    EXPECT_EQ(r.transferred, 1u);
    EXPECT_EQ(r.bytes, (Bytes{3, 0xEE, 0xEE, 0xEE}));
    // Shorter than the reply: what fits, and the reply is gone.
    send(kGpioOutPipe, {0xFF, 0xFF, 0x00, 0x00});
    r = receive(kGpioInPipe, 2);
    EXPECT_EQ(r.transferred, 2u);
    EXPECT_EQ(receive(kGpioInPipe).status, usbkit::WD_TIME_OUT_EXPIRED);
    // Nothing asked: time-out, nothing delivered, buffer untouched.
    r = receive(kI2cInPipe, 3, 0xEE);
    EXPECT_EQ(r.status, usbkit::WD_TIME_OUT_EXPIRED);
    EXPECT_EQ(r.transferred, 0u);
    EXPECT_EQ(r.bytes, Bytes(3, 0xEE));
}

// The cut removes data, not the claim: the status byte still says 2 although a single byte arrives
// and the transfer succeeds. Only the transferred count shows the loss.
TEST_F(PendingReplies, ShortReplyFaultHitsOneReply) {
    chip().setReg(0x00, 0x11);
    chip().setReg(0x01, 0x22);
    backend.board()->shortenNextReply(1);
    send(kI2cOutPipe, {2, 0x89, 0x00});
    Received r = receive(kI2cInPipe, 3);
    EXPECT_EQ(r.status, usbkit::WD_STATUS_SUCCESS);
    EXPECT_EQ(r.transferred, 1u);
    EXPECT_EQ(r.bytes, (Bytes{2, 0, 0}));
    send(kI2cOutPipe, {2, 0x89, 0x00});
    EXPECT_EQ(reply(kI2cInPipe), (Bytes{2, 0x11, 0x22}));
}

TEST_F(PendingReplies, WrongPipes) {
    // None of these is one of the four pipes 0x01, 0x81, 0x02 and 0x82.
    for (usbkit::DWORD pipe : {0u, 3u, 0x80u, 0x83u, 0xFFu}) {
        SCOPED_TRACE(pipe);
        EXPECT_EQ(send(pipe, {0, 0x88}), usbkit::WD_PIPE_NOT_FOUND);
        EXPECT_EQ(receive(pipe).status, usbkit::WD_PIPE_NOT_FOUND);
    }
    // A pipe used against its direction.
    EXPECT_EQ(send(kI2cInPipe, {0, 0x88}), usbkit::WD_INVALID_PARAMETER);
    EXPECT_EQ(receive(kI2cOutPipe).status, usbkit::WD_INVALID_PARAMETER);
    // Refused requests are turned away before the board counts them.
    EXPECT_EQ(backend.board()->requestCount(kI2cOutPipe), 0);
}

// A chip that remembers the time it was last brought forward to.
class ClockedChip : public sim::RegisterFileChip {
public:
    // The board calls this with its clock's time during an exchange; keeping the value lets the
    // test see when.
    void tick(uint64_t nowUs) override { lastTickUs = nowUs; }
    uint64_t lastTickUs = 0;
};

// The fixture's clock starts at 5,000,000 us and transfers cost nothing, so 250 ms later the chip
// must see exactly 5,250,000. A nonzero transfer time would shift both expected values.
TEST_F(I2cProtocol, ChipsSeeTheSharedClock) {
    auto clocked = std::make_shared<ClockedChip>();
    backend.board()->mount(0x44, clocked);
    clock.advanceMs(250);
    send(kI2cOutPipe, {1, 0x89, 0x00});
    EXPECT_EQ(clocked->lastTickUs, 5'250'000u);
    clock.advanceMs(10);
    send(kGpioOutPipe, {0xFF, 0xFF, 0x00, 0x00});
    EXPECT_EQ(clocked->lastTickUs, 5'260'000u) << "the GPIO exchange brings the interrupt line up to date";
}

// The libusb backend serves the board from umockdev's thread while the test thread changes
// the bus: nothing may tear.
TEST(BoardThreads, BusChangesDuringExchanges) {
    sim::Board board;
    // Captures the board by reference, so the thread has to be joined before the board goes out of
    // scope.
    std::thread exchanges([&] {
        const uint8_t req[] = {1, 0x89, 0x00};
        uint8_t buf[8];
        size_t n = 0;
        for (int i = 0; i < 5000; ++i) {
            board.write(kI2cOutPipe, req, sizeof req);
            board.read(kI2cInPipe, buf, sizeof buf, &n);
        }
    });
    // Chips come, refuse and vanish at unpredictable points of the other loop, so no single reply
    // can be predicted and none is checked.
    for (int i = 0; i < 5000; ++i) {
        board.mount(0x44, std::make_shared<sim::RegisterFileChip>());
        board.setNak(0x44, i & 1);
        if (i % 3 == 0) board.unmountAll();
    }
    // Also needed for the count below, which is final only once the thread has ended. Requests
    // count whether or not a chip answered.
    exchanges.join();
    EXPECT_EQ(board.requestCount(kI2cOutPipe), 5000);
}

}  // namespace
