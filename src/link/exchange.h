// I2C requests and their replies, by transfer kind.
//
// A request goes out by value on pipe I2cPipe; its reply comes back on I2cPipe + 128 into a
// fresh zero-filled buffer, so bytes a failed or short transfer did not deliver read as 0, and
// the caller gets the reply by value: nothing a handler does inside a yield can change what a
// caller sent or got. The shared record still holds the last request or reply afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace lnk {

enum class TransferKind {
    Quick,    // QuickWritePipe / QuickReadPipe: the sensor windows
    Guarded,  // GuardedWritePipe / GuardedReadPipe: the console, the script and GPIO windows
    Window,   // WindowWritePipe / WindowReadPipe: the windows that own their transfers
    Raw,      // bare kit transfers with one yield between request and reply: the sequence window
};

// The bytes of an I2C request: the count byte (bytes to read; in writes 0 or the number of
// bytes that follow, as the caller's protocol has it), the 8-bit address byte, then the
// register or command bytes and the data of a write.
std::vector<uint8_t> I2cRequest(uint8_t count, uint8_t address, std::initializer_list<uint8_t> rest = {});
std::vector<uint8_t> I2cRequest(uint8_t count, uint8_t address, const std::vector<uint8_t>& rest);

// What came back: the status (0 when every transfer of the exchange succeeded, else the first
// non-zero outcome, see pipes.h), the bytes (status byte first, exactly as many as asked for)
// and the number of bytes the adapter delivered.
struct Reply {
    uint32_t status = 0;
    std::vector<uint8_t> bytes;
    uint32_t transferred = 0;
    bool ok() const { return status == 0; }
    // Indexes beyond the reply read 0.
    uint8_t operator[](size_t i) const { return i < bytes.size() ? bytes[i] : 0; }
};

// One write of `bytes` on `pipe` with the kind's routine; returns its outcome.
uint32_t Send(TransferKind kind, uint32_t pipe, std::vector<uint8_t> bytes);
// One read of `length` bytes from `pipe` with the kind's routine.
Reply Receive(TransferKind kind, uint32_t pipe, uint32_t length);

// The request on I2cPipe, then a reply of replyLength bytes from I2cPipe + 128, the read made
// even when the write failed. The quick and raw kinds hold the two as one exchange across their
// yields (user input waits until the reply is in); the window-owned write's yield before its
// transfer stays an ordinary one.
Reply Exchange(TransferKind kind, std::vector<uint8_t> request, uint32_t replyLength);

// The raw exchange alone: kit write, one yield, kit read, both on DeviceHandle with their status
// in LastUsbStatus; no UsbOpened test, no ShpAttach paint, no CollectRunning change.
Reply RawExchange(std::vector<uint8_t> request, uint32_t replyLength);

}  // namespace lnk
