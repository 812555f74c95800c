// A call by a name that may never come back: a look at or an open of a file
// on a mount whose daemon stopped sleeps in the kernel until the daemon goes
// on. The call runs on a thread of its own and is waited for a bounded time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "blockio/CallUnderWay.h"

namespace diskarb {

// The calls by name under way, with the time each began.
using CallsByName = std::multimap<std::string, std::chrono::steady_clock::time_point>;

// Enters a call by the name; nothing while an earlier one by it has been
// under way for `within` or longer (it hangs).
std::optional<CallsByName::iterator> EnterCall(const std::string& name, std::chrono::milliseconds within);
void LeaveCall(CallsByName::iterator call);

// call() on a thread of its own, waited `within` at most: what it found, or
// nothing when it found nothing or did not come back in time. What it finds
// after that is handed to `left` (a descriptor to close) by its thread.
// While a call by the name has hung that long, a later one answers nothing
// at once rather than waiting again.
template <typename Found>
std::optional<Found> CallWithin(const std::string& name, std::chrono::milliseconds within,
                                std::function<std::optional<Found>()> call, std::function<void(Found&)> left = nullptr)
{
    struct tagCall {
        std::mutex lock;
        std::condition_variable done;
        bool ended = false;
        bool waited = true;
        std::optional<Found> found;
    };
    const std::optional<CallsByName::iterator> entered = name.empty() ? std::nullopt : EnterCall(name, within);
    if (!entered) return std::nullopt;
    auto pending = std::make_shared<tagCall>();
    std::thread([pending, entry = *entered, call = std::move(call), left = std::move(left)] {
        std::optional<Found> found = [&] {
            const blockio::CallUnderWay underWay;
            return call();
        }();
        LeaveCall(entry);
        const std::lock_guard<std::mutex> hold(pending->lock);
        if (!pending->waited && found && left) left(*found);
        pending->found = std::move(found);
        pending->ended = true;
        pending->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> hold(pending->lock);
    if (!pending->done.wait_for(hold, within, [&pending] { return pending->ended; })) {
        pending->waited = false;
        return std::nullopt;
    }
    return std::move(pending->found);
}

}  // namespace diskarb
