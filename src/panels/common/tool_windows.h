// What the sensor windows use of the tool windows: the console's connect and disconnect, the
// GPIO window's exchange and LEDs, and the unloads of Exit. The only place in panels/ that
// includes windows/.
#pragma once

#include <QStringList>
#include <cstdint>

namespace forms {
class Form;
}

namespace panels {

// The console's cmdUSBConnect_Click / cmdUSBDisconnect_Click (the console is loaded first when
// it is not).
void ConsoleConnect();
void ConsoleDisconnect();

// The GPIO window's cmdGPIO_Write_Click (loaded hidden when needed). Returns reply byte 0, the
// port B pins (bit 7 the interrupt output).
uint8_t GpioExchange();
// The communication test's LED flip: each of ChKLedData(0) and (1) is set to the other state
// (which runs its click handler), then the GPIO state is sent.
void ToggleAdapterLeds();

// The about box, shown without blocking (a sensor window's "About" menu item).
void ShowAboutBox();

// Exit: unloads the about box, the script window, the start window and the console, in this
// order, then the windows named in `others` that are loaded, then the window itself. The
// console's unload ends the program (or is refused while the link is open, and logged); the rest
// are unloaded all the same.
void UnloadForExit(forms::Form& window, const QStringList& others = {});

}  // namespace panels
