// The sensor windows' I2C requests and the connection wrapping around them.
//
// The requests are framed and sent by link/exchange (byte 0 a count: the bytes to read, 0 in
// writes; byte 1 the 8-bit address byte; then the register or command byte and the data of a
// write), and every reply comes back by value with its status. Which address
// byte a request carries is the window's choice (the multi-function windows send the read
// address in every request), so every builder takes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "link/exchange.h"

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

// The reply of a read: its status, then the bytes (status byte first). Indexes beyond the reply
// read 0.
using Reply = lnk::Reply;

// Each builder takes the transfer kind of the chip's window and returns the outcome of its write
// (see link/pipes.h) or the reply; the forms without a kind use the quick routines, as the
// multi-function windows do.

// 0, address, register, data...: one write.
uint32_t SendRegisterWrite(lnk::TransferKind kind, uint8_t address, uint8_t reg,
                           std::initializer_list<uint8_t> data);
// 0, address, command: one write (the sync command 0x80 and its kin).
uint32_t SendCommand(lnk::TransferKind kind, uint8_t address, uint8_t command);
// count, address, register, then a reply of replyLength bytes, as one exchange.
Reply SendRegisterRead(lnk::TransferKind kind, uint8_t count, uint8_t address, uint8_t reg,
                       uint32_t replyLength);

inline uint32_t SendRegisterWrite(uint8_t address, uint8_t reg, std::initializer_list<uint8_t> data) {
    return SendRegisterWrite(lnk::TransferKind::Quick, address, reg, data);
}
inline uint32_t SendCommand(uint8_t address, uint8_t command) {
    return SendCommand(lnk::TransferKind::Quick, address, command);
}
inline Reply SendRegisterRead(uint8_t count, uint8_t address, uint8_t reg, uint32_t replyLength) {
    return SendRegisterRead(lnk::TransferKind::Quick, count, address, reg, replyLength);
}

// The transfer record keeps the last reply for whoever reads it there; some reads leave byte
// `index` of it masked (register 0's read-back keeps its interrupt flag alone). Call right
// after the read, before any yield.
void MaskRecordedReply(size_t index, uint8_t mask);

// The count byte of a data read that decodes `decoded` bytes: never fewer than the decode uses.
inline uint8_t DataReadCount(uint8_t readCount, uint8_t decoded) {
    return readCount < decoded ? decoded : readCount;
}

}  // namespace panels
