/*
 * Turns register and command accesses into framed link requests on the shared I2C pipe, and
 * brackets them with a console connect and disconnect unless the connection is kept. The yields
 * run pending events, so other handlers may change shared state before these calls return.
 */
#include "panels/common/requests.h"

#include <algorithm>

#include "link/link_state.h"
#include "panels/common/tool_windows.h"
#include "platform/forms/doevents.h"

namespace panels {

uint8_t AddressByte(Addr which) {
    return which == Addr::Read ? lnk::Shared().I2cReadAddr : lnk::Shared().I2cWriteAddr;
}

void Messages(int n) {
    for (int i = 0; i < n; ++i) forms::DoEvents();
}

void WrapOpen() {
    if (lnk::Shared().KeepConnected) return;
    ConsoleConnect();
    Messages();
}

void WrapClose() {
    if (lnk::Shared().KeepConnected) return;
    ConsoleDisconnect();
    Messages();
}

uint32_t SendRegisterWrite(lnk::TransferKind kind, uint8_t address, uint8_t reg,
                           std::initializer_list<uint8_t> data) {
    // The vector is filled with reg so that its first byte is the register; data then overwrites
    // the rest. Register 2 with FF 0F gives 02 FF 0F.
    std::vector<uint8_t> rest(1 + data.size(), reg);
    std::copy(data.begin(), data.end(), rest.begin() + 1);
    return lnk::Send(kind, lnk::Shared().I2cPipe, lnk::I2cRequest(0, address, rest));
}

uint32_t SendCommand(lnk::TransferKind kind, uint8_t address, uint8_t command) {
    return lnk::Send(kind, lnk::Shared().I2cPipe, lnk::I2cRequest(0, address, {command}));
}

Reply SendRegisterRead(lnk::TransferKind kind, uint8_t count, uint8_t address, uint8_t reg,
                       uint32_t replyLength) {
    return lnk::Exchange(kind, lnk::I2cRequest(count, address, {reg}), replyLength);
}

void MaskRecordedReply(size_t index, uint8_t mask) {
    auto& buf = lnk::PipeTransfer().Buffer;
    // A recorded reply too short to hold the index is left unchanged.
    if (buf.size() > index) buf[index] &= mask;
}

}  // namespace panels
