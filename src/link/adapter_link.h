// Opening and closing the adapter through the USB kit, and the kit's notifications.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/usbkit/usbkit.h"

namespace lnk {

// The console's own steps inside the open and close (its status controls). Open_Usb and
// Close_Usb run the same algorithm without them.
class ConsoleSteps {
public:
    virtual ~ConsoleSteps() = default;
    virtual uintptr_t windowHandle() = 0;
    virtual void showDriverHandle(int32_t handle) = 0;  // after the init, whatever its status
    virtual void showInitFailure() = 0;
    virtual void initSucceeded() = 0;  // paints ActiveDeviceForm's ShpAttach
    virtual void connectionShapesOpen() = 0;
    virtual void openCompleted() = 0;
    virtual void connectionShapesClosed() = 0;  // yields once more itself
};

// The open and close algorithm; console = nullptr for the module variant.
void OpenLink(ConsoleSteps* console);
void CloseLink(ConsoleSteps* console);

void Open_Usb();
void Close_Usb();

bool DeviceAttach(usbkit::WDU_DEVICE_HANDLE hDevice, const usbkit::WDU_DEVICE* pDeviceInfo, void* pUserData);
void DeviceDetach(usbkit::WDU_DEVICE_HANDLE hDevice, void* pUserData);
void SetEventTable(usbkit::WDU_EVENT_TABLE& table, usbkit::WDU_ATTACH_CALLBACK attach,
                   usbkit::WDU_DETACH_CALLBACK detach);
bool LoadPipesInfo(const usbkit::WDU_ALTERNATE_SETTING& alt, std::vector<usbkit::WDU_PIPE_INFO>& pipes);
void AttachHook(bool flag);
void PipeHook(const usbkit::WDU_PIPE_INFO& pipe);

// Yields in the open's wait for the attach notification.
inline constexpr int kAttachWaitYields = 10000;

}  // namespace lnk
