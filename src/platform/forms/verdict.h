// The "Good" / "Fail" label of a communication test: the console's and the sensor windows'.
#pragma once

class QLabel;

namespace forms {

// "Good" on green in the button text colour, or "Fail" in white on red.
void PaintVerdict(QLabel* label, bool good);

}  // namespace forms
