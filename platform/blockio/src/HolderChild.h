// What a child forked at the process's end does first, before it holds
// what the process could not let go (CallUnderWay.cpp, RemovedAtEnd.cpp).
#pragma once

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace blockio {

// The program takes its ending signals on a thread of its own, blocked
// everywhere else: the child has no such thread, so they are unblocked and
// a signal ends it. Every descriptor but the `count` in `kept` is closed.
inline void StartHolderChild(int* kept, int count)
{
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    std::sort(kept, kept + count);
    unsigned from = 0;
    for (int i = 0; i < count; ++i) {
        const auto fd = static_cast<unsigned>(kept[i]);
        if (fd > from) ::close_range(from, fd - 1, 0);
        from = fd + 1;
    }
    ::close_range(from, UINT_MAX, 0);
}

}  // namespace blockio
