// The conversions more than one family of sensor windows uses, on PanelState.
#pragma once

#include <QString>
#include <cstdint>

namespace panels {

// lux = RangeLux(RangeIndex) x (500000 / RextOhms) x (count / (FullScaleCount + 1)), rounded
// with halves to even.
int32_t LuxFromCount(double count);

}  // namespace panels
