// Tells whoever waits for a task to end that a thread or a task of the
// process may have ended: every held thread's end, and a task that reports
// it is done, counts one. A waiter reads the count, looks at what it waits
// for, and waits for the count to move on, so no end between the look and
// the wait is missed and no one polls.
#pragma once

#include <chrono>
#include <cstdint>

namespace BaseCore {

class CEndSignal {
public:
    static uint64_t Count();
    static void Tell();
    // Waits until the count is past `seen` or `until` passed; whether it moved on.
    static bool WaitPast(uint64_t seen, std::chrono::steady_clock::time_point until);
};

}  // namespace BaseCore
