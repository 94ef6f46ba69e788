// The handlers every sensor window has in the same shape: the recording frame ("Write to Disk",
// "Browse"), the stop and terminate buttons, and the interrupt pin sampled through the GPIO
// window. A window passes its own controls; the texts and the order of the steps are here.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "panels/common/measurement_file.h"

class QComboBox;
class QLabel;
namespace forms {
class TextBox;
}
class QPushButton;

namespace forms {
class CheckBox;
class Shape;
class Timer;
}  // namespace forms

namespace panels {

// The collect button ("cmdCollectData") with its idle caption, wide enough for the captions a
// run gives it, so that the layout does not move while it runs.
QPushButton* MakeCollectButton();
// Once the window is laid out: the collect button and the status label keep the width of their
// longest caption, so a run's captions never reflow the window.
void FixRunCaptionWidths(QPushButton* collect, QLabel* status);

// A collection has started: the status line and the collect button's running caption,
// sampling and collecting disabled, Stop shown and Exit hidden (a window whose Exit stays
// usable in a run passes none).
void ShowCollectionStarted(QLabel* status, QPushButton* collect, QPushButton* sample, QPushButton* stop,
                           QPushButton* exit);
// The start's last steps before the store is cleared: ReadCount 2, ShowCollectionStarted, and
// the queue and the stop request dropped.
void BeginCollection(QLabel* status, QPushButton* collect, QPushButton* sample, QPushButton* stop,
                     QPushButton* exit);
// A collection has ended: collecting enabled again with its idle caption, Stop hidden.
void ShowCollectionEnded(QPushButton* collect, QPushButton* stop);

// A sampling run has started: "Data Collection In Process", the sample button hidden (then
// exitButton, where the window hides it), the sample shape shown, collecting disabled, the
// sampling stop shown, the reset button hidden where there is one, the integration timer stopped.
struct SamplingStartControls {
    QLabel* status = nullptr;
    QPushButton* sample = nullptr;
    QPushButton* exitButton = nullptr;
    forms::Shape* blink = nullptr;
    QPushButton* collect = nullptr;
    QPushButton* endSampling = nullptr;
    QPushButton* reset = nullptr;
    forms::Timer* integration = nullptr;
};
void ShowSamplingStarted(const SamplingStartControls& c);

// The light-only windows' collection has ended: Collect back with its end caption, Stop
// hidden, one yield, then sampling enabled.
void ShowCollectionEnded(QPushButton* collect, QPushButton* sample, QPushButton* stop);

// The controls a sampling run of the multi-function and light-and-proximity windows changes.
struct SampleRunControls {
    QLabel* status = nullptr;
    QPushButton* start = nullptr;
    QPushButton* exit = nullptr;
    QPushButton* collect = nullptr;
    QPushButton* stop = nullptr;
    QPushButton* terminate = nullptr;
};
// The run holds the link: its status line, Start and Exit hidden, Collect disabled, Stop shown.
void ShowSampleRunStarted(const SampleRunControls& c);
// The run has ended: Stop and Terminate hidden, Start, Collect and Exit back.
void ShowSampleRunEnded(const SampleRunControls& c);
// The start of a sampling pass in the designs with a paired Prox-IR measurement: the pair
// (its hex box then hidden) or a one-shot's rewrite of register 0; in external timing with the
// sync box ticked, the sync delay and the sync; the pass's delay; the counter; one yield.
// `wait` sleeps a delay box's milliseconds, false when a stop cut it short. False when a delay
// was cut short (the pass then stores nothing) or an Exit came in that yield.
struct SamplePassStart {
    std::function<void()> pair;
    std::function<void()> writeCommand;
    std::function<void()> sync;
    std::function<bool(const forms::TextBox*)> wait;
    std::function<bool()> syncTicked;
    const forms::TextBox* syncDelay = nullptr;
    const forms::TextBox* delay = nullptr;
    forms::TextBox* hex = nullptr;
    QLabel* counter = nullptr;
};
bool StartSamplePass(const SamplePassStart& s);
// A sampling pass's Prox-IR reading: the difference box's text shown in `hex`; a number is
// stored in the pass's slot ("NA" leaves the slot as it was), which `dec` shows.
void ShowPairSample(const forms::TextBox* difference, forms::TextBox* hex, forms::TextBox* dec);

// The recording frame and the buttons a write disables while it runs.
struct RecordingControls {
    forms::TextBox* path = nullptr;
    forms::CheckBox* append = nullptr;
    QLabel* status = nullptr;  // the window's status line
    QPushButton* collect = nullptr;
    QPushButton* sample = nullptr;
};

// "Write to Disk": at least 20 samples, the running collection stopped, the measurement file
// written (appended when the box is checked) with the window's register text and interval, and
// the count and time on the status line, both dated as `stamp` formats them; an error shows
// the system's text.
void WriteRecording(const RecordingControls& c, const QString& registers, const QString& interval,
                    const StampFormat& stamp = {});
// "Browse": the file dialog for the recording path; a chosen name goes into the path box and
// into fileName (the common dialog's FileName), a cancel leaves both.
void BrowseRecording(forms::TextBox* path, QString& fileName);

// "Stop  Data Acquisition": both loops told to stop, "Data Collection Halted", one yield; a stop
// with nothing running lapses at once. With yieldsFirst the collection is told first and the
// messages run that many times before the sample loop is told.
void StopData(QLabel* status, int yieldsFirst = 0);
// "Stop" of the sampling frame: the sample loop told to stop, the status line, then StopData.
void EndSampling(QLabel* status, int yieldsFirst = 0);
// "Terminate": the sample loop told to stop; its own button hidden.
void Terminate(QPushButton* button);

// The sync command (0x80) to address, with the link opened and closed around it unless a loop
// holds it; the lamp blinks after the command, or before it with lampFirst.
void SendSyncCommand(uint8_t address, forms::Shape* lamp, bool lampFirst = false);
// The trigger of the next conversion: the sync command, lamp first, unless InternalTiming; then
// Triggered.
void TriggerConversion(uint8_t address, forms::Shape* lamp);

// The register poll timer's tick: registers 0 and 1 read (ReadCount 2) and dropped, one yield.
void PollRegistersTick();
// The integration timer's tick: 25 ms more in ElapsedMs.
void IntegrationTick();
// One pass of the light-only windows' sampling loop: the trigger; the trigger delay list's
// position (not its number) in ms, then a yield; the count (the first pass shows -9, it stops
// at the store's end); a yield; the triggered read; the sample shape's blink; a yield.
struct TriggeredSampleControls {
    QComboBox* delayList = nullptr;
    QLabel* loopCount = nullptr;
    forms::Shape* blink = nullptr;
};
void TriggeredSamplePass(const TriggeredSampleControls& c, const std::function<void()>& trigger,
                         const std::function<void()>& record);

// The port B pins through the GPIO window's exchange, with the link opened and closed around it
// unless a loop holds it.
uint8_t SamplePortB();
// The interrupt output in the port B pins (bit 7, low = asserted): the pin shape black or light
// red, and IntPinAsserted.
void ShowInterruptPin(forms::Shape* pin, uint8_t portB);
// ShowInterruptPin of a fresh SamplePortB.
void SampleInterruptPin(forms::Shape* pin);

}  // namespace panels
