/*
 * Moves bytes between bus transactions and the register array through one pointer shared by both
 * directions, so a one-byte write picks where the next read begins.
 */
#include "sim/registerfilechip.h"

namespace sim {

size_t RegisterFileChip::write(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return 0;
    pointer_ = bytes[0];
    for (size_t i = 1; i < bytes.size(); ++i) {
        const uint8_t index = pointer_++;
        regs_[index] = bytes[i];
        // Runs after the store, so a hook can overwrite the value.
        registerWritten(index, bytes[i]);
    }
    return bytes.size();
}

std::vector<uint8_t> RegisterFileChip::read(size_t n) {
    std::vector<uint8_t> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t index = pointer_++;
        registerRead(index);
        out.push_back(regs_[index]);
    }
    return out;
}

}  // namespace sim
