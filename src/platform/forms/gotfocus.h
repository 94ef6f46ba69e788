// The got-focus event of a control. The handler runs when the focus arrives, before a click
// that brought it, and may yield. A press gives the focus before the control sees the press,
// so input that arrives during that yield (the release of a quick tap) would reach the control
// before its own press: the input hold (InputHold) keeps it back until the handler returns and
// then delivers it in order, so the click runs once, after the handler.
#pragma once

#include <QWidget>
#include <functional>

namespace forms {

// Focus arriving at control for any reason but a window activation or a popup closing.
void OnGotFocus(QWidget* control, std::function<void()> handler);

}  // namespace forms
