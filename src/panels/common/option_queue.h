// The tail of every option handler: write the changed registers at once, or queue them for the
// loop that holds the adapter.
#pragma once

#include <functional>
#include <initializer_list>

namespace forms {
class OptionArray;
}

namespace panels {

// A loop holds the adapter (or a stop request waits for the next loop): option changes are
// queued rather than written.
bool WritesQueued();

// When WritesQueued(): sets each pending flag and WritePending and writes nothing (the loop
// performs the writes between two samples). Otherwise runs the writers.
void WriteOrQueue(std::initializer_list<bool*> pendingFlags, const std::function<void()>& writers);

// A read-back button: while WritesQueued() the read is queued (PendingReadBack and
// WritePending), otherwise `read` runs now.
void ReadBackOrQueue(const std::function<void()>& read);

// Selects element index (which runs its handler when the selection changes) and then calls the
// handler once more, as the load and the loops do. An element the layout does not hold is
// neither selected nor handled: false.
bool SelectAndCall(forms::OptionArray& options, int index, const std::function<void(int)>& handler);

}  // namespace panels
