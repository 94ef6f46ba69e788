/*
 * Builds the controls that sensor windows share and carries their view toggle, exit path, address
 * list and load steps. The setters store the views, the exit stops and the device rows, and the
 * handlers read them later, so a derived window has to fill them before a click can use them. An
 * exit goes from Command4_Click to finishExit, either directly or through a callback that runs
 * when the last loop returns. Link addresses and stop flags live in the shared link state and in
 * PanelState, which running loops read too.
 */
#include "panels/common/sensor_window.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>

#include "link/hexutil.h"
#include "link/link_state.h"
#include "panels/common/events.h"
#include "panels/common/indicators.h"
#include "panels/common/panel_state.h"
#include "panels/common/register_panel.h"
#include "panels/common/requests.h"
#include "panels/common/sample_loop.h"
#include "panels/common/tool_windows.h"
#include "panels/common/window_handlers.h"
#include "platform/forms/controls.h"
#include "platform/forms/convert.h"
#include "platform/forms/screen_fit.h"

namespace panels {

SensorWindow::SensorWindow() {
    ShpAttach = new forms::Shape(this, 15, 15);
    ShpAttach->setObjectName(QStringLiteral("ShpAttach"));
    ShpHandleStatus = new forms::Shape(this, 15, 15);
    ShpHandleStatus->setObjectName(QStringLiteral("ShpHandleStatus"));
    Label13 = new QLabel(QStringLiteral("USB COMM"), this);
    Label13->setObjectName(QStringLiteral("Label13"));
    Command4 = new QPushButton(QStringLiteral("Exit"), this);
    Command4->setObjectName(QStringLiteral("Command4"));

    FrmDevice = new QGroupBox(QStringLiteral("Device Selection"), this);
    FrmDevice->setObjectName(QStringLiteral("FrmDevice"));
    LstDeviceSel = new QListWidget(FrmDevice);
    LstDeviceSel->setObjectName(QStringLiteral("LstDeviceSel"));
    LstDeviceSel->setFixedHeight(40);
    // A list grows by default: here it would stretch its frame and open a gap in the column.
    LstDeviceSel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    LstDeviceSel->setMinimumWidth(130);
    // Both boxes show one address in hex: 44 is the 7-bit form, and 88 is the same value doubled,
    // the write address.
    txtI2CAddr = new QLineEdit(QStringLiteral("44"), FrmDevice);
    txtI2CAddr->setObjectName(QStringLiteral("txtI2CAddr"));
    txtI2cXmitAdr = new QLineEdit(QStringLiteral("88"), FrmDevice);
    txtI2cXmitAdr->setObjectName(QStringLiteral("txtI2cXmitAdr"));
    for (QLineEdit* e : {txtI2CAddr, txtI2cXmitAdr}) e->setFixedWidth(34);
    // The layout belongs to FrmDevice, so the two captions created below without a parent become
    // its children and are deleted with it.
    auto* d = new QHBoxLayout(FrmDevice);
    d->addWidget(LstDeviceSel, 1);
    d->addWidget(new QLabel(QStringLiteral("I2C Adr")));
    d->addWidget(txtI2CAddr);
    d->addWidget(new QLabel(QStringLiteral("Actual")));
    d->addWidget(txtI2cXmitAdr);

    OnDoubleClick(Label13, [this] { Label13_DblClick(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    // Tied to the mouse and not to a selection signal, so setCurrentRow leaves the link address
    // alone. The virtual call is resolved at click time, so a derived window's override runs.
    forms::OnMouseUp(LstDeviceSel, [this](Qt::MouseButton, QPoint) { LstDeviceSel_MouseUp(); });
}

void SensorWindow::Label13_DblClick() {
    PanelStateRec& P = PanelState();
    // ShowCompactView and ShowDeveloperView don't touch this flag. Code that calls them directly
    // has to set it as well: with false left over a compact view, the next double-click would show
    // the compact view again.
    if (!P.DeveloperView) {
        P.DeveloperView = true;
        ShowCompactView();
    } else {
        P.DeveloperView = false;
        ShowDeveloperView();
    }
    Messages();
}

void SensorWindow::ShowCompactView() {
    showView(compact_, compactHeights_);
}

void SensorWindow::ShowDeveloperView() {
    showView(developer_, developerHeights_);
}

// Hides first and shows second, so a control in both lists ends up visible. A fixed height stays
// until another view sets it, so a frame shortened in one view needs an entry in the other to grow
// back.
void SensorWindow::showView(const ViewSet& view, const FrameHeights& heights) {
    for (QWidget* w : view.hide) w->setVisible(false);
    for (QWidget* w : view.show) w->setVisible(true);
    for (const auto& [w, height] : heights) w->setFixedHeight(height);
    // The window folds to what the view shows, or grows to it as far as the screen has room.
    forms::FitToScreen(this);
}

// Without a button from setExitStops nothing is requested here, and a sample loop ends on
// ExitPending instead of AbortRequested.
void SensorWindow::StopLoopsForExit() {
    if (terminate_) Terminate(terminate_);
}

void SensorWindow::StopTimers() {
    for (forms::Timer* t : exitTimers_) t->setEnabled(false);
}

// The stop flags are set before ExitMustWait is asked, so a loop further up the stack finds them
// at its next check. If one runs, this returns with the window still open; a second click then
// just replaces the stored callback with an equal one.
void SensorWindow::Command4_Click() {
    StopLoopsForExit();
    lnk::Shared().CollectRunning = false;
    StopTimers();
    PanelStateRec& P = PanelState();
    P.PendingClearInt = P.PendingReadBack = P.WritePending = false;
    // A loop further up the stack holds the link: it ends at its next check and gives the link
    // back, and the Exit goes on once it has returned.
    if (ExitMustWait()) {
        // The QPointer turns null if the window is destroyed before the loops return, and the
        // callback then does nothing.
        FinishWhenLoopsEnd([w = QPointer<SensorWindow>(this)] {
            if (w) w->finishExit();
        });
        return;
    }
    finishExit();
}

void SensorWindow::Form_QueryUnload(bool& cancel) {
    // The running code is further up the stack and would go on behind a hidden window, with
    // the program unable to end: Exit stops it and unloads the window once it has returned.
    if (!ExitMustWait()) return;
    cancel = true;
    // While an Exit already waits, a further close is just refused, since its callback is stored.
    if (!ExitPending()) Command4_Click();
}

void SensorWindow::finishExit() {
    // The console refuses to unload while the link is open, which would leave the program
    // running with no window: close the link the way the user would.
    lnk::Shared().KeepConnected = false;
    // A sample loop that held the link has already disconnected by now, so the check avoids a
    // second disconnect.
    if (lnk::Link().UsbOpened) ConsoleDisconnect();
    UnloadForExit(*this, WindowsToUnloadOnExit());
}

// A row outside devices_, such as -1 with nothing selected, falls back to the first device. A row
// with write address 0x88 gives read address 0x89 and the boxes 0x44 and 0x88.
void SensorWindow::LstDeviceSel_MouseUp() {
    lnk::SharedState& S = lnk::Shared();
    const int row = LstDeviceSel->currentRow();
    if (row >= 0 && row < static_cast<int>(devices_.size()))
        S.I2cWriteAddr = devices_[static_cast<size_t>(row)].writeAddress;
    else
        useFirstDevice(devices_);
    S.I2cReadAddr = static_cast<uint8_t>(S.I2cWriteAddr + 1);
    txtI2CAddr->setText(lnk::HexU(S.I2cWriteAddr / 2));
    txtI2cXmitAdr->setText(lnk::HexU(S.I2cWriteAddr));
}

// Sets the link's two addresses and leaves the list and the boxes alone, which fillDeviceList
// fills.
void SensorWindow::useFirstDevice(const DeviceTable& devices) {
    // An empty table is a chip table's fault, caught by its check; the link keeps its address.
    Q_ASSERT_X(!devices.empty(), "useFirstDevice", "a chip table without a device row");
    if (devices.empty()) return;
    lnk::SharedState& S = lnk::Shared();
    S.I2cWriteAddr = devices.front().writeAddress;
    S.I2cReadAddr = static_cast<uint8_t>(S.I2cWriteAddr + 1);
}

// List row n has to stay devices_[n], because LstDeviceSel_MouseUp looks the address up by row;
// sorting the list alone would pick another device.
void SensorWindow::fillDeviceList(const DeviceTable& devices) {
    devices_ = devices;
    const QSignalBlocker quiet(LstDeviceSel);
    LstDeviceSel->clear();
    for (const DeviceRow& d : devices) LstDeviceSel->addItem(d.entry);
    LstDeviceSel->setCurrentRow(0);
    if (devices.empty()) return;
    txtI2CAddr->setText(lnk::HexU(devices.front().writeAddress / 2));
    txtI2cXmitAdr->setText(lnk::HexU(devices.front().writeAddress));
}

// The 25 ms of the integration timer is also the fixed step IntegrationTick adds, so the two have
// to change together. setExitStops replaces its timers as a whole, so a later call has to name
// these three again.
void SensorWindow::makeLoopTimers(forms::Timer*& sample, forms::Timer*& poll, forms::Timer*& integration,
                                  QPushButton* terminate, bool sampleEnabled) {
    sample = new forms::Timer(this, 1000, sampleEnabled);
    poll = new forms::Timer(this, 250, false);
    integration = new forms::Timer(this, 25, false);
    setExitStops(terminate, {poll, integration, sample});
}

// Comes before the other load steps: the reset would wipe what loadDevices and loadRecording put
// into PanelState.
void SensorWindow::beginLoad() {
    ResetPanelState();
    lnk::Link().ActiveDeviceForm = this;
    Paint(ShpAttach, ColorGood());
}

// Both pointers in load are used unchecked, although they default to null. loadSingleReading has
// to follow this call, or the four-byte count would replace its 2.
void SensorWindow::loadDevices(const DeviceLoad& load, const DeviceTable& devices) {
    PanelStateRec& P = PanelState();
    load.sampleTimer->setEnabled(false);
    if (load.writeThrough) P.WriteThrough = true;
    lnk::InitColors();
    P.Triggered = false;
    if (load.fourByteCount) lnk::Shared().ReadCount = 4;
    load.commTest->setVisible(false);
    fillDeviceList(devices);
    P.InternalTiming = true;
}

void SensorWindow::loadSingleReading(std::initializer_list<QWidget*> otherReadings) {
    lnk::Shared().ReadCount = 2;
    for (QWidget* w : otherReadings) w->setVisible(false);
}

void SensorWindow::setRegisterToolTips(RegisterPanel& panel) {
    for (int i = 0; i < panel.Count(); ++i) {
        const QString n = forms::Str(i);
        panel.txtRegHex[i]->setToolTip(
            QStringLiteral("Enter Hex value, click Wr Button below to write to register") + n);
        panel.txtRegRd[i]->setToolTip(
            QStringLiteral("Rd Hex Value, click RD Button below to read from register") + n);
        panel.cmdWrtReg[i]->setToolTip(QStringLiteral("Click to Write to Register ") + n);
        panel.cmdRDReg[i]->setToolTip(QStringLiteral("Click to Read from Register ") + n);
    }
}

QString SensorWindow::defaultDataFile() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Data.txt");
}

// The interval is read back from the box and becomes 0 when CLng gives no value. The labels are
// computed after the yield, from the interval as it stands then.
void SensorWindow::loadRecording(forms::TextBox* path, QString& fileName, forms::TextBox* interval,
                                 const QString& text, TimeAxisLabel label) {
    PanelStateRec& P = PanelState();
    fileName = defaultDataFile();
    path->setText(fileName);
    interval->setText(text);
    P.SampleIntervalMs = forms::CLng(forms::Val(interval->text())).value_or(0);
    lnk::Shared().CollectRunning = false;
    Messages();
    for (int k = 0; k < kLabelCount; ++k) P.TimeLabels[k] = label(P.SampleIntervalMs, k);
}

void SensorWindow::showLoadedFrames(QWidget* mode, QWidget* timeBase) {
    mode->setVisible(true);
    timeBase->setVisible(true);
    FrmDevice->setVisible(true);
}

// With several sensor windows open, the one activated last is the active device form.
void SensorWindow::Form_Activate() {
    lnk::Link().ActiveDeviceForm = this;
}

}  // namespace panels
