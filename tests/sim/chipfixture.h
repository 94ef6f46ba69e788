// A chip model mounted on the simulated board, driven with the requests the sensor windows
// send: register writes (0, A, register, values), bare commands (0, A, command) and register
// reads (n, A, register), with A the read address byte 0x89 unless a test says otherwise.
#pragma once

#include <memory>

#include "simfixture.h"

namespace simtest {

class ChipFixture : public SimFixture {
protected:
    template <class Chip>
    std::shared_ptr<Chip> mountAt(uint8_t addr7, std::shared_ptr<Chip> chip) {
        backend.board()->mount(addr7, chip);
        return chip;
    }

    // Register write: 0, A, first register, data bytes.
    void put(uint8_t reg, Bytes values) {
        Bytes req{0, address, reg};
        req.insert(req.end(), values.begin(), values.end());
        ASSERT_EQ(send(sim::kI2cOutPipe, req), usbkit::WD_STATUS_SUCCESS);
    }
    // A bare command byte (the sync 0x80 unless told).
    void sync(uint8_t command = 0x80) {
        ASSERT_EQ(send(sim::kI2cOutPipe, {0, address, command}), usbkit::WD_STATUS_SUCCESS);
    }
    // Register read: n, A, first register; the input is as long as the windows take it.
    Bytes get(uint8_t reg, uint8_t n, size_t inputLength = 6) {
        EXPECT_EQ(send(sim::kI2cOutPipe, {n, address, reg}), usbkit::WD_STATUS_SUCCESS);
        Received r = receive(sim::kI2cInPipe, inputLength);
        EXPECT_EQ(r.status, usbkit::WD_STATUS_SUCCESS);
        EXPECT_EQ(r.transferred, 1u + n);
        EXPECT_EQ(r.bytes[0], n) << "status: bytes read";
        return Bytes(r.bytes.begin() + 1, r.bytes.begin() + 1 + n);
    }
    // Two data registers from reg on, low byte first.
    uint16_t data(uint8_t reg = 2) {
        Bytes b = get(reg, 2, 3);
        return static_cast<uint16_t>(b[0] | b[1] << 8);
    }
    int32_t signedData(uint8_t reg = 2) { return static_cast<int16_t>(data(reg)); }
    // PB7 through the GPIO exchange: true while the chip pulls it low.
    bool pin() {
        EXPECT_EQ(send(sim::kGpioOutPipe, {0, 0, 0, 0}), usbkit::WD_STATUS_SUCCESS);
        Bytes b = reply(sim::kGpioInPipe);
        return b.size() == 25 && !(b[0] & 0x80);
    }

    uint8_t address = 0x89;
};

}  // namespace simtest
