#include "platform/usbkit/libusb_backend.h"

#include <libusb.h>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace usbkit {

namespace {

DWORD statusOf(int r) {
    switch (r) {
        case LIBUSB_SUCCESS:
            return WD_STATUS_SUCCESS;
        case LIBUSB_ERROR_TIMEOUT:
            return WD_TIME_OUT_EXPIRED;
        case LIBUSB_ERROR_NO_DEVICE:
            return WD_DEVICE_DISCONNECTED;
        case LIBUSB_ERROR_ACCESS:
            return WD_INSUFFICIENT_ACCESS;
        case LIBUSB_ERROR_PIPE:
            return WD_STALL;
        case LIBUSB_ERROR_OVERFLOW:
            return WD_OVERFLOW;
        case LIBUSB_ERROR_NO_MEM:
            return WD_NO_RESOURCES;
        case LIBUSB_ERROR_INVALID_PARAM:
            return WD_INVALID_PARAMETER;
        case LIBUSB_ERROR_NOT_FOUND:
            return WD_DEVICE_NOT_FOUND;
        default:
            return WD_OPERATION_FAILED;
    }
}

// The active configuration, or the first one of a board that is not configured yet.
// Free with libusb_free_config_descriptor.
libusb_config_descriptor* configOf(libusb_device* dev) {
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(dev, &config) == LIBUSB_SUCCESS) return config;
    if (libusb_get_config_descriptor(dev, 0, &config) == LIBUSB_SUCCESS) return config;
    return nullptr;
}

struct Device {
    uint32_t id = 0;
    libusb_device* dev = nullptr;  // one reference held until the device is forgotten
    // Set by the hot-plug callback when the board leaves; the rest is touched by the UI
    // thread only.
    std::atomic<bool> present{true};
    libusb_device_handle* handle = nullptr;
    int claimed = -1;  // claimed interface, -1 = none
    int iface = 0;     // the interface transfers use
    bool described = false;
    BackendDevice info;
};

}  // namespace

class LibusbBackend : public Backend {
public:
    ~LibusbBackend() override { stop(); }

    DWORD start(const WDU_MATCH_TABLE& match) override;
    void stop() override;
    void poll(std::vector<BackendEvent>& events) override;
    bool describe(uint32_t deviceId, BackendDevice& out) override;
    DWORD setInterface(uint32_t deviceId, DWORD iface, DWORD altSetting) override;
    DWORD reset(uint32_t deviceId) override;
    DWORD transfer(uint32_t deviceId, DWORD pipe, bool read, uint8_t* buf, DWORD size, DWORD* transferred,
                   DWORD timeoutMs) override;

private:
    static int LIBUSB_CALL hotplugCallback(libusb_context*, libusb_device* dev, libusb_hotplug_event event,
                                           void* self);
    void arrived(libusb_device* dev);
    void left(libusb_device* dev);
    Device* find(uint32_t deviceId);
    DWORD absentStatus(uint32_t deviceId);
    bool loadDescription(Device& d);
    DWORD claim(Device& d, int iface);
    static void release(Device& d);

    libusb_context* ctx_ = nullptr;
    libusb_hotplug_callback_handle hotplug_ = 0;
    bool hotplugRegistered_ = false;

    // Guards the device map and the event queue: libusb may run the hot-plug callback from
    // inside any of its calls. Entries are erased only on the UI thread (poll, stop), so a
    // Device* found there stays valid while the UI thread uses it without the lock.
    std::mutex mutex_;
    std::map<uint32_t, std::unique_ptr<Device>> devices_;
    std::vector<BackendEvent> queue_;
    uint32_t lastId_ = 0;
};

int LIBUSB_CALL LibusbBackend::hotplugCallback(libusb_context*, libusb_device* dev,
                                               libusb_hotplug_event event, void* self) {
    auto* b = static_cast<LibusbBackend*>(self);
    if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)
        b->arrived(dev);
    else if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT)
        b->left(dev);
    return 0;  // stay registered
}

void LibusbBackend::arrived(libusb_device* dev) {
    std::lock_guard lock(mutex_);
    for (auto& [id, d] : devices_)
        if (d->dev == dev && d->present) return;  // already reported
    auto d = std::make_unique<Device>();
    d->id = ++lastId_;
    d->dev = libusb_ref_device(dev);
    queue_.push_back({BackendEvent::Attach, d->id});
    devices_[d->id] = std::move(d);
}

void LibusbBackend::left(libusb_device* dev) {
    std::lock_guard lock(mutex_);
    for (auto& [id, d] : devices_) {
        if (d->dev != dev || !d->present) continue;
        d->present = false;
        queue_.push_back({BackendEvent::Detach, id});
    }
}

DWORD LibusbBackend::start(const WDU_MATCH_TABLE& match) {
    stop();
    if (libusb_init(&ctx_) != LIBUSB_SUCCESS) {
        // No usable USB on this machine (no usbfs): the kit reports the init failure.
        ctx_ = nullptr;
        return WD_BACKEND_UNAVAILABLE;
    }
    const int vendor = match.wVendorId ? match.wVendorId : LIBUSB_HOTPLUG_MATCH_ANY;
    const int product = match.wProductId ? match.wProductId : LIBUSB_HOTPLUG_MATCH_ANY;
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
        // ENUMERATE reports the boards already plugged in as arrivals, from inside this call.
        const int r = libusb_hotplug_register_callback(
            ctx_, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
            LIBUSB_HOTPLUG_ENUMERATE, vendor, product, LIBUSB_HOTPLUG_MATCH_ANY, &hotplugCallback, this,
            &hotplug_);
        if (r != LIBUSB_SUCCESS) {
            stop();
            return statusOf(r);
        }
        hotplugRegistered_ = true;
    } else {
        // Without hot-plug the boards present now are all this watch will see.
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(ctx_, &list);
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device_descriptor desc{};
            if (libusb_get_device_descriptor(list[i], &desc) != LIBUSB_SUCCESS) continue;
            if ((vendor == LIBUSB_HOTPLUG_MATCH_ANY || desc.idVendor == vendor) &&
                (product == LIBUSB_HOTPLUG_MATCH_ANY || desc.idProduct == product))
                arrived(list[i]);
        }
        if (list) libusb_free_device_list(list, 1);
    }
    return WD_STATUS_SUCCESS;
}

void LibusbBackend::stop() {
    if (!ctx_) return;
    if (hotplugRegistered_) libusb_hotplug_deregister_callback(ctx_, hotplug_);
    hotplugRegistered_ = false;
    std::map<uint32_t, std::unique_ptr<Device>> devices;
    {
        std::lock_guard lock(mutex_);
        devices.swap(devices_);
        queue_.clear();
    }
    for (auto& [id, d] : devices) {
        release(*d);
        libusb_unref_device(d->dev);
    }
    libusb_exit(ctx_);
    ctx_ = nullptr;
}

void LibusbBackend::poll(std::vector<BackendEvent>& events) {
    if (!ctx_) return;
    timeval zero{0, 0};
    libusb_handle_events_timeout_completed(ctx_, &zero, nullptr);
    std::vector<std::unique_ptr<Device>> gone;
    {
        std::lock_guard lock(mutex_);
        events.insert(events.end(), queue_.begin(), queue_.end());
        queue_.clear();
        for (auto it = devices_.begin(); it != devices_.end();) {
            if (it->second->present) {
                ++it;
                continue;
            }
            gone.push_back(std::move(it->second));
            it = devices_.erase(it);
        }
    }
    // A board that left: its handle is useless now; give it back to libusb.
    for (auto& d : gone) {
        release(*d);
        libusb_unref_device(d->dev);
    }
}

Device* LibusbBackend::find(uint32_t deviceId) {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(deviceId);
    if (it == devices_.end() || !it->second->present) return nullptr;
    return it->second.get();
}

DWORD LibusbBackend::absentStatus(uint32_t deviceId) {
    std::lock_guard lock(mutex_);
    return deviceId != 0 && deviceId <= lastId_ ? WD_DEVICE_DISCONNECTED : WD_DEVICE_NOT_FOUND;
}

bool LibusbBackend::loadDescription(Device& d) {
    if (d.described) return true;
    libusb_device_descriptor dd{};
    if (libusb_get_device_descriptor(d.dev, &dd) != LIBUSB_SUCCESS) return false;
    BackendDevice info;
    WDU_DEVICE_DESCRIPTOR& o = info.descriptor;
    o.bLength = dd.bLength;
    o.bDescriptorType = dd.bDescriptorType;
    o.bcdUSB = dd.bcdUSB;
    o.bDeviceClass = dd.bDeviceClass;
    o.bDeviceSubClass = dd.bDeviceSubClass;
    o.bDeviceProtocol = dd.bDeviceProtocol;
    o.bMaxPacketSize0 = dd.bMaxPacketSize0;
    o.idVendor = dd.idVendor;
    o.idProduct = dd.idProduct;
    o.bcdDevice = dd.bcdDevice;
    o.iManufacturer = dd.iManufacturer;
    o.iProduct = dd.iProduct;
    o.iSerialNumber = dd.iSerialNumber;
    o.bNumConfigurations = dd.bNumConfigurations;

    if (libusb_config_descriptor* config = configOf(d.dev)) {
        // Interface 0, alternate setting 0: the one the program selects.
        for (int i = 0; i < config->bNumInterfaces; ++i) {
            const libusb_interface& itf = config->interface[i];
            for (int a = 0; a < itf.num_altsetting; ++a) {
                const libusb_interface_descriptor& alt = itf.altsetting[a];
                if (alt.bInterfaceNumber != 0 || alt.bAlternateSetting != 0) continue;
                for (int e = 0; e < alt.bNumEndpoints; ++e) {
                    const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                    WDU_PIPE_INFO p;
                    p.dwNumber = ep.bEndpointAddress;
                    p.dwMaximumPacketSize = ep.wMaxPacketSize;
                    p.type = ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
                    p.direction = (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) ? WDU_DIR_IN : WDU_DIR_OUT;
                    p.dwInterval = ep.bInterval;
                    info.pipes.push_back(p);
                }
            }
        }
        libusb_free_config_descriptor(config);
    }
    d.info = std::move(info);
    d.described = true;
    return true;
}

bool LibusbBackend::describe(uint32_t deviceId, BackendDevice& out) {
    Device* d = find(deviceId);
    if (!d || !loadDescription(*d)) return false;
    out = d->info;
    return true;
}

DWORD LibusbBackend::claim(Device& d, int iface) {
    if (!d.handle) {
        const int r = libusb_open(d.dev, &d.handle);
        if (r != LIBUSB_SUCCESS) {
            d.handle = nullptr;
            return statusOf(r);
        }
    }
    if (d.claimed == iface) return WD_STATUS_SUCCESS;
    if (d.claimed >= 0) libusb_release_interface(d.handle, d.claimed);
    d.claimed = -1;
    const int r = libusb_claim_interface(d.handle, iface);
    if (r != LIBUSB_SUCCESS) return statusOf(r);
    d.claimed = iface;
    return WD_STATUS_SUCCESS;
}

void LibusbBackend::release(Device& d) {
    if (!d.handle) return;
    if (d.claimed >= 0) libusb_release_interface(d.handle, d.claimed);
    d.claimed = -1;
    libusb_close(d.handle);
    d.handle = nullptr;
}

DWORD LibusbBackend::setInterface(uint32_t deviceId, DWORD iface, DWORD altSetting) {
    Device* d = find(deviceId);
    if (!d) return absentStatus(deviceId);
    // Only settings the board describes; a claim of anything else would fail less clearly.
    bool known = false;
    if (libusb_config_descriptor* config = configOf(d->dev)) {
        for (int i = 0; i < config->bNumInterfaces && !known; ++i)
            for (int a = 0; a < config->interface[i].num_altsetting && !known; ++a) {
                const libusb_interface_descriptor& alt = config->interface[i].altsetting[a];
                known = alt.bInterfaceNumber == iface && alt.bAlternateSetting == altSetting;
            }
        libusb_free_config_descriptor(config);
    }
    if (!known) return WD_INVALID_PARAMETER;
    const DWORD status = claim(*d, static_cast<int>(iface));
    if (status != WD_STATUS_SUCCESS) return status;
    d->iface = static_cast<int>(iface);
    return statusOf(
        libusb_set_interface_alt_setting(d->handle, static_cast<int>(iface), static_cast<int>(altSetting)));
}

DWORD LibusbBackend::reset(uint32_t deviceId) {
    Device* d = find(deviceId);
    if (!d) return absentStatus(deviceId);
    // Not libusb_reset_device: that resets the port, and the board would leave and arrive
    // again on every close of the link. Giving the board back is all a close needs.
    release(*d);
    return WD_STATUS_SUCCESS;
}

DWORD LibusbBackend::transfer(uint32_t deviceId, DWORD pipe, bool read, uint8_t* buf, DWORD size,
                              DWORD* transferred, DWORD timeoutMs) {
    if (transferred) *transferred = 0;
    Device* d = find(deviceId);
    if (!d) return absentStatus(deviceId);
    if (!buf && size) return WD_INVALID_PARAMETER;
    if (!loadDescription(*d)) return WD_DEVICE_DISCONNECTED;
    const WDU_PIPE_INFO* info = nullptr;
    for (const WDU_PIPE_INFO& p : d->info.pipes)
        if (p.dwNumber == pipe) info = &p;
    if (!info) return WD_PIPE_NOT_FOUND;
    if (read != (info->direction == WDU_DIR_IN)) return WD_INVALID_PARAMETER;

    // After a reset (or before any setInterface) the board is opened again on demand.
    DWORD status = claim(*d, d->iface);
    if (status != WD_STATUS_SUCCESS) return status;

    const auto ep = static_cast<unsigned char>(pipe);
    int got = 0;
    const int r = info->type == PIPE_TYPE_INTERRUPT
                      ? libusb_interrupt_transfer(d->handle, ep, buf, static_cast<int>(size), &got, timeoutMs)
                      : libusb_bulk_transfer(d->handle, ep, buf, static_cast<int>(size), &got, timeoutMs);
    if (transferred) *transferred = static_cast<DWORD>(got > 0 ? got : 0);
    status = statusOf(r);
    // A stalled pipe stays stalled until the halt is cleared; clear it so the next transfer
    // can work (this one still reports the stall).
    if (r == LIBUSB_ERROR_PIPE) libusb_clear_halt(d->handle, ep);
    return status;
}

std::shared_ptr<Backend> MakeLibusbBackend() {
    return std::make_shared<LibusbBackend>();
}

}  // namespace usbkit
