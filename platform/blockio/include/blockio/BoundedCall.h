// Work that may never come back (a read of a disk that hangs, a look at a
// file on a mount whose daemon stopped) runs on a thread of its own, and its
// caller waits for it a bounded time. A call no longer waited for is left:
// its thread goes on alone, hands what the call found to the caller's
// `late` (a descriptor to close), and ends once the call returns. The
// thread carries a name, so that one left behind is told in a process
// listing.
//
// A call may be kept under a key (a path, a disk's node) while it runs:
// once a call by a key has been under way for its bound, the key hangs,
// and a later call by it is not tried but answers at once rather than
// waiting again. Keys hang apart.
#pragma once

#include <pthread.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace blockio {

class BoundedCall {
public:
    enum class eEnd { Returned, Left, NotTried };

    // How long the caller waits: at most `within`, and only while
    // `answering`, asked every few milliseconds with the call's thread,
    // says so (none: for as long as `within`).
    struct tagWait {
        std::chrono::milliseconds within;
        std::function<bool(pthread_t)> answering;
    };
    // A wait with no bound of its own, for calls left by `answering` only.
    static constexpr std::chrono::milliseconds kNoBound = std::chrono::milliseconds::max();

    // `key` empty keeps the calls under none; `threadName` is cut to the 15
    // characters a thread's name holds.
    BoundedCall(std::string key, std::string threadName);

    // Runs work and waits for it; `late` runs on its thread after it
    // returned when it was left.
    eEnd Run(std::function<void()> work, const tagWait& wait, std::function<void()> late = nullptr) const;

    // What call() found, or nothing when it found nothing or was left or
    // not tried; what it finds after it was left goes to `late` alone.
    template <typename Found>
    std::optional<Found> Find(std::function<std::optional<Found>()> call, std::chrono::milliseconds within,
                              std::function<void(Found&)> late = nullptr) const
    {
        auto found = std::make_shared<std::optional<Found>>();
        const eEnd end = Run([found, call = std::move(call)] { *found = call(); }, tagWait{within, nullptr},
                             [found, late = std::move(late)] {
                                 if (*found && late) late(**found);
                             });
        if (end != eEnd::Returned) return std::nullopt;
        return std::move(*found);
    }

private:
    std::string m_key;
    std::string m_threadName;
};

}  // namespace blockio
