// A started, attached simulated board on a fake clock, with helpers that move bytes the way
// the kit does.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock/clock.h"
#include "sim/registerfilechip.h"
#include "sim/simbackend.h"

namespace simtest {

using Bytes = std::vector<uint8_t>;
inline constexpr uint16_t kVendor = 0x1234;

struct Received {
    usbkit::DWORD status;
    Bytes bytes;  // the whole caller buffer
    usbkit::DWORD transferred;
};

class SimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetClock(&clock);
        backend.setTransferTimeUs(0);
        ASSERT_EQ(backend.start(match()), usbkit::WD_STATUS_SUCCESS);
        std::vector<usbkit::BackendEvent> events;
        backend.poll(events);
        ASSERT_EQ(events.size(), 1u);
        id = events[0].deviceId;
    }
    void TearDown() override { platform::SetClock(nullptr); }

    static usbkit::WDU_MATCH_TABLE match(uint16_t vendor = kVendor, uint16_t product = 0x2005) {
        usbkit::WDU_MATCH_TABLE m;
        m.wVendorId = vendor;
        m.wProductId = product;
        return m;
    }

    usbkit::DWORD send(usbkit::DWORD pipe, Bytes bytes) {
        usbkit::DWORD n = 0;
        return backend.transfer(id, pipe, false, bytes.data(), static_cast<usbkit::DWORD>(bytes.size()), &n,
                                1000);
    }
    // Reads into a buffer of size bytes, each set to fill beforehand.
    Received receive(usbkit::DWORD pipe, size_t size = 64, uint8_t fill = 0) {
        Received r{0, Bytes(size, fill), 0xFFFF};
        r.status = backend.transfer(id, pipe, true, r.bytes.data(), static_cast<usbkit::DWORD>(size),
                                    &r.transferred, 1000);
        return r;
    }
    // The reply as delivered (the first `transferred` bytes).
    Bytes reply(usbkit::DWORD pipe) {
        Received r = receive(pipe);
        EXPECT_EQ(r.status, usbkit::WD_STATUS_SUCCESS);
        r.bytes.resize(r.transferred);
        return r.bytes;
    }
    sim::RegisterFileChip& chip() {
        return *std::dynamic_pointer_cast<sim::RegisterFileChip>(backend.board()->device(0x44));
    }

    platform::FakeClock clock{5'000'000};
    sim::SimBackend backend{kVendor};
    uint32_t id = 0;
};

}  // namespace simtest
