// The USB driver kit as the program calls it: the WDU_* entry points, their records and
// status codes, over one replaceable backend (simulated board or libusb).
//
// Records are typed structs; where the program once copied bytes at fixed offsets it now
// reads the named fields. No Qt here: the hardware test binary links this library alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace usbkit {

using DWORD = uint32_t;
using WDU_DEVICE_HANDLE = uint32_t;  // 0 = no device
using WDU_DRIVER_HANDLE = int32_t;   // above 0 once initialised

// Status codes of the kit. Values and texts are ours; every code is defined once, here.
enum Status : DWORD {
    WD_STATUS_SUCCESS = 0x0,
    WD_INVALID_HANDLE = 0x20000001,
    WD_INVALID_PARAMETER = 0x20000002,
    WD_DEVICE_NOT_FOUND = 0x20000003,
    WD_OPERATION_FAILED = 0x20000004,
    WD_TIME_OUT_EXPIRED = 0x20000005,
    WD_NO_DEVICE_OBJECT = 0x20000006,
    WD_DEVICE_DISCONNECTED = 0x20000007,
    WD_PIPE_NOT_FOUND = 0x20000008,
    WD_NO_RESOURCES = 0x20000009,
    WD_INSUFFICIENT_ACCESS = 0x2000000A,
    WD_ALREADY_INITIALISED = 0x2000000B,
    WD_BACKEND_UNAVAILABLE = 0x2000000C,
    WD_STALL = 0x2000000D,
    WD_OVERFLOW = 0x2000000E,
};

// The status text, as the kit's status-to-string call gives it.
std::string VB_Stat2Str(DWORD status);

// Device-match record: one entry per supported adapter model.
struct WDU_MATCH_TABLE {
    uint16_t wVendorId = 0;
    uint16_t wProductId = 0;
    uint8_t bDeviceClass = 0;
    uint8_t bDeviceSubClass = 0;
    uint8_t bInterfaceClass = 0;
    uint8_t bInterfaceSubClass = 0;
    uint8_t bInterfaceProtocol = 0;
};

struct WDU_DEVICE_DESCRIPTOR {
    uint8_t bLength = 18;
    uint8_t bDescriptorType = 1;
    uint16_t bcdUSB = 0x0200;
    uint8_t bDeviceClass = 0;
    uint8_t bDeviceSubClass = 0;
    uint8_t bDeviceProtocol = 0;
    uint8_t bMaxPacketSize0 = 64;
    uint16_t idVendor = 0;
    uint16_t idProduct = 0;
    uint16_t bcdDevice = 0;
    uint8_t iManufacturer = 0;
    uint8_t iProduct = 0;
    uint8_t iSerialNumber = 0;
    uint8_t bNumConfigurations = 1;
};

enum PipeType : DWORD {
    PIPE_TYPE_CONTROL = 0,
    PIPE_TYPE_ISOCHRONOUS = 1,
    PIPE_TYPE_BULK = 2,
    PIPE_TYPE_INTERRUPT = 3
};
enum PipeDirection : DWORD { WDU_DIR_OUT = 1, WDU_DIR_IN = 2, WDU_DIR_IN_OUT = 3 };

// Pipe record.
struct WDU_PIPE_INFO {
    DWORD dwNumber = 0;  // endpoint address: 1, 2 out; 0x81, 0x82 in
    DWORD dwMaximumPacketSize = 64;
    DWORD type = PIPE_TYPE_BULK;
    DWORD direction = WDU_DIR_OUT;
    DWORD dwInterval = 0;
};

// Alternate-setting record.
struct WDU_ALTERNATE_SETTING {
    uint8_t bInterfaceNumber = 0;
    uint8_t bAlternateSetting = 0;
    uint8_t bNumEndpoints = 0;
    uint8_t bInterfaceClass = 0xFF;
    const WDU_PIPE_INFO* pPipes = nullptr;  // bNumEndpoints records
};

// Interface record.
struct WDU_INTERFACE {
    const WDU_ALTERNATE_SETTING* pAlternateSettings = nullptr;
    DWORD dwNumAltSettings = 0;
    const WDU_ALTERNATE_SETTING* pActiveAltSetting = nullptr;
};

// Device-information record.
struct WDU_DEVICE {
    WDU_DEVICE_DESCRIPTOR Descriptor;
    const WDU_INTERFACE* pActiveInterface = nullptr;
};

using WDU_ATTACH_CALLBACK = bool (*)(WDU_DEVICE_HANDLE hDevice, const WDU_DEVICE* pDeviceInfo,
                                     void* pUserData);
using WDU_DETACH_CALLBACK = void (*)(WDU_DEVICE_HANDLE hDevice, void* pUserData);
using WDU_POWER_CHANGE_CALLBACK = bool (*)(WDU_DEVICE_HANDLE hDevice, DWORD dwPowerState, void* pUserData);

// Notification record.
struct WDU_EVENT_TABLE {
    WDU_ATTACH_CALLBACK pfDeviceAttach = nullptr;
    WDU_DETACH_CALLBACK pfDeviceDetach = nullptr;
    WDU_POWER_CHANGE_CALLBACK pfPowerChange = nullptr;
    void* pUserData = nullptr;
};

// ---------------------------------------------------------------------------------------
// Backend: where the bytes really go. The kit owns handles, records, notifications and the
// trace; a backend only finds devices and moves bytes.

struct BackendEvent {
    enum Kind { Attach, Detach } kind;
    uint32_t deviceId;  // backend's own id of the device, stable while it is present
};

struct BackendDevice {
    WDU_DEVICE_DESCRIPTOR descriptor;
    std::vector<WDU_PIPE_INFO> pipes;  // of interface 0, alternate setting 0
};

class Backend {
public:
    virtual ~Backend() = default;
    // Start watching for devices that match; arrivals (also of devices already present) are
    // reported by later poll() calls. Returns a status code.
    virtual DWORD start(const WDU_MATCH_TABLE& match) = 0;
    // Stop watching; no further events. Devices are released.
    virtual void stop() = 0;
    // Arrivals and removals since the last poll. Called only on the UI thread, from the pump.
    virtual void poll(std::vector<BackendEvent>& events) = 0;
    // Description of a present device; false when it is gone.
    virtual bool describe(uint32_t deviceId, BackendDevice& out) = 0;
    virtual DWORD setInterface(uint32_t deviceId, DWORD iface, DWORD altSetting) = 0;
    // Status WDU_GetDeviceInfo answers for a device the kit still holds; a backend that can
    // fail there (a simulated fault) says so.
    virtual DWORD deviceInfoStatus(uint32_t /*deviceId*/) { return WD_STATUS_SUCCESS; }
    // Release the device cleanly; a real board must not re-enumerate.
    virtual DWORD reset(uint32_t deviceId) = 0;
    // Bulk transfer on pipe (1, 2 out; 129, 130 in). For a read, *transferred is the number of
    // bytes delivered (may be fewer than size).
    virtual DWORD transfer(uint32_t deviceId, DWORD pipe, bool read, uint8_t* buf, DWORD size,
                           DWORD* transferred, DWORD timeoutMs) = 0;
};

// Installs the backend the kit uses (the kit keeps it); nullptr leaves the kit without one,
// so WDU_VB_Init reports WD_BACKEND_UNAVAILABLE.
void SetBackend(std::shared_ptr<Backend> backend);
Backend* CurrentBackend();

// ---------------------------------------------------------------------------------------
// The kit's entry points.

DWORD WDU_VB_Init(WDU_DRIVER_HANDLE* phDriver, const WDU_MATCH_TABLE* pMatchTables, DWORD dwNumMatchTables,
                  const WDU_EVENT_TABLE* pEventTable, DWORD dwOptions, uintptr_t hWnd);
DWORD WDU_VB_Uninit(WDU_DRIVER_HANDLE hDriver);
// The record stays readable until the device's handle is released by Uninit.
DWORD WDU_GetDeviceInfo(WDU_DEVICE_HANDLE hDevice, const WDU_DEVICE** ppDeviceInfo);
DWORD WDU_SetInterface(WDU_DEVICE_HANDLE hDevice, DWORD dwInterfaceNum, DWORD dwAlternateSetting);
DWORD WDU_ResetDevice(WDU_DEVICE_HANDLE hDevice, DWORD dwOptions);
DWORD WDU_Transfer(WDU_DEVICE_HANDLE hDevice, DWORD dwPipeNum, DWORD fRead, DWORD dwOptions, uint8_t* pBuffer,
                   DWORD dwBufferSize, DWORD* pdwBytesTransferred, const uint8_t* pSetupPacket,
                   DWORD dwTimeout);
// The system's handle close, as the program applies it to the driver handle.
void CloseHandle(WDU_DRIVER_HANDLE h);

// Delivers pending attach and detach notifications to the registered callbacks. Called by
// DoEvents on the UI thread; never calls back from anywhere else.
void WDU_Pump();

// ---------------------------------------------------------------------------------------
// Trace of every kit event, whichever backend: "OUT <pipe> <bytes>", "IN <pipe> <bytes>",
// "ATTACH", "DETACH", "TIMEOUT <pipe>".

class Trace {
public:
    static Trace& instance();
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    // Lines go to the file when one is set, and are kept in memory only while asked for
    // (tests read them there): a long run of the program holds no copy it never shows.
    bool setFile(const std::string& path, bool withTimes, std::string* error);
    void closeFile();
    void setKeepLines(bool on) { keepLines_ = on; }
    bool keepLines() const { return keepLines_; }
    // Whether a line recorded now goes anywhere (callers skip building it otherwise).
    bool wanted() const { return enabled_ && (keepLines_ || file_); }
    // Lines reach the file in the C library's buffer; flush() writes out what is pending (the
    // program does it when it waits for input, and at exit).
    void record(const std::string& line);
    void flush();
    bool pending() const { return pending_; }
    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }
    // Milliseconds clock used for the time prefix.
    void setClock(std::function<uint32_t()> clock) { clock_ = std::move(clock); }

private:
    bool enabled_ = true;
    bool keepLines_ = false;
    bool withTimes_ = false;
    bool pending_ = false;
    std::vector<std::string> lines_;
    struct FileHolder;
    std::shared_ptr<FileHolder> file_;
    std::function<uint32_t()> clock_;
    uint32_t startMs_ = 0;
};

// "AB CD 01": bytes as two upper-case hex digits separated by single blanks.
std::string HexBytes(const uint8_t* data, size_t n);

// Test support: forget every driver and device handle and pending notification.
void ResetKitForTests();

}  // namespace usbkit
