// A plain 256-register chip with an auto-incrementing register pointer: the board's default
// device, and the base for chip models that are register files with behaviour on top.
#pragma once

#include <array>

#include "sim/i2cdevice.h"

namespace sim {

class RegisterFileChip : public I2cDevice {
public:
    // The first byte sets the register pointer, the rest go to successive registers; the
    // pointer wraps at 256.
    size_t write(std::span<const uint8_t> bytes) override;
    // Bytes from the pointer onward, the pointer moving past each (wrapping at 256).
    std::vector<uint8_t> read(size_t n) override;
    bool interruptAsserted() const override { return interrupt_; }

    uint8_t reg(uint8_t index) const { return regs_[index]; }
    void setReg(uint8_t index, uint8_t value) { regs_[index] = value; }
    uint8_t pointer() const { return pointer_; }
    void setInterrupt(bool asserted) { interrupt_ = asserted; }

protected:
    // Hooks for models built on the register file: a register the host wrote, and a register
    // about to be read by the host (a model may refresh or clear it here).
    virtual void registerWritten(uint8_t index, uint8_t value) { (void)index, (void)value; }
    virtual void registerRead(uint8_t index) { (void)index; }

    std::array<uint8_t, 256> regs_{};

private:
    uint8_t pointer_ = 0;
    bool interrupt_ = false;
};

}  // namespace sim
