/*
 * Puts a simulated USB board behind umockdev's test bed, so libusb code in the same process, or in
 * a child under the preload, talks to it through ordinary usbfs ioctls. Plugging in adds a device
 * record and an ioctl handler; each request is counted, then answered by the handler. Submitted
 * OUT data goes straight to the board model, IN URBs are parked until the model has a reply, and
 * both finish in one queue that the client reaps. The handler runs on umockdev's thread while the
 * test plugs, stalls and counts from its own, so locks guard what they share.
 */
#include "mock_adapter.h"

// <linux/usbdevice_fs.h> needs the ioctl macros first.
// clang-format off
#include <sys/ioctl.h>
#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
// clang-format on
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <umockdev.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <stdexcept>

namespace usbtest {

namespace {

// Two upper-case digits per byte without separators, as the record's descriptors line takes them:
// {18, 1} becomes "1201".
std::string hexText(const std::vector<uint8_t>& bytes) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

// Device and configuration descriptors of the board: one vendor-class interface with bulk
// OUT 1 and 2 and bulk IN 0x81 and 0x82, 64-byte packets (full speed).
// clang-format off
std::vector<uint8_t> boardDescriptors(uint16_t vendor, uint16_t product) {
    // Multi-byte fields are low byte first, so product 0x2005 goes out as 0x05, 0x20. The 46 in
    // the configuration is the length of the whole block: 9 + 9 + 4 * 7. It must change with any
    // endpoint added or removed below.
    return {
        18, 1, 0x00, 0x02, 0, 0, 0, 64,                    // device: USB 2.0, 64-byte control pipe
        uint8_t(vendor), uint8_t(vendor >> 8), uint8_t(product), uint8_t(product >> 8),
        0x00, 0x01, 0, 0, 0, 1,                            // release 1.00, no strings, one configuration
        9, 2, 46, 0, 1, 1, 0, 0x80, 50,                    // configuration 1, one interface, 100 mA
        9, 4, 0, 0, 4, 0xFF, 0, 0, 0,                      // interface 0, setting 0, 4 endpoints, vendor class
        7, 5, 0x01, 2, 64, 0, 0,                           // bulk OUT 1
        7, 5, 0x81, 2, 64, 0, 0,                           // bulk IN 0x81
        7, 5, 0x02, 2, 64, 0, 0,                           // bulk OUT 2
        7, 5, 0x82, 2, 64, 0, 0,                           // bulk IN 0x82
    };
}

std::vector<uint8_t> rootHubDescriptors() {
    // The hub the boards hang from. Its configuration length follows the same sum: 9 + 9 + 7 = 25.
    return {
        18, 1, 0x00, 0x02, 9, 0, 1, 64, 0x6B, 0x1D, 0x02, 0x00, 0x00, 0x06, 3, 2, 1, 1,
        9, 2, 25, 0, 1, 1, 0, 0xE0, 0,
        9, 4, 0, 0, 1, 9, 0, 0, 0,
        7, 5, 0x81, 3, 4, 0, 12,
    };
}
// clang-format on

std::string deviceRecord(const std::string& syspath, int devnum, int speed,
                         const std::vector<uint8_t>& desc) {
    char node[32];
    // Device 2 gives "bus/usb/001/002". addBoardDevice formats the same path to attach its
    // handler, so the two formats must stay in step.
    std::snprintf(node, sizeof node, "bus/usb/001/%03d", devnum);
    char num[16];
    std::snprintf(num, sizeof num, "%03d", devnum);
    // In the attribute lines the escaped \n belongs to the attribute's value, as sysfs values end
    // in a newline; the real newline after it ends the record line.
    return "P: " + syspath + "\n" + "N: " + node + "\n" + "E: DEVNAME=/dev/" + node + "\n" +
           "E: DEVTYPE=usb_device\n" + "E: SUBSYSTEM=usb\n" + "E: DRIVER=usb\n" + "E: BUSNUM=001\n" +
           "E: DEVNUM=" + num + "\n" + "A: busnum=1\\n\n" + "A: devnum=" + std::to_string(devnum) + "\\n\n" +
           "A: speed=" + std::to_string(speed) + "\\n\n" + "A: bConfigurationValue=1\\n\n" +
           "H: descriptors=" + hexText(desc) + "\n";
}

void addRecord(UMockdevTestbed* tb, const std::string& record) {
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(tb, record.c_str(), &error)) {
        // The text is copied before the error that owns it is freed.
        const std::string why = error ? error->message : "unknown";
        if (error) g_error_free(error);
        throw std::runtime_error("umockdev: cannot add device: " + why);
    }
}

}  // namespace

// One plugged-in board: its device node and the ioctl handler behind it. The handler runs on
// umockdev's worker thread.
struct MockAdapter::Node {
    // Holds one reference to each of its data objects. Copying an Urb adds none: the references
    // travel with it from parked to done, and whoever takes it out for good calls release once.
    struct Urb {
        UMockdevIoctlData* urb;  // the client's struct usbdevfs_urb, resolved
        UMockdevIoctlData* buf;  // its buffer, resolved (null for an empty transfer)
        usbdevfs_urb* get() const { return reinterpret_cast<usbdevfs_urb*>(urb->data); }
    };

    MockAdapter* owner = nullptr;
    // Null for a board added without a handler; otherwise the reference dropped in the destructor.
    UMockdevIoctlBase* handler = nullptr;
    std::string syspath;
    std::string devnode;

    // Guards the flags and both queues below, which the handler's thread and the test's thread
    // both reach.
    std::mutex mutex;
    bool gone = false;
    // One-shot: the next bulk URB in either direction uses it up.
    bool stallNext = false;
    std::deque<Urb> parked;  // IN URBs waiting for a reply
    std::deque<Urb> done;    // ready to reap

    ~Node() {
        for (auto* q : {&parked, &done})
            for (Urb& u : *q) release(u);
        if (handler) g_object_unref(handler);
    }

    static void release(Urb& u) {
        if (u.buf) g_object_unref(u.buf);
        g_object_unref(u.urb);
    }

    // Parked IN URBs take the board's replies as they become pending.
    void deliverLocked() {
        // The caller holds the mutex. The walk is in submission order, so the oldest URB on an
        // endpoint gets its next reply. With 0x81 and 0x82 parked and a reply pending on 0x82, the
        // first is stepped over and the second moves to done.
        for (auto it = parked.begin(); it != parked.end();) {
            usbdevfs_urb* urb = it->get();
            if (!owner->board_->replyPending(urb->endpoint)) {
                ++it;
                continue;
            }
            size_t n = 0;
            const usbkit::DWORD st = owner->board_->read(urb->endpoint, it->buf ? it->buf->data : nullptr,
                                                         static_cast<size_t>(urb->buffer_length), &n);
            urb->actual_length = static_cast<int>(n);
            // As the kernel completes a URB whose buffer the device overran.
            urb->status = st == usbkit::WD_OVERFLOW ? -EOVERFLOW : 0;
            // The copy must be queued before the erase destroys the original; the references move
            // over, so nothing is released here.
            done.push_back(*it);
            it = parked.erase(it);
        }
    }

    // Two kinds of failure are kept apart: a refused submission fails the ioctl itself and queues
    // nothing, while a failed transfer is accepted here and shows its status when reaped.
    void submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        if (!urbData) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
        auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
        UMockdevIoctlData* buf = nullptr;
        if (urb->buffer_length > 0 && urb->buffer)
            buf = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                              static_cast<gsize>(urb->buffer_length), nullptr);
        Urb u{urbData, buf};
        if (urb->type != USBDEVFS_URB_TYPE_BULK) {
            release(u);
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return;
        }
        if (stallNext) {
            stallNext = false;
            // The board never sees this transfer. The client learns of the stall on reaping it, as
            // with a real halted endpoint.
            urb->status = -EPIPE;
            urb->actual_length = 0;
            done.push_back(u);
        } else if (urb->endpoint & 0x80) {
            // Bit 7 of the endpoint address marks the IN direction: 0x82 is parked, 0x02 is
            // written at once.
            parked.push_back(u);
        } else {
            const auto* data = buf ? buf->data : nullptr;
            if (owner->board_->write(urb->endpoint, data,
                                     buf ? static_cast<size_t>(urb->buffer_length) : 0) !=
                usbkit::WD_STATUS_SUCCESS) {
                release(u);
                umockdev_ioctl_client_complete(client, -1, ENOENT);  // no such endpoint
                return;
            }
            urb->actual_length = urb->buffer_length;
            urb->status = 0;
            done.push_back(u);
        }
        // Runs after the new URB is queued, which covers both orders: an OUT may have produced the
        // reply a parked IN waits for, or a new IN may find its reply already there. The OUT
        // stands in done ahead of its reply.
        deliverLocked();
        umockdev_ioctl_client_complete(client, 0, 0);
    }

    // Hands out one finished URB per call, oldest first. With none finished it answers EAGAIN at
    // once and does not wait, for the blocking request too.
    void reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        if (done.empty()) {
            umockdev_ioctl_client_complete(client, -1, EAGAIN);
            return;
        }
        Urb u = done.front();
        done.pop_front();
        UMockdevIoctlData* out = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
        // The client gets back the address of its own URB, by which it recognises the transfer.
        if (out) umockdev_ioctl_data_set_ptr(out, 0, u.urb);
        umockdev_ioctl_client_complete(client, 0, 0);
        if (out) g_object_unref(out);
        // Released last, since the URB's data has to live until the ioctl is completed.
        release(u);
    }

    // libusb's time-out cancels an IN transfer this way.
    void discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        // The argument is not resolved here: its value is the URB's address in the client, which
        // is compared with the address each parked URB came from.
        const gulong addr = *reinterpret_cast<gulong*>(arg->data);
        for (auto it = parked.begin(); it != parked.end(); ++it) {
            if (it->urb->client_addr != addr) continue;
            it->get()->status = -ENOENT;
            it->get()->actual_length = 0;
            // A cancelled URB still has to be reaped, so it goes through done with its status set.
            done.push_back(*it);
            parked.erase(it);
            umockdev_ioctl_client_complete(client, 0, 0);
            return;
        }
        umockdev_ioctl_client_complete(client, -1, EINVAL);  // already completed
    }

    gboolean handle(UMockdevIoctlClient* client) {
        const unsigned long request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        {
            // Counted before the unplugged check, so requests refused with ENODEV count as well.
            // This lock is released before the node's is taken; the two are never nested here.
            std::lock_guard lock(owner->countMutex_);
            ++owner->counts_[request];
        }
        std::lock_guard lock(mutex);
        if (gone) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);  // as the kernel does for a removed device
            return TRUE;
        }
        switch (request) {
            case USBDEVFS_GET_CAPABILITIES: {
                UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
                if (caps)
                    *reinterpret_cast<uint32_t*>(caps->data) =
                        USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
                umockdev_ioctl_client_complete(client, 0, 0);
                if (caps) g_object_unref(caps);
                return TRUE;
            }
            // Acknowledged without touching the board model; tests judge these requests by their
            // counts.
            case USBDEVFS_CLAIMINTERFACE:
            case USBDEVFS_RELEASEINTERFACE:
            case USBDEVFS_CLEAR_HALT:
            case USBDEVFS_RESET:
            case USBDEVFS_RESETEP:
            case USBDEVFS_SETINTERFACE:
                umockdev_ioctl_client_complete(client, 0, 0);
                return TRUE;
            case USBDEVFS_SUBMITURB:
                submit(client, arg);
                return TRUE;
            case USBDEVFS_REAPURB:
            case USBDEVFS_REAPURBNDELAY:
                reap(client, arg);
                return TRUE;
            case USBDEVFS_DISCARDURB:
                discard(client, arg);
                return TRUE;
            default:
                umockdev_ioctl_client_complete(client, -1, ENOTTY);
                return TRUE;
        }
    }

    // The signal carries a bare Node pointer, so the Node must keep its address and outlive the
    // handler's use.
    static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        return static_cast<Node*>(self)->handle(client);
    }
};

bool InMockEnvironment() {
    // The preload shows itself only to a process that has a test bed.
    UMockdevTestbed* tb = umockdev_testbed_new();
    const bool mocked = umockdev_in_mock_environment();
    g_object_unref(tb);
    return mocked;
}

MockAdapter::MockAdapter(uint16_t vendorId) : vendorId_(vendorId) {
    testbed_ = umockdev_testbed_new();
    if (!testbed_) throw std::runtime_error("umockdev: no test bed");
    // The root hub comes first, as device 1 and the parent in every board's path.
    addRecord(testbed_, deviceRecord("/devices/usb1", 1, 480, rootHubDescriptors()));
}

MockAdapter::~MockAdapter() {
    // Gives the thread its capabilities back and reopens the node while the test bed still exists.
    // The nodes go last because the handlers' callbacks point into them.
    allowAccess();
    if (testbed_) g_object_unref(testbed_);
    nodes_.clear();
}

std::string MockAdapter::addBoardDevice(uint16_t product, bool withHandler) {
    const int port = nextPort_++;
    // Port 1 becomes device 2, leaving number 1 to the root hub. Ports are not reused, so a board
    // plugged in again appears under a new number, as on a real bus.
    const int devnum = port + 1;
    char devnode[40];
    std::snprintf(devnode, sizeof devnode, "/dev/bus/usb/001/%03d", devnum);
    const std::string syspath = "/devices/usb1/1-" + std::to_string(port);
    auto node = std::make_unique<Node>();
    node->owner = this;
    // The record names the device without "/sys", while the test bed's calls for events and
    // removal want the full path.
    node->syspath = "/sys" + syspath;
    node->devnode = devnode;
    if (withHandler) {
        // The handler must be in place before the device appears, or an early open misses it.
        node->handler = umockdev_ioctl_base_new();
        g_signal_connect(node->handler, "handle-ioctl", G_CALLBACK(&Node::onIoctl), node.get());
        GError* error = nullptr;
        if (!umockdev_testbed_attach_ioctl(testbed_, devnode, node->handler, &error)) {
            const std::string why = error ? error->message : "unknown";
            if (error) g_error_free(error);
            throw std::runtime_error("umockdev: cannot attach the ioctl handler: " + why);
        }
    }
    addRecord(testbed_, deviceRecord(syspath, devnum, 12, boardDescriptors(vendorId_, product)));
    // The record's own "add" event can go out before the descriptors are written; this one
    // comes after them.
    umockdev_testbed_uevent(testbed_, node->syspath.c_str(), "add");
    Node* raw = node.get();
    // Moving the owner leaves the Node where it is, so the pointer given to the signal and the one
    // in current_ stay valid. Nodes are kept after unplugging, until the adapter is destroyed.
    nodes_.push_back(std::move(node));
    if (withHandler) current_ = raw;
    return raw->syspath;
}

void MockAdapter::plugIn() {
    if (current_) return;
    addBoardDevice(0x2005, true);
}

void MockAdapter::plugInOtherModel() {
    // Has no handler and does not become the current board, so unplug and stallNextUrb do not act
    // on it.
    addBoardDevice(0x2006, false);
}

void MockAdapter::unplug() {
    if (!current_) return;
    {
        // Taking the lock waits for a request in progress; later ones get ENODEV. From then on the
        // handler leaves the board model alone, and its replies can be cleared.
        std::lock_guard lock(current_->mutex);
        current_->gone = true;
    }
    board_->clearReplies();
    umockdev_testbed_uevent(testbed_, current_->syspath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, current_->syspath.c_str());
    current_ = nullptr;
}

void MockAdapter::stallNextUrb() {
    if (!current_) return;
    std::lock_guard lock(current_->mutex);
    current_->stallNext = true;
}

int MockAdapter::ioctls(unsigned long request) const {
    std::lock_guard lock(countMutex_);
    // Totals run over the adapter's whole life, across replugging; a request not seen yet counts
    // as 0.
    auto it = counts_.find(request);
    return it == counts_.end() ? 0 : it->second;
}

std::string MockAdapter::nodePath() const {
    return current_ ? current_->devnode : std::string();
}

namespace {
// The two capabilities that let root pass file mode checks, bits 1 and 2, so the mask is 6 and
// lies in the first of the two 32-bit words.
constexpr uint32_t kDacBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool capabilities(bool set, __user_cap_data_struct data[2]) {
    // Version 3 of the interface uses two data elements, and pid 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}
}  // namespace

void MockAdapter::denyAccess() {
    if (!current_) plugIn();
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    deniedNode_ = std::string(root) + current_->devnode;
    g_free(root);
    // Mode 0 is enough to stop an ordinary user; root needs the step below as well.
    chmod(deniedNode_.c_str(), 0);
    if (geteuid() == 0 && !capsDropped_) {
        // Root opens any file whatever its mode; this thread stops doing so. Capabilities
        // belong to the thread, so other threads (umockdev's) keep theirs.
        __user_cap_data_struct data[2] = {};
        if (capabilities(false, data)) {
            // Saved only while nothing is dropped, so a second denyAccess cannot overwrite the
            // full set with the reduced one.
            savedEffective_[0] = data[0].effective;
            savedEffective_[1] = data[1].effective;
            // Only the effective set shrinks. The permitted set keeps the bits, which is what lets
            // allowAccess raise them again.
            data[0].effective &= ~kDacBits;
            capsDropped_ = capabilities(true, data);
        }
    }
}

// Must run on the thread that called denyAccess, since capabilities are per thread. Without an
// earlier denial it does nothing, so the destructor can call it regardless.
void MockAdapter::allowAccess() {
    if (capsDropped_) {
        __user_cap_data_struct data[2] = {};
        // Reads the current sets first so that permitted and inheritable are written back
        // unchanged.
        if (capabilities(false, data)) {
            data[0].effective = savedEffective_[0];
            data[1].effective = savedEffective_[1];
            capabilities(true, data);
        }
        capsDropped_ = false;
    }
    if (!deniedNode_.empty()) chmod(deniedNode_.c_str(), 0644);
    deniedNode_.clear();
}

}  // namespace usbtest
