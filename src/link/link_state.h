// The shared module state of the adapter link and of the transfer record. One instance each;
// ResetLinkState() puts everything back to program start (tests call it between cases).
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/usbkit/usbkit.h"

namespace lnk {

// The user-data record handed to the kit with the notifications.
struct AttachContextRec {
    uint32_t InterfaceNumber = 0;
    uint32_t AlternateSetting = 0;
    usbkit::WDU_DEVICE_HANDLE Device = 0;
    uint32_t Reserved = 0;
    uint32_t AttachError = 0;
};

struct LinkState {
    bool UsbOpened = false;
    bool UsbError = false;
    bool DeviceAttached = false;
    // An open is waiting for the attach; a second open asked for meanwhile counts as open.
    bool OpenInProgress = false;
    usbkit::WDU_DRIVER_HANDLE DriverHandle = 0;
    usbkit::WDU_DEVICE_HANDLE DeviceHandle = 0;
    uint32_t LastUsbStatus = 0;
    const usbkit::WDU_DEVICE* DeviceInfoPtr = nullptr;
    uint16_t VendorIdSetting = 0x1234;
    usbkit::WDU_MATCH_TABLE MatchTable;
    usbkit::WDU_EVENT_TABLE EventTable;
    AttachContextRec AttachContext;
    usbkit::WDU_ALTERNATE_SETTING ActiveAltSetting;
    std::vector<usbkit::WDU_PIPE_INFO> PipeList;
    // The window whose ShpAttach shape the open and the quick transfers paint.
    QPointer<QWidget> ActiveDeviceForm;
};

// The one shared transfer record.
struct PipeTransferRec {
    uint32_t PipeNum = 0;
    uint32_t Count = 0;
    uint32_t BytesTransferred = 0;
    std::vector<uint8_t> Buffer;
    // Re-creates the buffer with Count zero bytes, as every caller does before a transfer.
    void Prepare(uint32_t pipe, uint32_t count) {
        PipeNum = pipe;
        Count = count;
        Buffer.assign(count, 0);
    }
};

// State every window shares: addresses, pipe, connection and loop flags, GPIO bytes.
struct SharedState {
    bool KeepConnected = false;
    bool CollectRunning = false;
    bool AbortRequested = false;
    // Script runs in progress ("Run All Steps", "Loop Cont"): a stop pressed in a sensor window
    // is theirs to act on, so it must not lapse as one pressed while nothing runs.
    int ScriptRuns = 0;
    uint32_t I2cPipe = 2;
    uint8_t I2cWriteAddr = 0x88;
    uint8_t I2cReadAddr = 0x89;
    uint8_t ReadCount = 0;
    uint8_t WriteCount = 0;
    // Port B output-enable, port C output-enable, port B data, port C data.
    std::array<uint8_t, 4> GpioState{0, 0, 0xFF, 0xFF};
    QString ChipRevision = "B";
};

// Palette indexes of the status shapes; held as floating point like the program's own.
struct StatusColorsRec {
    double ColorFail = 0;     // 12 light red
    double ColorGood = 0;     // 10 light green
    double ColorBlue = 0;     // 9
    double ColorAltGood = 0;  // 2 green
    double ColorWhite = 0;    // 15
    double ColorGrey = 0;     // 8
    double ColorOff = 0;      // never set: black
};

LinkState& Link();
PipeTransferRec& PipeTransfer();
SharedState& Shared();
StatusColorsRec& StatusColors();

void InitColors();
// Whole palette index of a status colour value.
int ColorIndex(double value);

void ResetLinkState();

// Paints the ShpAttach shape of ActiveDeviceForm, looked up by name; skipped when the window
// is gone or has no such shape.
void PaintActiveAttach(int paletteIndex);

}  // namespace lnk
