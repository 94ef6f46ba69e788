/*
 * Carries handler bodies that sensor windows share: button states around a run, the steps of a
 * sampling pass, sync and interrupt pin transfers, and the recording file. The functions keep no
 * state of their own and work on the controls passed in, the shared link state and PanelState. A
 * start handler shows the stop button and locks competing starts, passes advance SampleCount, and
 * a stop handler sets AbortRequested for the running loop to find. Messages lets other handlers
 * run, so flags and counts can differ after it.
 */
#include "panels/common/window_handlers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "link/link_state.h"
#include "link/safe_write.h"
#include "panels/common/conversions.h"
#include "panels/common/indicators.h"
#include "panels/common/loop_pass.h"
#include "panels/common/measurement_file.h"
#include "panels/common/panel_state.h"
#include "panels/common/requests.h"
#include "panels/common/sample_loop.h"
#include "panels/common/tool_windows.h"
#include "platform/clock/clock.h"
#include "platform/forms/controls.h"
#include "platform/forms/convert.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/shape.h"
#include "platform/forms/timer.h"
#include "platform/forms/widgets.h"

namespace panels {

void ShowSampleRunStarted(const SampleRunControls& c) {
    c.status->setText(QStringLiteral("Data Collection In Process"));
    c.start->setVisible(false);
    c.exit->setVisible(false);
    c.collect->setEnabled(false);
    c.stop->setVisible(true);
}

// Undoes ShowSampleRunStarted except for the status text, so a halted or failed message stays
// readable. Terminate is hidden here too, since a run can end without a press on it.
void ShowSampleRunEnded(const SampleRunControls& c) {
    c.stop->setVisible(false);
    c.terminate->setVisible(false);
    c.start->setVisible(true);
    c.collect->setEnabled(true);
    c.exit->setVisible(true);
}

// False means the pass has to stop: a transfer failed, a wait was cut short or an Exit is waiting.
// Pair mode wins over once mode, so with both set writeCommand isn't called.
bool StartSamplePass(const SamplePassStart& s) {
    PanelStateRec& P = PanelState();
    if (P.ProxIrMode) {
        s.pair();
        s.hex->setVisible(false);
    } else if (P.OnceMode) {
        s.writeCommand();
    }
    // A failed transfer ends the pass there: nothing more goes to the adapter.
    if (TransferFailedThisPass()) return false;
    // The sync has its own delay before it and the normal delay after it, so a pass with a sync
    // waits for both.
    if (P.ExternalTiming && s.syncTicked()) {
        if (!s.wait(s.syncDelay)) return false;
        s.sync();
        if (TransferFailedThisPass()) return false;
    }
    if (!s.wait(s.delay)) return false;
    // The counter shows the count less 10: the first pass shows -9 and the eleventh 1. At
    // kSampleLast the count and the counter stand still while passes go on.
    if (P.SampleCount < kSampleLast) {
        ++P.SampleCount;
        s.counter->setText(forms::Str(P.SampleCount - 10));
    }
    Messages();
    // An Exit in that yield: no more transfers, the loop gives the link back.
    return !ExitPending();
}

// A text that isn't numeric, or a number CLng can't convert, leaves the slot as it was; dec then
// shows that old value while hex shows the new text.
void ShowPairSample(const forms::TextBox* difference, forms::TextBox* hex, forms::TextBox* dec) {
    PanelStateRec& P = PanelState();
    const QString text = difference->text();
    hex->setText(text);
    int32_t& slot = P.SampleBuf[size_t(std::clamp(P.SampleCount, 0, kSampleLast))];
    if (IsNumeric(text)) slot = forms::CLng(forms::Val(text)).value_or(slot);
    dec->setText(QString::number(slot));
}

// Needs a SampleCount of at least 20, which the status line reports as 10 sets. Below that it
// returns before it touches a flag or button.
void WriteRecording(const RecordingControls& c, const QString& registers, const QString& interval,
                    const StampFormat& stamp) {
    PanelStateRec& P = PanelState();
    if (P.SampleCount < 20) {
        forms::MsgBox(QStringLiteral("Save More Measurements"), forms::vbOKOnly);
        return;
    }
    lnk::Shared().CollectRunning = false;
    c.sample->setEnabled(false);
    c.collect->setEnabled(false);

    // Taken once, so the file and the status line carry the same time.
    const QDateTime now = MeasurementNow();
    const QByteArray text =
        MeasurementText(registers, interval, now, P.SampleBuf, P.SampleBuf2, P.SampleCount, stamp);
    // The optional holds a value on failure, so this branch is the error path; the buttons are
    // restored after either branch.
    if (auto error = WriteMeasurementFile(c.path->text(), c.append->Value() == 1, text)) {
        forms::MsgBox(lnk::FileErrorText(c.path->text(), *error), forms::vbOKOnly);
    } else {
        c.status->setText(forms::Str(P.SampleCount - 10) + QStringLiteral(" Measurement set(s) written: ") +
                          stamp.date(now) + QStringLiteral(" ") + stamp.time(now));
    }
    // A sampling run still holds the link and the sample store: a collection started inside it
    // would reset both under the running loop, so Collect stays off until that run ends.
    c.collect->setEnabled(SampleDepth() == 0);
    c.sample->setEnabled(true);
}

// A cancelled dialog empties fileName but leaves the path box as it was.
void BrowseRecording(forms::TextBox* path, QString& fileName) {
    forms::FileDialogRequest request;
    request.title = QStringLiteral("Select File For Recording");
    request.fileName = QString();
    request.filter =
        QStringLiteral("All Files (*.*)|*.*|TSR6310x Data Files") + QStringLiteral("(*.txt)|*.txt");
    request.defaultExt = QStringLiteral("*.txt");
    fileName = forms::ShowOpen(request).value_or(QString());
    if (!fileName.isEmpty()) path->setText(fileName);
}

// CollectRunning is cleared before the optional yields and AbortRequested set after them, so a
// collection can react to the first flag alone. The last call clears the request again if no loop
// or script runs; otherwise it stays set for the loop to find.
void StopData(QLabel* status, int yieldsFirst) {
    lnk::Shared().CollectRunning = false;
    if (yieldsFirst > 0) Messages(yieldsFirst);
    lnk::Shared().AbortRequested = true;
    status->setText(QStringLiteral("Data Collection Halted"));
    Messages();
    DropStopRequestWhenIdle();
}

// exit may be null. Neither ShowCollectionEnded overload shows it again, so that is left to the
// caller.
void ShowCollectionStarted(QLabel* status, QPushButton* collect, QPushButton* sample, QPushButton* stop,
                           QPushButton* exit) {
    status->setText(QStringLiteral("Data Collection In Process"));
    collect->setText(QStringLiteral("Real Time data display is executing, Click -Stop Real Time- to End"));
    sample->setEnabled(false);
    collect->setEnabled(false);
    stop->setVisible(true);
    if (exit) exit->setVisible(false);
}

void ShowCollectionEnded(QPushButton* collect, QPushButton* sample, QPushButton* stop) {
    collect->setEnabled(true);
    stop->setVisible(false);
    collect->setText(QStringLiteral("Collect Data Graphical Real Time Data"));
    Messages();
    // Enabled after the yield, so a click still queued from the run meets a disabled button and is
    // ignored.
    sample->setEnabled(true);
}

namespace {
// The last two texts have to match those ShowCollectionStarted and ShowCollectionEnded set, or the
// width is measured for captions the button doesn't show.
void fixCollectWidth(QPushButton* collect) {
    forms::FixWidthFor(collect,
                       {QStringLiteral("Collect / Graph Real Time Data"),
                        QStringLiteral("Real Time data display is executing, Click -Stop Real Time- to End"),
                        QStringLiteral("Collect Data Graphical Real Time Data")});
}
}  // namespace

QPushButton* MakeCollectButton() {
    QPushButton* b =
        forms::MakeButton(QStringLiteral("cmdCollectData"), QStringLiteral("Collect / Graph Real Time Data"));
    fixCollectWidth(b);
    return b;
}

void FixRunCaptionWidths(QPushButton* collect, QLabel* status) {
    fixCollectWidth(collect);
    // The run's messages: the longest is a written file's count with its date and time.
    forms::FixWidthFor(status, {QStringLiteral("Data Collection In Process"),
                                QStringLiteral(" 1010 Measurement set(s) written: 12-31-2026 23:59:59")});
}

// exitButton and reset may be null; the other controls are used unchecked.
void ShowSamplingStarted(const SamplingStartControls& c) {
    c.status->setText(QStringLiteral("Data Collection In Process"));
    c.sample->setVisible(false);
    if (c.exitButton) c.exitButton->setVisible(false);
    c.blink->setVisible(true);
    c.collect->setEnabled(false);
    c.endSampling->setVisible(true);
    if (c.reset) c.reset->setVisible(false);
    c.integration->setEnabled(false);
}

// Clears the stop request last, so one left from an earlier run doesn't end the new collection at
// its first check.
void BeginCollection(QLabel* status, QPushButton* collect, QPushButton* sample, QPushButton* stop,
                     QPushButton* exit) {
    lnk::Shared().ReadCount = 2;
    ShowCollectionStarted(status, collect, sample, stop, exit);
    PanelState().WritePending = false;
    lnk::Shared().AbortRequested = false;
}

// Unlike the overload with a sample button, this one doesn't yield, so no other handler runs
// inside it.
void ShowCollectionEnded(QPushButton* collect, QPushButton* stop) {
    collect->setEnabled(true);
    stop->setVisible(false);
    collect->setText(QStringLiteral("Collect Data Graphical Real Time Data"));
}

// Sets AbortRequested before StopData yields, so a sampling loop can see the stop during those
// yields; StopData alone would set it after them.
void EndSampling(QLabel* status, int yieldsFirst) {
    lnk::Shared().AbortRequested = true;
    status->setText(QStringLiteral("Data Collection Halted"));
    StopData(status, yieldsFirst);
}

// Doesn't yield or drop the request when idle: AbortRequested stays set until a loop or another
// handler clears it.
void Terminate(QPushButton* button) {
    lnk::Shared().AbortRequested = true;
    button->setVisible(false);
}

// lampFirst just moves the blink before or after the command; both stay between WrapOpen and
// WrapClose.
void SendSyncCommand(uint8_t address, forms::Shape* lamp, bool lampFirst) {
    constexpr uint8_t kSync = 0x80;
    WrapOpen();
    if (lampFirst) Blink(lamp);
    SendCommand(address, kSync);
    if (!lampFirst) Blink(lamp);
    WrapClose();
}

// With internal timing no command is sent, but Triggered is set either way.
void TriggerConversion(uint8_t address, forms::Shape* lamp) {
    if (!PanelState().InternalTiming) SendSyncCommand(address, lamp, true);
    PanelState().Triggered = true;
}

void PollRegistersTick() {
    lnk::Shared().ReadCount = 2;
    SendRegisterRead(2, lnk::Shared().I2cReadAddr, 0, 3);
    Messages();
}

// After 40 ticks from 0 the count is 1000, and the 41st makes it 1025, the first value past a
// WaitTimedTicks limit of 1000.
void IntegrationTick() {
    PanelState().ElapsedMs += 25;
}

// The list's index itself is the pause: entry 5 sleeps for 5, and entry 0 or no selection (-1)
// skips the sleep. The count goes up before record runs, so record sees the new value. A failed
// trigger leaves the count and the lamp unchanged.
void TriggeredSamplePass(const TriggeredSampleControls& c, const std::function<void()>& trigger,
                         const std::function<void()>& record) {
    PanelStateRec& P = PanelState();
    const int pause = std::max(0, c.delayList->currentIndex());
    trigger();
    // A failed trigger ends the pass there: nothing more goes to the adapter.
    if (TransferFailedThisPass()) return;
    if (pause != 0) {
        platform::Sleep(static_cast<uint32_t>(pause));
        Messages();
    }
    if (P.SampleCount < kSampleLast) {
        ++P.SampleCount;
        c.loopCount->setText(forms::Str(P.SampleCount - 10));
    }
    Messages();
    record();
    Paint(c.blink, c.blink->fillColorIndex() == ColorOff() ? ColorGood() : ColorOff());
    Messages();
}

uint8_t SamplePortB() {
    WrapOpen();
    const uint8_t portB = GpioExchange();
    WrapClose();
    return portB;
}

void SampleInterruptPin(forms::Shape* pin) {
    ShowInterruptPin(pin, SamplePortB());
}

// Works on a byte already read, so it makes no transfer. The lower seven bits don't matter: 0x80
// and 0xFF clear IntPinAsserted, 0x7F and 0x00 set it.
void ShowInterruptPin(forms::Shape* pin, uint8_t portB) {
    // Bit 7 low: the chip asserts its interrupt output.
    if (portB >= 128) {
        Paint(pin, ColorOff());
        PanelState().IntPinAsserted = false;
    } else {
        Paint(pin, ColorFail());
        PanelState().IntPinAsserted = true;
    }
}

}  // namespace panels
