// The status indicators of the sensor windows' panels.
#pragma once

namespace forms {
class Shape;
}

namespace panels {

// Palette indexes of the status colours (lnk::StatusColors after InitColors).
int ColorGood();     // light green 10
int ColorAltGood();  // green 2
int ColorFail();     // light red 12
int ColorOff();      // black 0

// Every access blinks its indicator: light green becomes green, any other colour light green.
void Blink(forms::Shape* shape);
// Paints a shape with a palette index; a missing shape is skipped.
void Paint(forms::Shape* shape, int paletteIndex);

}  // namespace panels
