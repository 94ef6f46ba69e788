/*
 * Plays a USB driver that sees one adapter board, which can be plugged in and out. start() opens a
 * watch and sets a countdown; poll() delivers queued detach events, then counts down and attaches
 * the board under a new id. describe(), setInterface(), reset() and transfer() accept only the id
 * now attached, and transfer() passes its bytes on to the Board. mutex_ guards the state here and
 * is released before the board or the clock is used.
 */
#include "sim/simbackend.h"

#include <algorithm>

#include "platform/clock/clock.h"

namespace sim {

using usbkit::BackendEvent;
using usbkit::DWORD;

// A null board is replaced by a fresh one, because transfers and unplug() use board_ without
// checking it.
SimBackend::SimBackend(uint16_t vendorId, std::shared_ptr<Board> board)
    : board_(board ? std::move(board) : std::make_shared<Board>()), vendorId_(vendorId) {}

DWORD SimBackend::start(const usbkit::WDU_MATCH_TABLE& match) {
    std::lock_guard lock(mutex_);
    // A restart forgets what the previous watch saw: the board arrives afresh.
    pending_.clear();
    // lastId_ is kept, so ids from an earlier watch are not handed out again and still count as
    // disconnected.
    attachedId_ = 0;
    attachCountdown_ = 0;
    watching_ = true;
    // Decided once per watch: a vendor id set later shows in describe() at once but affects
    // matching only at the next start().
    matches_ = match.wVendorId == vendorId_ && match.wProductId == kProductId;
    scheduleAttachLocked(attachAfterPolls_);
    return usbkit::WD_STATUS_SUCCESS;
}

// plugged_ is left alone, so a later start() finds the board again if it is still plugged in.
void SimBackend::stop() {
    std::lock_guard lock(mutex_);
    watching_ = false;
    matches_ = false;
    attachedId_ = 0;
    attachCountdown_ = 0;
    pending_.clear();
}

void SimBackend::scheduleAttachLocked(int afterPolls) {
    // A countdown of 0 means no attach is due, hence the minimum of 1, which is the next poll.
    if (watching_ && matches_ && plugged_ && attachedId_ == 0) attachCountdown_ = std::max(afterPolls, 1);
}

void SimBackend::poll(std::vector<BackendEvent>& events) {
    std::lock_guard lock(mutex_);
    if (!watching_) return;
    // Queued events go out before any attach, so an unplug and replug between two polls reads as a
    // detach of the old id followed by an attach of the new one.
    events.insert(events.end(), pending_.begin(), pending_.end());
    pending_.clear();
    if (attachCountdown_ > 0 && --attachCountdown_ == 0) {
        attachedId_ = ++lastId_;
        events.push_back({BackendEvent::Attach, attachedId_});
    }
}

bool SimBackend::presentLocked(uint32_t deviceId) const {
    return deviceId != 0 && deviceId == attachedId_;
}

DWORD SimBackend::absentStatusLocked(uint32_t deviceId) const {
    // Ids are handed out from 1 upward, so one up to lastId_ was attached once. With lastId_ at 2,
    // id 1 is disconnected and id 5 was not found.
    return deviceId != 0 && deviceId <= lastId_ ? usbkit::WD_DEVICE_DISCONNECTED
                                                : usbkit::WD_DEVICE_NOT_FOUND;
}

bool SimBackend::describe(uint32_t deviceId, usbkit::BackendDevice& out) {
    std::lock_guard lock(mutex_);
    if (!presentLocked(deviceId)) return false;
    // Clears whatever the caller passed in, so the pipe list stays empty when noEndpoints_ is set.
    out = {};
    out.descriptor.idVendor = vendorId_;
    out.descriptor.idProduct = kProductId;
    if (!noEndpoints_) {
        using usbkit::WDU_PIPE_INFO;
        out.pipes = {
            WDU_PIPE_INFO{0x01, 64, usbkit::PIPE_TYPE_BULK, usbkit::WDU_DIR_OUT, 0},
            WDU_PIPE_INFO{0x81, 64, usbkit::PIPE_TYPE_BULK, usbkit::WDU_DIR_IN, 0},
            WDU_PIPE_INFO{0x02, 64, usbkit::PIPE_TYPE_BULK, usbkit::WDU_DIR_OUT, 0},
            WDU_PIPE_INFO{0x82, 64, usbkit::PIPE_TYPE_BULK, usbkit::WDU_DIR_IN, 0},
        };
    }
    return true;
}

DWORD SimBackend::setInterface(uint32_t deviceId, DWORD iface, DWORD altSetting) {
    std::lock_guard lock(mutex_);
    if (!presentLocked(deviceId)) return absentStatusLocked(deviceId);
    // An injected failure wins over the parameter check below.
    if (interfaceFailure_ != usbkit::WD_STATUS_SUCCESS) return interfaceFailure_;
    // The board has one interface with one setting.
    if (iface != 0 || altSetting != 0) return usbkit::WD_INVALID_PARAMETER;
    return usbkit::WD_STATUS_SUCCESS;
}

DWORD SimBackend::deviceInfoStatus(uint32_t) {
    std::lock_guard lock(mutex_);
    return deviceInfoFailure_;
}

DWORD SimBackend::reset(uint32_t deviceId) {
    std::lock_guard lock(mutex_);
    return presentLocked(deviceId) ? usbkit::WD_STATUS_SUCCESS : absentStatusLocked(deviceId);
}

void SimBackend::spend(uint64_t us) const {
    if (us) platform::CurrentClock().sleepUs(us);
}

DWORD SimBackend::transfer(uint32_t deviceId, DWORD pipe, bool read, uint8_t* buf, DWORD size,
                           DWORD* transferred, DWORD timeoutMs) {
    if (transferred) *transferred = 0;
    uint64_t cost = 0;
    bool timedOut = false;
    {
        std::lock_guard lock(mutex_);
        if (!presentLocked(deviceId)) return absentStatusLocked(deviceId);
        // Copied under the lock because it is used after the lock is released.
        cost = transferTimeUs_;
        if (!buf && size) return usbkit::WD_INVALID_PARAMETER;
        const bool known =
            pipe == kGpioOutPipe || pipe == kI2cOutPipe || pipe == kGpioInPipe || pipe == kI2cInPipe;
        if (!known || noEndpoints_) return usbkit::WD_PIPE_NOT_FOUND;
        // Input pipes are 129 and 130; a transfer against a pipe's direction is the caller's mistake.
        if (read != (pipe >= 0x80)) return usbkit::WD_INVALID_PARAMETER;
        // Only transfers that passed the checks above use up an injected time-out. The board is
        // then not touched, so a pending reply stays there for a later read.
        if (timeOuts_ > 0) {
            --timeOuts_;
            timedOut = true;
        }
    }
    // The board is reached outside our lock: it has its own, and the clock may block.
    DWORD status = usbkit::WD_TIME_OUT_EXPIRED;
    if (!timedOut) {
        if (read) {
            size_t delivered = 0;
            status = board_->read(pipe, buf, size, &delivered);
            // Set whatever the status, so a read that overflows still reports the bytes that fit.
            if (transferred) *transferred = static_cast<DWORD>(delivered);
        } else {
            status = board_->write(pipe, buf, size);
            if (status == usbkit::WD_STATUS_SUCCESS && transferred) *transferred = size;
        }
    }
    if (status == usbkit::WD_TIME_OUT_EXPIRED)
        spend(cost ? uint64_t(timeoutMs) * 1000 : 0);
    else
        spend(cost);
    return status;
}

void SimBackend::setVendorId(uint16_t vendorId) {
    std::lock_guard lock(mutex_);
    vendorId_ = vendorId;
}

uint16_t SimBackend::vendorId() const {
    std::lock_guard lock(mutex_);
    return vendorId_;
}

void SimBackend::setTransferTimeUs(uint64_t us) {
    std::lock_guard lock(mutex_);
    transferTimeUs_ = us;
}

uint32_t SimBackend::attachedId() const {
    std::lock_guard lock(mutex_);
    return attachedId_;
}

void SimBackend::unplug() {
    {
        std::lock_guard lock(mutex_);
        plugged_ = false;
        attachCountdown_ = 0;
        if (attachedId_ != 0) {
            // The event waits for the next poll, but attachedId_ is cleared at once, so transfers
            // that start in between already fail as disconnected.
            if (watching_) pending_.push_back({BackendEvent::Detach, attachedId_});
            attachedId_ = 0;
        }
    }
    board_->clearReplies();
}

void SimBackend::plugIn() {
    std::lock_guard lock(mutex_);
    // Without this, a repeated call would cut a longer countdown set by start() down to one poll.
    if (plugged_) return;
    plugged_ = true;
    scheduleAttachLocked(1);
}

bool SimBackend::plugged() const {
    std::lock_guard lock(mutex_);
    return plugged_;
}

void SimBackend::setAttachAfterPolls(int n) {
    std::lock_guard lock(mutex_);
    // Takes effect at the next start(); a replug always schedules the attach for the next poll.
    attachAfterPolls_ = std::max(n, 1);
}

void SimBackend::setInterfaceFailure(DWORD status) {
    std::lock_guard lock(mutex_);
    // WD_STATUS_SUCCESS removes the failure.
    interfaceFailure_ = status;
}

void SimBackend::setNoEndpoints(bool on) {
    std::lock_guard lock(mutex_);
    noEndpoints_ = on;
}

void SimBackend::injectTimeOuts(int n) {
    std::lock_guard lock(mutex_);
    // Replaces the time-outs still outstanding rather than adding to them; 0 or less cancels them.
    timeOuts_ = std::max(n, 0);
}

void SimBackend::setDeviceInfoFailure(DWORD status) {
    std::lock_guard lock(mutex_);
    deviceInfoFailure_ = status;
}

}  // namespace sim
