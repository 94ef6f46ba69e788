// Yielding to the event loop, as the classic runtime's DoEvents does.
#pragma once

#include <functional>

namespace forms {

// One pass of the event loop; also pumps the USB kit's notifications.
void DoEvents();

// A yield made while an adapter transfer is on its way: user input waits for the next
// ordinary yield and timer-driven operations skip their tick (see TransferInFlight), so two
// operations never share one transfer record.
void DoEventsInTransfer();

// True while an exchange holds the transfer record (inside a TransferScope).
bool TransferInFlight();

// Marks an exchange (request and its reply) in flight for its lifetime; nests.
class TransferScope {
public:
    TransferScope();
    ~TransferScope();
    TransferScope(const TransferScope&) = delete;
    TransferScope& operator=(const TransferScope&) = delete;
};

// Number of DoEvents passes since start (tests count yields with it).
long long YieldCount();
// Called at the start of every yield; tests use it to act "from inside" a yield.
void SetYieldHook(std::function<void()> hook);

}  // namespace forms
