// Controls that paint the background their parents show under them, from a copy.
//
// A line edit or label lets its parents show through: when its text changes, the window repaints
// the window's background, the scroll area, every group box under the control and only then the
// control, which a loop changing its boxes every pass pays for each time. A control given its
// own background keeps a copy of what its parents (and any control stacked under it) paint in
// its place, paints that copy first and then itself as usual, so the screen gets the same pixels
// and a change of its text repaints the control alone. The copy is taken again whenever it may
// differ: the control or one of its parents moved or resized, changed palette, style, font,
// enabled state or direction, the window was activated or deactivated, or a parent changed.
// Where a copy would not give the window's own pixels, the parents paint under the control as
// usual: a control stacked over another one (looked at again at its next paint after it or a
// parent moved, since a layout moving its controls one by one passes through overlaps), or a
// parent whose background is a gradient or a pattern (the window lines those up with itself). A parent that draws a gradient in its own
// paint event would differ in the last bit of some pixels, as the raster engine steps a gradient
// along each span it paints; none of our frames does (group boxes draw a picture's parts).
#pragma once

class QWidget;

namespace forms {

// Gives the control its own background from when it is first shown; a control that fills its
// background itself (autoFillBackground) keeps doing so.
void PaintOwnBackground(QWidget* control);

// On by default. Off, every such control lets its parents paint under it again (shown ones are
// repainted); on, they take their copies afresh. For tests and benchmarks comparing the two.
void SetOwnBackgrounds(bool on);
bool OwnBackgrounds();

}  // namespace forms
