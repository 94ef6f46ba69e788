// The fixture of the kit transfer tests (transfer_cases.cpp): a rig's backend installed in the
// kit, the program's own notification handling, and transfer helpers. Each test program
// instantiates KitTransfers with its rigs.
#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include "board_rig.h"

namespace usbtest {

using namespace usbkit;

inline constexpr DWORD kGpioOut = 1, kI2cOut = 2, kGpioIn = 129, kI2cIn = 130;
// All port pins inputs, data bits high: what the program writes first, harmless on a bench.
inline const Bytes kGpioRequest = {0xFF, 0xFF, 0x00, 0x00};
inline constexpr uint8_t kChipWrite = 0x88, kChipRead = 0x89;  // 7-bit address 0x44

struct Notifications {
    int attaches = 0;
    int detaches = 0;
    WDU_DEVICE_HANDLE device = 0;  // the accepted board
    WDU_DEVICE_HANDLE detached = 0;
    DWORD interfaceStatus = 0xFFFFFFFF;
    WDU_DEVICE_DESCRIPTOR descriptor;
};
inline Notifications gNote;

// As the program's own callbacks do: select interface 0 and refuse the board if that fails.
inline bool onAttach(WDU_DEVICE_HANDLE h, const WDU_DEVICE* info, void*) {
    ++gNote.attaches;
    if (info) gNote.descriptor = info->Descriptor;
    gNote.interfaceStatus = WDU_SetInterface(h, 0, 0);
    if (gNote.interfaceStatus != WD_STATUS_SUCCESS) return false;
    gNote.device = h;
    return true;
}

inline void onDetach(WDU_DEVICE_HANDLE h, void*) {
    ++gNote.detaches;
    gNote.detached = h;
    if (h == gNote.device) gNote.device = 0;
}

struct Received {
    DWORD status = 0;
    Bytes bytes;  // the whole buffer handed to the kit
    DWORD transferred = 0;
    Bytes reply() const {
        return Bytes(bytes.begin(), bytes.begin() + std::min<size_t>(transferred, bytes.size()));
    }
};

inline bool traceHas(const std::string& line) {
    for (const std::string& l : Trace::instance().lines())
        if (l == line) return true;
    return false;
}

class KitTransfers : public ::testing::TestWithParam<RigMaker> {
protected:
    void SetUp() override {
        rig = GetParam().make();
        ASSERT_TRUE(rig);
        ResetKitForTests();
        SetBackend(rig->backend());
        Trace::instance().clear();
        gNote = {};
    }
    void TearDown() override {
        if (driver > 0) WDU_VB_Uninit(driver);
        ResetKitForTests();
        SetBackend(nullptr);
        rig.reset();
    }

    DWORD init() {
        WDU_MATCH_TABLE match;
        match.wVendorId = rig->vendorId();
        match.wProductId = 0x2005;
        WDU_EVENT_TABLE events;
        events.pfDeviceAttach = &onAttach;
        events.pfDeviceDetach = &onDetach;
        return WDU_VB_Init(&driver, &match, 1, &events, 1, 0);
    }
    // The program's close: reset the device, close the handle, shut the kit down.
    void close() {
        WDU_ResetDevice(gNote.device, 0);
        CloseHandle(driver);
        EXPECT_EQ(WDU_VB_Uninit(driver), WD_STATUS_SUCCESS);
        driver = 0;
    }
    bool pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < rig->maxPumps(); ++i) {
            WDU_Pump();
            if (done()) return true;
            rig->idle();
        }
        return false;
    }
    void pumpAWhile() {
        for (int i = 0; i < rig->quietPumps(); ++i) {
            WDU_Pump();
            rig->idle();
        }
    }
    // Init, and wait for the board to be accepted.
    void attach() {
        const int before = gNote.attaches;
        ASSERT_EQ(init(), WD_STATUS_SUCCESS);
        ASSERT_TRUE(pumpUntil([&] { return gNote.attaches > before; })) << "no attach notification";
        ASSERT_EQ(gNote.interfaceStatus, WD_STATUS_SUCCESS) << VB_Stat2Str(gNote.interfaceStatus);
        ASSERT_NE(gNote.device, 0u);
    }

    DWORD send(DWORD pipe, Bytes bytes, WDU_DEVICE_HANDLE h = 0) {
        DWORD n = 0;
        return WDU_Transfer(h ? h : gNote.device, pipe, 0, 0, bytes.data(), static_cast<DWORD>(bytes.size()),
                            &n, nullptr, rig->timeoutMs());
    }
    Received receive(DWORD pipe, size_t size = 64, uint8_t fill = 0, WDU_DEVICE_HANDLE h = 0) {
        Received r;
        r.bytes.assign(size, fill);
        r.transferred = 0xFFFF;
        r.status = WDU_Transfer(h ? h : gNote.device, pipe, 1, 0, r.bytes.data(), static_cast<DWORD>(size),
                                &r.transferred, nullptr, rig->timeoutMs());
        return r;
    }
    // Request on an output pipe, reply from its input pipe.
    Received exchange(DWORD outPipe, const Bytes& request, size_t size = 64) {
        EXPECT_EQ(send(outPipe, request), WD_STATUS_SUCCESS);
        Received r = receive(outPipe + 128, size);
        EXPECT_EQ(r.status, WD_STATUS_SUCCESS) << VB_Stat2Str(r.status);
        return r;
    }
    // Whether a chip acknowledges at 0x44 (on the bench there may be none).
    bool chipAt44() { return chipAt(0x44); }
    bool chipAt(uint8_t addr7) {
        const Received r = exchange(kI2cOut, {0, uint8_t(addr7 << 1), 0x00});
        if (r.transferred >= 1 && r.bytes[0] == 0) return false;
        EXPECT_EQ(r.reply(), (Bytes{2})) << "address and register byte acknowledged";
        return true;
    }

    std::unique_ptr<BoardRig> rig;
    WDU_DRIVER_HANDLE driver = 0;
};

}  // namespace usbtest
