/*
 * Turns handle-based driver calls into calls on one replaceable backend, and backend events into
 * attach and detach callbacks. A single static state holds the backend, the driver and the device
 * records: SetBackend must come first, then WDU_VB_Init, and only then does WDU_Pump poll for
 * events and hand out device handles. Transfers and interface calls look the handle up, pass the
 * backend's own id on and return its status. Pump events and transfers are also written to the
 * trace, which keeps its own state. No lock guards any of this, so calls must not overlap across
 * threads.
 */
#include "platform/usbkit/usbkit.h"

#include <cstdio>
#include <map>
#include <memory>

#include "platform/clock/clock.h"
#include "platform/usbkit/libusb_backend.h"

namespace usbkit {

namespace {

// Everything the kit hands out for one attached device; kept alive until Uninit so the
// record address the program got from WDU_GetDeviceInfo stays readable after a detach.
struct DeviceRecord {
    uint32_t backendId = 0;
    // Cleared on detach or when the attach callback refuses the device; the record itself stays,
    // but its handle stops working.
    bool present = true;
    std::vector<WDU_PIPE_INFO> pipes;
    // alt, iface and info point at one another and into pipes, so a filled record must not be
    // copied and pipes must not be resized.
    WDU_ALTERNATE_SETTING alt;
    WDU_INTERFACE iface;
    WDU_DEVICE info;
};

struct Driver {
    WDU_DRIVER_HANDLE handle = 0;
    WDU_MATCH_TABLE match;
    WDU_EVENT_TABLE events;
};

struct Kit {
    std::shared_ptr<Backend> backend;
    std::unique_ptr<Driver> driver;  // the one initialised driver, if any
    std::map<WDU_DEVICE_HANDLE, std::unique_ptr<DeviceRecord>> devices;
    WDU_DRIVER_HANDLE nextDriver = 1;
    WDU_DEVICE_HANDLE nextDevice = 0x1001;
    bool pumping = false;
};

Kit& kit() {
    static Kit k;
    return k;
}

// Gives null for an unknown handle and for a detached device alike. A live record implies a
// backend, because SetBackend clears the records when it swaps backends, so callers use the
// backend without a null check.
DeviceRecord* liveDevice(WDU_DEVICE_HANDLE h) {
    auto it = kit().devices.find(h);
    if (it == kit().devices.end() || !it->second->present) return nullptr;
    return it->second.get();
}

std::string pipeText(DWORD pipe) {
    return std::to_string(pipe);
}

}  // namespace

std::string VB_Stat2Str(DWORD status) {
    switch (status) {
        case WD_STATUS_SUCCESS:
            return "Success";
        case WD_INVALID_HANDLE:
            return "Invalid handle";
        case WD_INVALID_PARAMETER:
            return "Invalid parameter";
        case WD_DEVICE_NOT_FOUND:
            return "Device not found";
        case WD_OPERATION_FAILED:
            return "Operation failed";
        case WD_TIME_OUT_EXPIRED:
            return "Time-out expired";
        case WD_NO_DEVICE_OBJECT:
            return "No device object";
        case WD_DEVICE_DISCONNECTED:
            return "Device disconnected";
        case WD_PIPE_NOT_FOUND:
            return "Pipe not found";
        case WD_NO_RESOURCES:
            return "Insufficient resources";
        case WD_INSUFFICIENT_ACCESS:
            // The one failure a user can fix alone: say how, right where it is logged.
            return std::string("Insufficient access rights: install the udev rule ") + kUdevRuleFile +
                   " (sudo cmake --install <build folder> --component udev, then sudo udevadm control "
                   "--reload-rules) and plug the board in again";
        case WD_ALREADY_INITIALISED:
            return "Driver already initialised";
        case WD_BACKEND_UNAVAILABLE:
            return "USB backend unavailable";
        case WD_STALL:
            return "Pipe stalled";
        case WD_OVERFLOW:
            return "Data overflow";
        default:
            return "Unrecognized error code";
    }
}

std::string HexBytes(const uint8_t* data, size_t n) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string s;
    // Two digits per byte plus a blank between bytes: 3 bytes need 8 characters, so 9 is enough.
    // With n at 0 the result is empty and data is not read.
    s.reserve(n * 3);
    for (size_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += kDigits[data[i] >> 4];
        s += kDigits[data[i] & 15];
    }
    return s;
}

// Every driver and device handle dies here, as do the record addresses handed out. The handle
// counters run on, so an old handle does not match the next device.
void SetBackend(std::shared_ptr<Backend> backend) {
    Kit& k = kit();
    if (k.driver && k.backend) k.backend->stop();
    k.driver.reset();
    k.devices.clear();
    k.backend = std::move(backend);
}

Backend* CurrentBackend() {
    return kit().backend.get();
}

DWORD WDU_VB_Init(WDU_DRIVER_HANDLE* phDriver, const WDU_MATCH_TABLE* pMatchTables, DWORD dwNumMatchTables,
                  const WDU_EVENT_TABLE* pEventTable, DWORD /*dwOptions*/, uintptr_t /*hWnd*/) {
    Kit& k = kit();
    if (!phDriver || !pMatchTables || dwNumMatchTables < 1 || !pEventTable) return WD_INVALID_PARAMETER;
    if (!k.backend) return WD_BACKEND_UNAVAILABLE;
    if (k.driver) return WD_ALREADY_INITIALISED;
    // Started before the driver is created, so a failed start leaves *phDriver untouched and Init
    // can be tried again. Only the first match table is used, whatever the count.
    const DWORD status = k.backend->start(pMatchTables[0]);
    if (status != WD_STATUS_SUCCESS) return status;
    auto d = std::make_unique<Driver>();
    d->handle = k.nextDriver++;
    if (k.nextDriver <= 0) k.nextDriver = 1;
    d->match = pMatchTables[0];
    d->events = *pEventTable;
    *phDriver = d->handle;
    k.driver = std::move(d);
    return WD_STATUS_SUCCESS;
}

// Devices still attached get no detach callback. Addresses obtained from WDU_GetDeviceInfo end
// with the records cleared here.
DWORD WDU_VB_Uninit(WDU_DRIVER_HANDLE hDriver) {
    Kit& k = kit();
    if (!k.driver || k.driver->handle != hDriver) return WD_INVALID_HANDLE;
    if (k.backend) k.backend->stop();
    k.driver.reset();
    k.devices.clear();
    return WD_STATUS_SUCCESS;
}

DWORD WDU_GetDeviceInfo(WDU_DEVICE_HANDLE hDevice, const WDU_DEVICE** ppDeviceInfo) {
    if (!ppDeviceInfo) return WD_INVALID_PARAMETER;
    DeviceRecord* d = liveDevice(hDevice);
    // Handle 0 is invalid; any other handle without a live device reports that the device was not
    // found.
    if (!d) return hDevice == 0 ? WD_INVALID_HANDLE : WD_DEVICE_NOT_FOUND;
    if (const DWORD status =
            kit().backend ? kit().backend->deviceInfoStatus(d->backendId) : WD_STATUS_SUCCESS)
        return status;
    *ppDeviceInfo = &d->info;
    return WD_STATUS_SUCCESS;
}

DWORD WDU_SetInterface(WDU_DEVICE_HANDLE hDevice, DWORD dwInterfaceNum, DWORD dwAlternateSetting) {
    DeviceRecord* d = liveDevice(hDevice);
    if (!d) return WD_INVALID_HANDLE;
    return kit().backend->setInterface(d->backendId, dwInterfaceNum, dwAlternateSetting);
}

DWORD WDU_ResetDevice(WDU_DEVICE_HANDLE hDevice, DWORD /*dwOptions*/) {
    DeviceRecord* d = liveDevice(hDevice);
    if (!d) return WD_INVALID_HANDLE;
    return kit().backend->reset(d->backendId);
}

DWORD WDU_Transfer(WDU_DEVICE_HANDLE hDevice, DWORD dwPipeNum, DWORD fRead, DWORD /*dwOptions*/,
                   uint8_t* pBuffer, DWORD dwBufferSize, DWORD* pdwBytesTransferred,
                   const uint8_t* /*pSetupPacket*/, DWORD dwTimeout) {
    DeviceRecord* d = liveDevice(hDevice);
    if (!d) return WD_INVALID_HANDLE;
    if (dwBufferSize > 0 && !pBuffer) return WD_INVALID_PARAMETER;
    DWORD got = 0;
    const DWORD status =
        kit().backend->transfer(d->backendId, dwPipeNum, fRead != 0, pBuffer, dwBufferSize, &got, dwTimeout);
    // Written on failure too, so a caller can see how much the backend counted before a time-out.
    if (pdwBytesTransferred) *pdwBytesTransferred = got;
    Trace& t = Trace::instance();
    if (!t.wanted()) return status;
    if (status == WD_TIME_OUT_EXPIRED) {
        t.record("TIMEOUT " + pipeText(dwPipeNum));
    } else if (status == WD_STATUS_SUCCESS) {
        // A read shows only the bytes delivered, a write the whole buffer: 3 bytes read from pipe
        // 0x81 into a 64-byte buffer give "IN 129 AB CD 01". Failures other than a time-out leave
        // no line.
        const std::string bytes = HexBytes(pBuffer, fRead ? got : dwBufferSize);
        t.record(std::string(fRead ? "IN " : "OUT ") + pipeText(dwPipeNum) +
                 (bytes.empty() ? "" : " " + bytes));
    }
    return status;
}

void CloseHandle(WDU_DRIVER_HANDLE) {}

void WDU_Pump() {
    Kit& k = kit();
    // An attach or detach callback may pump again; the nested call returns at once, so events are
    // delivered one by one in order.
    if (k.pumping || !k.driver || !k.backend) return;
    k.pumping = true;
    std::vector<BackendEvent> events;
    k.backend->poll(events);
    for (const BackendEvent& e : events) {
        if (!k.driver) break;  // a callback may have shut the kit down
        // Copied, because a callback may destroy the driver that owns the table.
        const WDU_EVENT_TABLE table = k.driver->events;
        if (e.kind == BackendEvent::Attach) {
            BackendDevice bd;
            // The device may have gone again since its arrival was queued; it then gets no handle.
            if (!k.backend->describe(e.deviceId, bd)) continue;
            const WDU_DEVICE_DESCRIPTOR& m = bd.descriptor;
            if (m.idVendor != k.driver->match.wVendorId || m.idProduct != k.driver->match.wProductId)
                continue;
            auto rec = std::make_unique<DeviceRecord>();
            rec->backendId = e.deviceId;
            rec->pipes = bd.pipes;
            rec->alt.bNumEndpoints = static_cast<uint8_t>(rec->pipes.size());
            rec->alt.pPipes = rec->pipes.empty() ? nullptr : rec->pipes.data();
            rec->iface.pAlternateSettings = &rec->alt;
            rec->iface.dwNumAltSettings = 1;
            rec->iface.pActiveAltSetting = &rec->alt;
            rec->info.Descriptor = bd.descriptor;
            rec->info.pActiveInterface = &rec->iface;
            // Each arrival gets a new record and handle, even for the same board: 0x1001 at first,
            // 0x1002 after it is plugged in again.
            const WDU_DEVICE_HANDLE h = k.nextDevice++;
            const WDU_DEVICE* info = &rec->info;
            // Stored before the callback runs, so the callback can already use the handle. The
            // move keeps the record's address, so info and its inner pointers stay valid.
            k.devices[h] = std::move(rec);
            Trace::instance().record("ATTACH");
            if (table.pfDeviceAttach && !table.pfDeviceAttach(h, info, table.pUserData)) {
                // Looked up afresh, since the callback may have emptied the map. A refused device
                // later gets no detach callback either.
                auto it = k.devices.find(h);
                if (it != k.devices.end()) it->second->present = false;
            }
        } else {
            for (auto& [h, rec] : k.devices) {
                // Records of earlier attachments stay in the map and may carry the same backend
                // id, so only a present one counts.
                if (rec->backendId != e.deviceId || !rec->present) continue;
                // Cleared before the callback, so calls it makes with this handle already fail.
                rec->present = false;
                Trace::instance().record("DETACH");
                if (table.pfDeviceDetach) table.pfDeviceDetach(h, table.pUserData);
                // Leaving at once also matters because the callback may have cleared the map being
                // walked.
                break;
            }
        }
    }
    k.pumping = false;
}

// Keeps the installed backend but, unlike SetBackend, restarts the handle numbers, so each test
// sees the same ones.
void ResetKitForTests() {
    Kit& k = kit();
    if (k.driver && k.backend) k.backend->stop();
    k.driver.reset();
    k.devices.clear();
    k.pumping = false;
    k.nextDriver = 1;
    k.nextDevice = 0x1001;
}

// ---------------------------------------------------------------------------------------

struct Trace::FileHolder {
    FILE* f = nullptr;
    ~FileHolder() {
        if (f) std::fclose(f);
    }
};

Trace& Trace::instance() {
    static Trace t;
    return t;
}

bool Trace::setFile(const std::string& path, bool withTimes, std::string* error) {
    auto holder = std::make_shared<FileHolder>();
    holder->f = std::fopen(path.c_str(), "w");
    if (!holder->f) {
        if (error) *error = "cannot write the trace file " + path;
        return false;
    }
    // Reached only after a successful open, so a failed one keeps the earlier file in use. The
    // replaced file closes when its last holder goes.
    file_ = holder;
    withTimes_ = withTimes;
    // Times count from here, so a clock set later would be measured against another clock's start.
    startMs_ = clock_ ? clock_() : platform::timeGetTime();
    return true;
}

void Trace::closeFile() {
    // Dropping the last holder closes the file, which also writes out what was buffered.
    file_.reset();
    pending_ = false;
}

void Trace::flush() {
    if (file_ && file_->f && pending_) std::fflush(file_->f);
    pending_ = false;
}

void Trace::record(const std::string& line) {
    if (!enabled_) return;
    // At 200000 lines the oldest 100000 go, leaving 100001 after this one; positions in lines()
    // shift then.
    if (keepLines_) {
        // A long collection run must not grow the in-memory copy without bound; the file keeps all.
        if (lines_.size() >= 200000) lines_.erase(lines_.begin(), lines_.begin() + 100000);
        lines_.push_back(line);
    }
    if (file_ && file_->f) {
        if (withTimes_) {
            const uint32_t now = clock_ ? clock_() : platform::timeGetTime();
            // Unsigned subtraction stays right when the clock wraps: start 0xFFFFFFF0 and now 0x10
            // give 32.
            std::fprintf(file_->f, "%u ", now - startMs_);
        }
        std::fputs(line.c_str(), file_->f);
        std::fputc('\n', file_->f);
        pending_ = true;
    }
}

}  // namespace usbkit
