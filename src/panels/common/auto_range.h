// Automatic range switching, one step per collection pass: after the sixth reading beyond a
// trip level since the last switch, the light range or the IR driver current moves one step,
// the registers are written, the chip is flushed and the trace changes colour.
#pragma once

#include <functional>

class QLabel;
namespace forms {
class OptionArray;
class TextBox;
}  // namespace forms

namespace panels {

struct AutoRangeControls {
    forms::OptionArray& gain;   // the light ranges, by GainIndex
    forms::OptionArray& irdr;   // the IR driver currents, by IrdrIndex
    QLabel* message;            // shown with the direction and KFactor after a switch
    forms::TextBox* upperTrip;  // fractions of FullScaleCount
    forms::TextBox* lowerTrip;
    // Registers 0 and 1 written from their boxes, in this order.
    std::function<void()> writeRegisters;
    // The measurements that flush the chip after a switch.
    std::function<void()> flush;
};

// The flush of a window that flushes with its paired Prox-IR measurement: three pairs, then
// register 0 written again from its box, since the pairs leave the chip in an operation of
// their own (a one-shot, or powered down) and the run would read that until some later write.
std::function<void()> PairFlush(std::function<void()> pair, std::function<void()> writeCommand);

// One step on PanelState().AutoRangeValue, which the caller has set to the count to decide
// on; sets RangeSwitched when this step selected an option.
void AutoRange(const AutoRangeControls& c);

}  // namespace panels
