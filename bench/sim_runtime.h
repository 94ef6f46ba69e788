// The program's runtime on a fresh simulated board for a window benchmark, and its end.
#pragma once

#include <memory>

#include "link/link_state.h"
#include "panels/common/panel_state.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/form.h"
#include "platform/usbkit/usbkit.h"
#include "sim/simbackend.h"

namespace benchsim {

// No windows, a fresh kit on a board with the full-speed timing (1 ms per transfer), the link
// and the windows' shared state at their start, dialogs answered by script.
inline std::shared_ptr<sim::SimBackend> FreshBoard() {
    static forms::ScriptedDialogs dialogs;
    forms::ResetRuntime();
    usbkit::ResetKitForTests();
    auto backend = std::make_shared<sim::SimBackend>(0x1234);
    backend->setTransferTimeUs(sim::SimBackend::kDefaultTransferTimeUs);
    usbkit::SetBackend(backend);
    lnk::ResetLinkState();
    panels::ResetSharedState();
    lnk::Link().VendorIdSetting = 0x1234;
    forms::SetDialogs(&dialogs);
    return backend;
}

// Every window freed and the board gone.
inline void EndRuntime() {
    forms::ResetRuntime();
    usbkit::ResetKitForTests();
    usbkit::SetBackend(nullptr);
}

}  // namespace benchsim
