// Ending the program without leaving it running with no window to show.
#pragma once

namespace win {

// Closes the adapter link (through the console when it is loaded) and ends the program.
void EndProgramCleanly();

// Queued: once the current handler has returned, ends the program cleanly when no window is
// shown any more. The windows whose unload can leave nothing on screen call it; a chip choice
// under way (the start window hides itself before the chip's window appears) is left alone.
void EndIfNoWindowShown();

// Set by the start window while a chip choice runs.
void SetChoiceInProgress(bool on);

}  // namespace win
