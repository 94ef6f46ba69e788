/*
 * Turns a text such as 44:10,11 into a device address and the first of two adjoining registers,
 * all in hex, or into a reason for refusing it.
 */
#include "hw_registers.h"

#include <cstdlib>

namespace usbtest {

namespace {

bool hexByte(const std::string& s, unsigned long limit, unsigned long* v) {
    if (s.empty() || s.size() > 2) return false;
    char* end = nullptr;
    *v = std::strtoul(s.c_str(), &end, 16);
    // strtoul stops at the first character it cannot use: 4G leaves end on the G and is refused.
    return *end == '\0' && *v <= limit;
}

bool parse(const std::string& text, BoardRig::WritableRegisters* out) {
    const size_t colon = text.find(':'), comma = text.find(',');
    // The comma must follow the colon, or the length of the middle field below would wrap around.
    if (colon == std::string::npos || comma == std::string::npos || comma < colon) return false;
    unsigned long addr = 0, first = 0, second = 0;
    // The first register stops at 0xFE so that its successor still fits a byte.
    if (!hexByte(text.substr(0, colon), 0x7F, &addr) ||
        !hexByte(text.substr(colon + 1, comma - colon - 1), 0xFE, &first) ||
        !hexByte(text.substr(comma + 1), 0xFF, &second) || second != first + 1)
        return false;
    out->addr7 = static_cast<uint8_t>(addr);
    out->first = static_cast<uint8_t>(first);
    return true;
}

}  // namespace

// whyNot is written only on refusal and must not be null then.
std::optional<BoardRig::WritableRegisters> ParseHwRegisters(const char* text, std::string* whyNot) {
    if (!text || !*text) {
        *whyNot =
            "LUXBENCH_HW_REGISTERS is not set (device:register,register that are safe to write, e.g. "
            "44:10,11): the register cases write nothing";
        return std::nullopt;
    }
    BoardRig::WritableRegisters r;
    if (!parse(text, &r)) {
        *whyNot = std::string("LUXBENCH_HW_REGISTERS=\"") + text +
                  "\": expected a 7-bit address and two registers that follow each other, e.g. 44:10,11";
        return std::nullopt;
    }
    return r;
}

}  // namespace usbtest
