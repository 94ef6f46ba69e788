/*
 * Decides whether a register access runs now or is left as flags for a running loop. Both entry
 * points go through WriteOrQueue, so they share one test and one WritePending mark.
 */
#include "panels/common/option_queue.h"

#include "link/link_state.h"
#include "panels/common/panel_state.h"
#include "platform/forms/controls.h"

namespace panels {

bool WritesQueued() {
    return lnk::Shared().CollectRunning || lnk::Shared().AbortRequested;
}

void WriteOrQueue(std::initializer_list<bool*> pendingFlags, const std::function<void()>& writers) {
    if (WritesQueued()) {
        // Flags hold no count, so repeated changes to one register before the loop looks merge
        // into a single pending write.
        for (bool* f : pendingFlags) *f = true;
        PanelState().WritePending = true;
        return;
    }
    if (writers) writers();
}

void ReadBackOrQueue(const std::function<void()>& read) {
    WriteOrQueue({&PanelState().PendingReadBack}, read);
}

bool SelectAndCall(forms::OptionArray& options, int index, const std::function<void(int)>& handler) {
    if (!options.Exists(index)) return false;
    options.setValue(index, true);
    if (handler) handler(index);
    return true;
}

}  // namespace panels
