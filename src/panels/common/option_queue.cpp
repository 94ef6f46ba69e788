#include "panels/common/option_queue.h"

#include "link/link_state.h"
#include "panels/common/panel_state.h"

namespace panels {

bool WritesQueued() {
    return lnk::Shared().CollectRunning || lnk::Shared().AbortRequested;
}

void WriteOrQueue(std::initializer_list<bool*> pendingFlags, const std::function<void()>& writers) {
    if (WritesQueued()) {
        for (bool* f : pendingFlags) *f = true;
        PanelState().WritePending = true;
        return;
    }
    if (writers) writers();
}

}  // namespace panels
