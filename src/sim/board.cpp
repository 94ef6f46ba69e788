#include "sim/board.h"

#include <algorithm>
#include <cstring>

#include "platform/clock/clock.h"
#include "sim/registerfilechip.h"

namespace sim {

using usbkit::DWORD;

namespace {
uint8_t clampStatus(size_t n) {
    return static_cast<uint8_t>(std::min<size_t>(n, 255));
}
}  // namespace

Board::Board() {
    bus_[kDefaultChipAddress] = std::make_shared<RegisterFileChip>();
}

Board::PipePair* Board::pairFor(DWORD pipe) {
    switch (pipe) {
        case kGpioOutPipe:
        case kGpioInPipe:
            return &gpio_;
        case kI2cOutPipe:
        case kI2cInPipe:
            return &i2c_;
        default:
            return nullptr;
    }
}

const Board::PipePair* Board::pairFor(DWORD pipe) const {
    return const_cast<Board*>(this)->pairFor(pipe);
}

DWORD Board::write(DWORD pipe, const uint8_t* data, size_t size) {
    if (pipe != kGpioOutPipe && pipe != kI2cOutPipe) return usbkit::WD_PIPE_NOT_FOUND;
    if (!data) size = 0;
    std::lock_guard lock(mutex_);
    PipePair& pair = *pairFor(pipe);
    pair.lastRequest.assign(data, data + size);
    ++pair.requests;
    pair.reply = pipe == kI2cOutPipe ? i2cExchange(data, size) : gpioExchange(data, size);
    return usbkit::WD_STATUS_SUCCESS;
}

DWORD Board::read(DWORD pipe, uint8_t* buf, size_t size, size_t* delivered) {
    if (delivered) *delivered = 0;
    if (pipe != kGpioInPipe && pipe != kI2cInPipe) return usbkit::WD_PIPE_NOT_FOUND;
    std::lock_guard lock(mutex_);
    PipePair& pair = *pairFor(pipe);
    if (!pair.reply) return usbkit::WD_TIME_OUT_EXPIRED;
    size_t sent = pair.reply->size();  // what the board puts on the bus
    if (shortReply_) {
        sent = std::min(sent, *shortReply_);
        shortReply_.reset();
    }
    const size_t room = buf ? size : 0;
    const size_t n = std::min(room, sent);
    if (n) std::memcpy(buf, pair.reply->data(), n);
    pair.reply.reset();
    if (delivered) *delivered = n;
    // A reply longer than the buffer is babble to a USB host: the transfer fails with what fit.
    return sent > room ? usbkit::WD_OVERFLOW : usbkit::WD_STATUS_SUCCESS;
}

// Byte 0 (the count) is what to read; byte 1 the address byte, its bit 0 the direction;
// the rest goes to the chip first. Status: bytes acknowledged incl. the address after a
// write, bytes read after a read.
std::vector<uint8_t> Board::i2cExchange(const uint8_t* data, size_t size) {
    if (size < 2) return {0};  // no address byte: nothing went on the bus
    const size_t count = data[0];
    const uint8_t addr7 = data[1] >> 1;
    const bool isRead = data[1] & 1;
    const std::span<const uint8_t> payload(data + 2, size - 2);

    auto it = bus_.find(addr7);
    if (it == bus_.end() || nak_.count(addr7)) return {0};
    I2cDevice& chip = *it->second;
    chip.tick(platform::CurrentClock().nowUs());
    if (!chip.acknowledges()) return {0};

    size_t acked = 0;
    if (!payload.empty()) acked = std::min(chip.write(payload), payload.size());
    if (!isRead) return {clampStatus(1 + acked)};

    // A refused register byte ends the transaction before the read starts.
    if (acked < payload.size()) return {0};
    std::vector<uint8_t> bytes = count ? chip.read(count) : std::vector<uint8_t>{};
    if (bytes.size() > count) bytes.resize(count);
    std::vector<uint8_t> reply;
    reply.reserve(1 + bytes.size());
    reply.push_back(clampStatus(bytes.size()));
    reply.insert(reply.end(), bytes.begin(), bytes.end());
    return reply;
}

// Request: port B data, port C data, port B enables, port C enables (missing bytes are 0).
// Reply: pin levels of B and C, then the enables echoed, then zeros.
std::vector<uint8_t> Board::gpioExchange(const uint8_t* data, size_t size) {
    uint8_t req[4] = {0, 0, 0, 0};
    std::memcpy(req, data, std::min<size_t>(size, 4));
    const uint8_t bData = req[0], cData = req[1], bEnable = req[2], cEnable = req[3];

    // An output pin reads what it drives; an input floats high on its pull-up, except PB7,
    // which the chips' interrupt output pulls low.
    uint8_t bLevels = (bData & bEnable) | static_cast<uint8_t>(~bEnable);
    if (!(bEnable & 0x80)) {
        const uint64_t now = platform::CurrentClock().nowUs();
        for (auto& [addr, chip] : bus_) chip->tick(now);
        if (interruptLineLocked()) bLevels &= 0x7F;
    }
    // The LEDs (bits 0 and 1) always show their data bits.
    constexpr uint8_t kLeds = 0x03;
    uint8_t cLevels = (cData & cEnable) | static_cast<uint8_t>(~cEnable);
    cLevels = static_cast<uint8_t>((cLevels & ~kLeds) | (cData & kLeds));

    std::vector<uint8_t> reply(kGpioReplySize, 0);
    reply[0] = bLevels;
    reply[1] = cLevels;
    reply[2] = bEnable;
    reply[3] = cEnable;
    return reply;
}

bool Board::replyPending(DWORD inPipe) const {
    std::lock_guard lock(mutex_);
    const PipePair* pair = pairFor(inPipe);
    return pair && pair->reply.has_value();
}

void Board::clearReplies() {
    std::lock_guard lock(mutex_);
    gpio_.reply.reset();
    i2c_.reply.reset();
}

void Board::mount(uint8_t addr7, std::shared_ptr<I2cDevice> device) {
    std::lock_guard lock(mutex_);
    if (device)
        bus_[addr7] = std::move(device);
    else
        bus_.erase(addr7);
}

void Board::unmount(uint8_t addr7) {
    std::lock_guard lock(mutex_);
    bus_.erase(addr7);
}

void Board::unmountAll() {
    std::lock_guard lock(mutex_);
    bus_.clear();
}

std::shared_ptr<I2cDevice> Board::device(uint8_t addr7) const {
    std::lock_guard lock(mutex_);
    auto it = bus_.find(addr7);
    return it == bus_.end() ? nullptr : it->second;
}

bool Board::interruptLineLocked() const {
    return std::any_of(bus_.begin(), bus_.end(), [](const auto& e) { return e.second->interruptAsserted(); });
}

bool Board::interruptLine() const {
    std::lock_guard lock(mutex_);
    const uint64_t now = platform::CurrentClock().nowUs();
    for (auto& [addr, chip] : bus_) chip->tick(now);
    return interruptLineLocked();
}

void Board::withLock(const std::function<void()>& fn) const {
    std::lock_guard lock(mutex_);
    fn();
}

void Board::setNak(uint8_t addr7, bool nak) {
    std::lock_guard lock(mutex_);
    if (nak)
        nak_.insert(addr7);
    else
        nak_.erase(addr7);
}

void Board::shortenNextReply(size_t k) {
    std::lock_guard lock(mutex_);
    shortReply_ = k;
}

std::vector<uint8_t> Board::lastRequest(DWORD outPipe) const {
    std::lock_guard lock(mutex_);
    const PipePair* pair = pairFor(outPipe);
    return pair ? pair->lastRequest : std::vector<uint8_t>{};
}

int Board::requestCount(DWORD outPipe) const {
    std::lock_guard lock(mutex_);
    const PipePair* pair = pairFor(outPipe);
    return pair ? pair->requests : 0;
}

}  // namespace sim
