// The simulated adapter as a kit backend: one board (product id 0x2005) that attaches on a
// poll after start, moves bytes to and from a sim::Board, and costs about 1 ms per transfer
// on the shared clock, as a full-speed round trip does. Faults can be injected for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/usbkit/usbkit.h"
#include "sim/board.h"

namespace sim {

class SimBackend : public usbkit::Backend {
public:
    static constexpr uint16_t kProductId = 0x2005;
    static constexpr uint64_t kDefaultTransferTimeUs = 1000;

    // A null board gets a fresh one.
    explicit SimBackend(uint16_t vendorId, std::shared_ptr<Board> board = nullptr);

    // usbkit::Backend
    usbkit::DWORD start(const usbkit::WDU_MATCH_TABLE& match) override;
    void stop() override;
    void poll(std::vector<usbkit::BackendEvent>& events) override;
    bool describe(uint32_t deviceId, usbkit::BackendDevice& out) override;
    usbkit::DWORD setInterface(uint32_t deviceId, usbkit::DWORD iface, usbkit::DWORD altSetting) override;
    usbkit::DWORD deviceInfoStatus(uint32_t deviceId) override;
    usbkit::DWORD reset(uint32_t deviceId) override;
    usbkit::DWORD transfer(uint32_t deviceId, usbkit::DWORD pipe, bool read, uint8_t* buf, usbkit::DWORD size,
                           usbkit::DWORD* transferred, usbkit::DWORD timeoutMs) override;

    const std::shared_ptr<Board>& board() const { return board_; }
    void setVendorId(uint16_t vendorId);
    uint16_t vendorId() const;

    // Time each transfer costs on platform::CurrentClock(); 0 also makes time-outs return
    // at once (unit tests). While it is above 0 a time-out costs the caller's time-out.
    void setTransferTimeUs(uint64_t us);

    // The device id of the attached board, 0 while none is attached (reported).
    uint32_t attachedId() const;

    // Faults, for tests.
    // Pulled out: a Detach at the next poll if it was attached, no attach while out, and
    // transfers to it fail with WD_DEVICE_DISCONNECTED. The board loses its pending replies.
    void unplug();
    // Put back in: a new Attach (new id) at the next poll while watching.
    void plugIn();
    bool plugged() const;
    // The Attach comes with the n-th poll after start; 1 (the default) = the first.
    void setAttachAfterPolls(int n);
    // setInterface answers this status (WD_STATUS_SUCCESS restores normal behaviour).
    void setInterfaceFailure(usbkit::DWORD status);
    // describe reports the interface without any endpoints, and no pipe can be used.
    void setNoEndpoints(bool on);
    // The next n transfers time out without reaching the board.
    void injectTimeOuts(int n = 1);
    // WDU_GetDeviceInfo answers this status while the board stays attached and its transfers
    // keep working (WD_STATUS_SUCCESS restores normal behaviour).
    void setDeviceInfoFailure(usbkit::DWORD status);

private:
    bool presentLocked(uint32_t deviceId) const;
    usbkit::DWORD absentStatusLocked(uint32_t deviceId) const;
    void scheduleAttachLocked(int afterPolls);
    void spend(uint64_t us) const;

    mutable std::mutex mutex_;
    std::shared_ptr<Board> board_;
    uint16_t vendorId_;
    uint64_t transferTimeUs_ = kDefaultTransferTimeUs;

    bool watching_ = false;
    bool matches_ = false;
    bool plugged_ = true;
    int attachAfterPolls_ = 1;
    int attachCountdown_ = 0;  // polls left until the Attach; 0 = none scheduled
    uint32_t attachedId_ = 0;
    uint32_t lastId_ = 0;
    std::vector<usbkit::BackendEvent> pending_;

    usbkit::DWORD interfaceFailure_ = usbkit::WD_STATUS_SUCCESS;
    usbkit::DWORD deviceInfoFailure_ = usbkit::WD_STATUS_SUCCESS;
    bool noEndpoints_ = false;
    int timeOuts_ = 0;
};

}  // namespace sim
