// Automatic range switching, one step per collection pass: after the sixth reading beyond a
// trip level since the last switch, the light range or the IR driver current moves one step,
// the registers are written, the chip is flushed and the trace changes colour.
#pragma once

#include <functional>

class QLabel;
class QLineEdit;
namespace forms {
class OptionArray;
}

namespace panels {

struct AutoRangeControls {
    forms::OptionArray& gain;  // the light ranges, by GainIndex
    forms::OptionArray& irdr;  // the IR driver currents, by IrdrIndex
    QLabel* message;           // shown with the direction and KFactor after a switch
    QLineEdit* upperTrip;      // fractions of FullScaleCount
    QLineEdit* lowerTrip;
    // Registers 0 and 1 written from their boxes, in this order.
    std::function<void()> writeRegisters;
    // The measurements that flush the chip after a switch.
    std::function<void()> flush;
};

// One step on PanelState().AutoRangeValue, which the caller has set to the count to decide
// on; sets RangeSwitched when this step selected an option.
void AutoRange(const AutoRangeControls& c);

}  // namespace panels
