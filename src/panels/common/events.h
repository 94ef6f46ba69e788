// Control events the form runtime's filters do not cover: a click into a box or a frame, a
// double-click on a label and an option button receiving the input focus.
#pragma once

#include <QWidget>
#include <functional>

namespace panels {

// The classic Click of a text box or a frame: the mouse button released over it.
void OnClick(QWidget* control, std::function<void()> handler);
void OnDoubleClick(QWidget* control, std::function<void()> handler);
// Focus arriving at the control, for any reason but a window activation or a popup closing.
void OnGotFocus(QWidget* control, std::function<void()> handler);

}  // namespace panels
