#include "Core/EndSignal.h"

#include <condition_variable>
#include <mutex>

namespace BaseCore {

namespace {

struct tagEnds {
    std::mutex lock;
    std::condition_variable moved;
    uint64_t count = 0;
};

// Never freed: a thread may end while the process ends, after every static
// object went.
tagEnds& Ends()
{
    static tagEnds* const ends = new tagEnds;
    return *ends;
}

}  // namespace

uint64_t CEndSignal::Count()
{
    tagEnds& ends = Ends();
    const std::lock_guard<std::mutex> hold(ends.lock);
    return ends.count;
}

void CEndSignal::Tell()
{
    tagEnds& ends = Ends();
    {
        const std::lock_guard<std::mutex> hold(ends.lock);
        ++ends.count;
    }
    ends.moved.notify_all();
}

bool CEndSignal::WaitPast(uint64_t seen, std::chrono::steady_clock::time_point until)
{
    tagEnds& ends = Ends();
    std::unique_lock<std::mutex> hold(ends.lock);
    return ends.moved.wait_until(hold, until, [&ends, seen] { return ends.count != seen; });
}

}  // namespace BaseCore
