// A call by a name that may never come back: a look at or an open of a file
// on a mount whose daemon stopped sleeps in the kernel until the daemon goes
// on. The call runs on a thread of its own and is waited for a bounded time.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "blockio/BoundedCall.h"
#include "blockio/CallUnderWay.h"

namespace diskarb {

// call() on a thread of its own, waited `within` at most: what it found, or
// nothing when it found nothing or did not come back in time. What it finds
// after that is handed to `left` (a descriptor to close) by its thread.
// While a call by the name has hung that long, a later one answers nothing
// at once rather than waiting again.
template <typename Found>
std::optional<Found> CallWithin(const std::string& name, std::chrono::milliseconds within,
                                std::function<std::optional<Found>()> call, std::function<void(Found&)> left = nullptr)
{
    if (name.empty()) return std::nullopt;
    const blockio::BoundedCall look(name, "disk-look");
    return look.Find<Found>(
        [call = std::move(call)] {
            const blockio::CallUnderWay underWay;
            return call();
        },
        within, std::move(left));
}

}  // namespace diskarb
