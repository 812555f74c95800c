#include "blockio/BoundedCall.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace blockio {

namespace {

using Clock = std::chrono::steady_clock;
using CallsByKey = std::multimap<std::string, Clock::time_point>;

// How often a wait asks whether its call still answers.
constexpr std::chrono::milliseconds kLookEvery{20};
// A thread's name holds this many characters.
constexpr size_t kThreadNameChars = 15;

// The keyed calls under way, with the time each began. Never freed: a call
// left behind may return while the process ends.
struct tagKeyedCalls {
    std::mutex lock;
    CallsByKey calls;
};

tagKeyedCalls& KeyedCalls()
{
    static tagKeyedCalls* const calls = new tagKeyedCalls;
    return *calls;
}

// Nothing while an earlier call by the key has been under way for `within`.
std::optional<CallsByKey::iterator> Enter(const std::string& key, std::chrono::milliseconds within)
{
    tagKeyedCalls& calls = KeyedCalls();
    const Clock::time_point now = Clock::now();
    const std::lock_guard<std::mutex> hold(calls.lock);
    const auto range = calls.calls.equal_range(key);
    for (auto call = range.first; call != range.second; ++call)
        if (now - call->second >= within) return std::nullopt;
    return calls.calls.emplace(key, now);
}

void Leave(CallsByKey::iterator call)
{
    tagKeyedCalls& calls = KeyedCalls();
    const std::lock_guard<std::mutex> hold(calls.lock);
    calls.calls.erase(call);
}

// Shared by the caller and the call's thread, which outlives the caller's
// wait when the call is left.
struct tagRun {
    std::mutex lock;
    std::condition_variable done;
    bool returned = false;
    bool left = false;
};

Clock::time_point Deadline(std::chrono::milliseconds within)
{
    if (within == BoundedCall::kNoBound) return Clock::time_point::max();
    return Clock::now() + within;
}

}  // namespace

BoundedCall::BoundedCall(std::string key, std::string threadName)
    : m_key(std::move(key)), m_threadName(threadName.substr(0, kThreadNameChars))
{
}

BoundedCall::eEnd BoundedCall::Run(std::function<void()> work, const tagWait& wait, std::function<void()> late) const
{
    std::optional<CallsByKey::iterator> entry;
    if (!m_key.empty()) {
        entry = Enter(m_key, wait.within);
        if (!entry) return eEnd::NotTried;
    }
    auto run = std::make_shared<tagRun>();
    std::thread thread([run, entry, name = m_threadName, work = std::move(work), late = std::move(late)]() mutable {
        ::pthread_setname_np(::pthread_self(), name.c_str());
        work();
        // What the work holds (a descriptor) goes before the caller is told.
        work = nullptr;
        if (entry) Leave(*entry);
        bool left = false;
        {
            const std::lock_guard<std::mutex> hold(run->lock);
            left = run->left;
            run->returned = true;
            run->done.notify_all();
        }
        if (left && late) late();
    });
    const pthread_t called = thread.native_handle();
    thread.detach();
    const Clock::time_point deadline = Deadline(wait.within);
    std::unique_lock<std::mutex> hold(run->lock);
    for (;;) {
        const Clock::time_point now = Clock::now();
        const auto until = now >= deadline ? now : std::min(deadline, now + kLookEvery);
        if (run->done.wait_until(hold, until, [&run] { return run->returned; })) return eEnd::Returned;
        if (Clock::now() < deadline) {
            // Asked without the lock, which the call's thread takes once it returns.
            hold.unlock();
            const bool answering = !wait.answering || wait.answering(called);
            hold.lock();
            if (answering || run->returned) continue;
        }
        if (run->returned) return eEnd::Returned;
        run->left = true;
        return eEnd::Left;
    }
}

}  // namespace blockio
