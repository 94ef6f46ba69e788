// What the simulated board's I2C bus asks of a chip model. The board calls these with its
// own lock held, so a model needs no lock of its own as long as everything that touches it
// goes through the board (Board::withLock for code on another thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sim {

class I2cDevice {
public:
    virtual ~I2cDevice() = default;

    // Whether the chip answers its address at all; a chip that does not leaves every
    // transaction unacknowledged.
    virtual bool acknowledges() const { return true; }

    // A write transaction: the bytes after the address byte (never empty; an address-only
    // transaction does not reach the model). Returns how many of them the chip
    // acknowledged; it stops taking bytes after the first it refuses.
    virtual size_t write(std::span<const uint8_t> bytes) = 0;

    // A read transaction of n bytes. Fewer (or none) means the chip stopped early.
    virtual std::vector<uint8_t> read(size_t n) = 0;

    // The chip's interrupt output, wired to PB7 of the adapter (true = asserted, pin low).
    virtual bool interruptAsserted() const { return false; }

    // Called before every access with the shared clock's time (platform::CurrentClock),
    // so a model can run its conversions forward to now.
    virtual void tick(uint64_t nowUs) { (void)nowUs; }
};

}  // namespace sim
