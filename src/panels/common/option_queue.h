// The tail of every option handler: write the changed registers at once, or queue them for the
// loop that holds the adapter.
#pragma once

#include <functional>
#include <initializer_list>

namespace panels {

// A loop holds the adapter (or a stop request waits for the next loop): option changes are
// queued rather than written.
bool WritesQueued();

// When WritesQueued(): sets each pending flag and WritePending and writes nothing (the loop
// performs the writes between two samples). Otherwise runs the writers.
void WriteOrQueue(std::initializer_list<bool*> pendingFlags, const std::function<void()>& writers);

}  // namespace panels
