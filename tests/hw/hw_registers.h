// What LUXBENCH_HW_REGISTERS says about the registers the bench binary may write.
#pragma once

#include <optional>
#include <string>

#include "board_rig.h"

namespace usbtest {

// The variable's text ("44:10,11": a 7-bit address, then the first register and the one after
// it, all hex), nullptr when it is not set. nullopt, with the reason in whyNot, when the
// register cases must write nothing.
std::optional<BoardRig::WritableRegisters> ParseHwRegisters(const char* text, std::string* whyNot);

}  // namespace usbtest
