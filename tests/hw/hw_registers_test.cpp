// The bench binary writes registers only where LUXBENCH_HW_REGISTERS says it may: every text
// that is not a 7-bit address and two registers that follow each other writes nothing.
#include "hw_registers.h"

#include <gtest/gtest.h>

namespace usbtest {
namespace {

TEST(HwRegisters, OnlyAnAddressAndTwoFollowingRegistersAreWritable) {
    struct Case {
        const char* text;
        bool writable;
        uint8_t addr7 = 0, first = 0;
    };
    const Case cases[] = {
        {"44:10,11", true, 0x44, 0x10},
        {"7f:fe,ff", true, 0x7F, 0xFE},
        {"0:0,1", true, 0x00, 0x00},
        {"23:A0,a1", true, 0x23, 0xA0},
        {nullptr, false},
        {"", false},
        {"44", false},
        {"44:10", false},
        {"44,10:11", false},
        {"44:10,12", false},  // not the register after the first
        {"44:11,10", false},
        {"44:ff,100", false},
        {"80:10,11", false},  // not a 7-bit address
        {"144:10,11", false},
        {"44:10,11x", false},
        {"g4:10,11", false},
        {":10,11", false},
        {"44:,11", false},
        {"44:10,", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "unset");
        std::string whyNot;
        const auto r = ParseHwRegisters(c.text, &whyNot);
        ASSERT_EQ(r.has_value(), c.writable) << whyNot;
        if (c.writable) {
            EXPECT_EQ(r->addr7, c.addr7);
            EXPECT_EQ(r->first, c.first);
        }
    }
}

TEST(HwRegisters, TheReasonNamesTheVariableAndWhatItExpects) {
    std::string whyNot;
    EXPECT_FALSE(ParseHwRegisters(nullptr, &whyNot));
    EXPECT_EQ(whyNot,
              "LUXBENCH_HW_REGISTERS is not set (device:register,register that are safe to write, e.g. "
              "44:10,11): the register cases write nothing");
    EXPECT_FALSE(ParseHwRegisters("44:10,12", &whyNot));
    EXPECT_EQ(whyNot,
              "LUXBENCH_HW_REGISTERS=\"44:10,12\": expected a 7-bit address and two registers that follow "
              "each other, e.g. 44:10,11");
}

}  // namespace
}  // namespace usbtest
