// The sensor windows' I2C requests and the connection wrapping around them.
//
// A request goes out in the shared transfer record on pipe I2cPipe; a reply comes back on
// I2cPipe + 128 into a fresh zero-filled buffer, so bytes a failed or short transfer did not
// deliver read as 0. Byte 0 of a request is a count (the bytes to read; 0 in writes), byte 1 the
// 8-bit address byte, then the register or command byte and the data of a write. Which address
// byte a request carries is the window's choice (the multi-function windows send the read
// address in every request), so every builder takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace panels {

enum class Addr { Read, Write };
// I2cReadAddr or I2cWriteAddr as they stand now.
uint8_t AddressByte(Addr which);

// Lets the window message loop run n times.
void Messages(int n = 1);

// Unless KeepConnected is set: the console's cmdUSBConnect_Click (resp. cmdUSBDisconnect_Click),
// then one yield. The test is made afresh at every call.
void WrapOpen();
void WrapClose();

// The reply of a read: status byte first, then the bytes read. Indexes beyond the reply read 0.
struct Reply {
    std::vector<uint8_t> bytes;
    uint8_t operator[](size_t i) const { return i < bytes.size() ? bytes[i] : 0; }
};

// 0, address, register, data...: one QuickWritePipe.
void SendRegisterWrite(uint8_t address, uint8_t reg, std::initializer_list<uint8_t> data);
// 0, address, command: one QuickWritePipe (the sync command 0x80 and its kin).
void SendCommand(uint8_t address, uint8_t command);
// count, address, register with QuickWritePipe, then replyLength bytes with QuickReadPipe. The
// reply also stays in PipeTransfer().Buffer, where some callers pick it up.
Reply SendRegisterRead(uint8_t count, uint8_t address, uint8_t reg, uint32_t replyLength);

// The count byte of a data read that decodes `decoded` bytes: never fewer than the decode uses.
inline uint8_t DataReadCount(uint8_t readCount, uint8_t decoded) {
    return readCount < decoded ? decoded : readCount;
}

}  // namespace panels
