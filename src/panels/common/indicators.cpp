/*
 * Looks the status colours up afresh at each call and colours shapes with them. Blinking keeps no
 * state of its own: the colour a shape shows now decides its next one.
 */
#include "panels/common/indicators.h"

#include "link/link_state.h"
#include "platform/forms/shape.h"

namespace panels {

int ColorGood() {
    return lnk::ColorIndex(lnk::StatusColors().ColorGood);
}
int ColorAltGood() {
    return lnk::ColorIndex(lnk::StatusColors().ColorAltGood);
}
int ColorFail() {
    return lnk::ColorIndex(lnk::StatusColors().ColorFail);
}
int ColorOff() {
    return lnk::ColorIndex(lnk::StatusColors().ColorOff);
}

void Blink(forms::Shape* shape) {
    if (!shape) return;
    shape->setFillColorIndex(shape->fillColorIndex() == ColorGood() ? ColorAltGood() : ColorGood());
}

void Paint(forms::Shape* shape, int paletteIndex) {
    if (shape) shape->setFillColorIndex(paletteIndex);
}

}  // namespace panels
