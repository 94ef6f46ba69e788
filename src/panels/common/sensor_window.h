// SensorWindow: what every sensor window is beside its chip: the link status shapes, the
// "USB COMM" label whose double-click switches between the compact and the full view, the
// Exit button, the device address list, and the window's place as ActiveDeviceForm.
//
// A chip window derives from it, builds its controls, declares which controls each of the two
// views shows and hides, and gives the stop of its loops and timers; the toggle rule, the
// views, Exit's unload order and the address list are here.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "panels/common/device_table.h"
#include "platform/forms/form.h"
#include "platform/forms/shape.h"
#include "platform/forms/timer.h"
#include "platform/forms/widgets.h"

namespace panels {

class RegisterPanel;

class SensorWindow : public forms::Form {
    Q_OBJECT
public:
    SensorWindow();

    // The view toggle: from the full view (DeveloperView False) to the compact view
    // (DeveloperView True) and back; pending messages run at the end.
    void Label13_DblClick();
    // Exit: stops the loops by their flags, clears the queued work, waits for a running loop to
    // return, closes a link still open and unloads the about box, the script window, the start
    // window, the console (whose unload ends the program) and this window.
    void Command4_Click();
    // The device address list acts on a mouse release only: the selected row's write address,
    // the read address one above, and both shown.
    virtual void LstDeviceSel_MouseUp();

    forms::Shape* ShpAttach = nullptr;
    forms::Shape* ShpHandleStatus = nullptr;
    QLabel* Label13 = nullptr;        // "USB COMM"
    QPushButton* Command4 = nullptr;  // "Exit"

    QGroupBox* FrmDevice = nullptr;  // "Device Selection"
    QListWidget* LstDeviceSel = nullptr;
    QLineEdit* txtI2CAddr = nullptr;
    QLineEdit* txtI2cXmitAdr = nullptr;

    // A view: the controls it shows and those it hides; every other control keeps its state.
    struct ViewSet {
        std::vector<QWidget*> show;
        std::vector<QWidget*> hide;
    };
    // Frames a view gives a fixed height: a shortened frame cuts off what lies below its edge.
    using FrameHeights = std::vector<std::pair<QWidget*, int>>;
    // The compact view (the one the load shows) and the full view.
    void ShowCompactView();
    void ShowDeveloperView();

protected:
    void setViews(ViewSet compact, ViewSet developer) {
        compact_ = std::move(compact);
        developer_ = std::move(developer);
    }
    void setViewHeights(FrameHeights compact, FrameHeights developer) {
        compactHeights_ = std::move(compact);
        developerHeights_ = std::move(developer);
    }
    // Exit's first steps: the stop request of the loops (the Terminate button's, by default);
    // then the window's timers (those given to setExitStops, by default).
    virtual void StopLoopsForExit();
    virtual void StopTimers();
    // What the default stops act on: the sample loop's "Terminate" and the timers Exit disables.
    void setExitStops(QPushButton* terminate, std::initializer_list<forms::Timer*> timers) {
        terminate_ = terminate;
        exitTimers_.assign(timers.begin(), timers.end());
    }
    // The loop timers: sampling (1000 ms, enabled as `sampleEnabled` says), interrupt polling
    // (250 ms) and integration (25 ms), each disabled by Exit after `terminate`'s stop request.
    void makeLoopTimers(forms::Timer*& sample, forms::Timer*& poll, forms::Timer*& integration,
                        QPushButton* terminate, bool sampleEnabled = true);
    // Other windows Exit unloads, by name, after the console and before this one (a window
    // that is not loaded is not created for it).
    virtual QStringList WindowsToUnloadOnExit() const { return {}; }

    // The load's address: the write address of the chip's first device row, the read address
    // one above.
    static void useFirstDevice(const DeviceTable& devices);
    // The address list from the chip's device rows, the first selected without running a
    // handler; a pick takes the address of its row.
    void fillDeviceList(const DeviceTable& devices);

    // Load steps every sensor window shares, each where the window's load has it.
    // PanelState back to its start, for this window's defaults to be put into it; the window
    // becomes ActiveDeviceForm and its ShpAttach light green.
    void beginLoad();
    // What the load's run up to the address list acts on, and the two steps only some designs
    // take within it.
    struct DeviceLoad {
        forms::Timer* sampleTimer = nullptr;
        QLabel* commTest = nullptr;
        bool writeThrough = false;   // options are written at once from here on
        bool fourByteCount = false;  // four bytes a read until the reading's own count is set
    };
    // The sampling timer off, (write-through), the status colours, no trigger yet, (the four-byte
    // count), the comm-test caption hidden, the address list from the chip's rows, internal
    // timing.
    void loadDevices(const DeviceLoad& load, const DeviceTable& devices);
    // One reading of two bytes a read; the boxes of the other readings hidden.
    static void loadSingleReading(std::initializer_list<QWidget*> otherReadings);
    // The register panel's tool tips, each followed by the register number with its blank.
    static void setRegisterToolTips(RegisterPanel& panel);
    // The program's folder followed by "/Data.txt".
    static QString defaultDataFile();
    // TimeLabels(k) of an interval, as a window's time axis counts.
    using TimeAxisLabel = QString (*)(int32_t intervalMs, int k);
    // The recording path's start (the program folder's "/Data.txt" in the dialog's name and
    // box), then the interval box's: its text, SampleIntervalMs from it, no collection, one
    // yield, and the time labels.
    static void loadRecording(forms::TextBox* path, QString& fileName, forms::TextBox* interval,
                              const QString& text, TimeAxisLabel label);
    // The frames the load shows at its end: the mode, the time base and the device selection.
    void showLoadedFrames(QWidget* mode, QWidget* timeBase);

    void Form_Activate() override;
    // Closed from the title bar while a loop, test or wait runs: Exit instead.
    void Form_QueryUnload(bool& cancel) override;

private:
    void finishExit();
    void showView(const ViewSet& view, const FrameHeights& heights);

    DeviceTable devices_;
    QPushButton* terminate_ = nullptr;
    std::vector<forms::Timer*> exitTimers_;
    ViewSet compact_;
    ViewSet developer_;
    FrameHeights compactHeights_;
    FrameHeights developerHeights_;
};

}  // namespace panels
