/*
 * Builds I2C requests and carries them and their replies over the pipes with the routine of the
 * chosen TransferKind. Send and Receive each fill a local record, copy it to the shared one and
 * run the transfer on the local one. Exchange and RawExchange join the two into a request with its
 * reply.
 */
#include "link/exchange.h"

#include <optional>

#include "link/link_state.h"
#include "link/pipes.h"
#include "platform/forms/doevents.h"

namespace lnk {

namespace {
// The count is passed through, not derived from n: count 1, address 0x89 and one byte 0x00 give 01
// 89 00.
std::vector<uint8_t> framed(uint8_t count, uint8_t address, const uint8_t* rest, size_t n) {
    std::vector<uint8_t> out(2 + n);
    out[0] = count;
    out[1] = address;
    for (size_t i = 0; i < n; ++i) out[2 + i] = rest[i];
    return out;
}
}  // namespace

std::vector<uint8_t> I2cRequest(uint8_t count, uint8_t address, std::initializer_list<uint8_t> rest) {
    return framed(count, address, rest.begin(), rest.size());
}

std::vector<uint8_t> I2cRequest(uint8_t count, uint8_t address, const std::vector<uint8_t>& rest) {
    return framed(count, address, rest.data(), rest.size());
}

namespace {

uint32_t transfer(TransferKind kind, PipeTransferRec& rec, bool read) {
    switch (kind) {
        case TransferKind::Quick:
            return QuickTransfer(rec, read);
        case TransferKind::Guarded:
            return GuardedTransfer(rec, read);
        case TransferKind::Window:
            return read ? WindowReadTransfer(rec) : WindowWriteTransfer(rec);
        case TransferKind::Raw:
            break;
    }
    return RawTransfer(rec, read);
}

PipeTransferRec record(uint32_t pipe, std::vector<uint8_t> bytes) {
    PipeTransferRec rec;
    rec.PipeNum = pipe;
    // Read before the move below empties bytes.
    rec.Count = static_cast<uint32_t>(bytes.size());
    rec.Buffer = std::move(bytes);
    return rec;
}

}  // namespace

uint32_t Send(TransferKind kind, uint32_t pipe, std::vector<uint8_t> bytes) {
    PipeTransferRec rec = record(pipe, std::move(bytes));
    // The shared record holds the request from the call on, as a caller filling it would leave it.
    PipeTransfer() = rec;
    return transfer(kind, rec, false);
}

Reply Receive(TransferKind kind, uint32_t pipe, uint32_t length) {
    PipeTransferRec rec = record(pipe, std::vector<uint8_t>(length, 0));
    PipeTransfer() = rec;
    Reply r;
    r.status = transfer(kind, rec, true);
    r.bytes = std::move(rec.Buffer);
    // Whatever size the transfer left, the caller gets exactly length bytes, the missing ones 0.
    r.bytes.resize(length, 0);
    r.transferred = rec.BytesTransferred;
    return r;
}

Reply Exchange(TransferKind kind, std::vector<uint8_t> request, uint32_t replyLength) {
    if (kind == TransferKind::Raw) return RawExchange(std::move(request), replyLength);
    // An optional, so that the scope opened in the if lasts until the function returns and covers
    // both transfers.
    std::optional<forms::TransferScope> held;
    if (kind == TransferKind::Quick) held.emplace();
    // Read once, so a handler that changes I2cPipe during a yield cannot split the exchange over
    // two pipes. With pipe 2 the reply comes from 130.
    const uint32_t pipe = Shared().I2cPipe;
    const uint32_t sent = Send(kind, pipe, std::move(request));
    Reply r = Receive(kind, pipe + 128, replyLength);
    // The write's failure outranks the read's outcome; the bytes read are still returned.
    if (sent != 0) r.status = sent;
    return r;
}

Reply RawExchange(std::vector<uint8_t> request, uint32_t replyLength) {
    // Must exist before Send, so that the yield between write and read falls inside it.
    forms::TransferScope held;
    const uint32_t pipe = Shared().I2cPipe;
    const uint32_t sent = Send(TransferKind::Raw, pipe, std::move(request));
    forms::DoEventsInTransfer();
    Reply r = Receive(TransferKind::Raw, pipe + 128, replyLength);
    if (sent != 0) r.status = sent;
    return r;
}

}  // namespace lnk
