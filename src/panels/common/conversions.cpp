#include "panels/common/conversions.h"

#include <algorithm>

#include "panels/common/panel_state.h"
#include "platform/forms/convert.h"

namespace panels {

int32_t LuxFromCount(double count) {
    const PanelStateRec& P = PanelState();
    const int idx = std::clamp<int>(P.RangeIndex, 0, 3);
    const double lux = P.RangeLux[idx] * (500000 / P.RextOhms) * (count / (P.FullScaleCount + 1.0));
    return forms::CLng(lux).value_or(0);
}

}  // namespace panels
