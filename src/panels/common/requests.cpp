#include "panels/common/requests.h"

#include <algorithm>

#include "link/link_state.h"
#include "link/pipes.h"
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

namespace {
void sendOut(const std::vector<uint8_t>& bytes) {
    lnk::PipeTransferRec& t = lnk::PipeTransfer();
    t.Prepare(lnk::Shared().I2cPipe, static_cast<uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), t.Buffer.begin());
    lnk::QuickWritePipe();
}
}  // namespace

void SendRegisterWrite(uint8_t address, uint8_t reg, std::initializer_list<uint8_t> data) {
    std::vector<uint8_t> out{0, address, reg};
    out.insert(out.end(), data.begin(), data.end());
    sendOut(out);
}

void SendCommand(uint8_t address, uint8_t command) {
    sendOut({0, address, command});
}

Reply SendRegisterRead(uint8_t count, uint8_t address, uint8_t reg, uint32_t replyLength) {
    sendOut({count, address, reg});
    lnk::PipeTransferRec& t = lnk::PipeTransfer();
    t.Prepare(lnk::Shared().I2cPipe + 128, replyLength);
    lnk::QuickReadPipe();
    Reply r;
    r.bytes = t.Buffer;
    r.bytes.resize(replyLength, 0);
    return r;
}

}  // namespace panels
