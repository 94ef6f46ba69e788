// The message-box wrapper and the number-entry dialog.
#pragma once

#include <QString>
#include <cstdint>

namespace lnk {

// A message box; returns the button pressed (forms::vbOK ...).
int ShowMsg(const QString& prompt, int buttons, const QString& title);

// Asks for a number until it reads as one (decimal, or hex with the hex flag) or the user
// cancels. The value is reduced to 16 bits two's complement. False on an empty answer or Cancel.
bool InputNumber(const QString& prompt, const QString& title, int16_t& result, bool hex, const QString& invalidText,
                 const QString& defaultText);

}  // namespace lnk
