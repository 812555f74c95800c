#include "Common/CDRDeviceCall.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "blockio/BoundedCall.h"
#include "vessgrid/vessgrid.h"

namespace NORV {

namespace {

struct tagCallUnderWay {
    std::chrono::steady_clock::time_point since;
    CDRDeviceCall::Unanswered device;
    bool source;
    std::string name;
    pthread_t thread;
    bool left = false;
};

struct tagCallsUnderWay {
    std::mutex lock;
    std::map<uint64_t, tagCallUnderWay> calls;
    uint64_t lastId = 0;
};

// Never freed: a call left behind may return while the process ends, after
// every static object went.
tagCallsUnderWay& Calls()
{
    static tagCallsUnderWay* const calls = new tagCallsUnderWay;
    return *calls;
}

// The no-answer bound in force: kNoAnswer unless tests set a shorter one.
std::atomic<std::chrono::milliseconds::rep> g_noAnswerMs{
    std::chrono::duration_cast<std::chrono::milliseconds>(CDRDeviceCall::kNoAnswer).count()};

// How long the oldest call under way that counts has waited.
template <typename Counts>
std::chrono::milliseconds LongestWaitOf(Counts counts)
{
    tagCallsUnderWay& calls = Calls();
    const auto now = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest{0};
    const std::lock_guard<std::mutex> hold(calls.lock);
    for (const auto& call : calls.calls)
        if (counts(call.second)) longest = std::max(longest, now - call.second.since);
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
}

CDRDeviceCall::tagWaiting Described(const tagCallUnderWay& call, std::chrono::steady_clock::time_point now)
{
    return {call.source, call.name, std::chrono::duration_cast<std::chrono::milliseconds>(now - call.since)};
}

// Once a call: the log tells a hang the user ended (or the program's end
// left) from a run that ended on its own.
void LogLeft(const CDRDeviceCall::tagWaiting& call)
{
    const std::string what = call.source
                                 ? "a read of the source " + (call.name.empty() ? std::string("disk") : call.name)
                                 : std::string("a write to the destination");
    const std::string line =
        what + " did not answer for " + std::to_string(call.waited.count()) + " ms and was left behind";
    GetTarskLogger()->Write(kLogLevelError, line.c_str());
}

// Whether the calls of the work run answering on thread `run` answer; once
// one of them waited the bound, they are left.
bool OwnCallsAnswer(pthread_t run)
{
    const auto own = [run](const tagCallUnderWay& call) { return ::pthread_equal(call.thread, run) != 0; };
    if (LongestWaitOf(own) < CDRDeviceCall::NoAnswerBound()) return true;
    CDRDeviceCall::LeaveUnanswered(run);
    return false;
}

[[noreturn]] void ParkForGood()
{
    for (;;) ::pause();
}

}  // namespace

CDRDeviceCall::CDRDeviceCall(Unanswered device, std::string name)
    : CDRDeviceCall(device ? eSide::kSource : eSide::kDestination, device, std::move(name))
{
}

CDRDeviceCall::CDRDeviceCall(eSide side, Unanswered device, std::string name)
{
    m_underWay.emplace();
    tagCallsUnderWay& calls = Calls();
    const std::lock_guard<std::mutex> hold(calls.lock);
    m_id = ++calls.lastId;
    calls.calls[m_id] = tagCallUnderWay{std::chrono::steady_clock::now(),
                                        std::move(device),
                                        side == eSide::kSource,
                                        std::move(name),
                                        ::pthread_self(),
                                        false};
}

CDRDeviceCall::~CDRDeviceCall()
{
    tagCallsUnderWay& calls = Calls();
    bool left = false;
    {
        const std::lock_guard<std::mutex> hold(calls.lock);
        const auto call = calls.calls.find(m_id);
        if (call != calls.calls.end()) {
            left = call->second.left;
            calls.calls.erase(call);
        }
    }
    if (!left) return;
    m_underWay.reset();  // parked, the thread is in no call
    ParkForGood();
}

void CDRDeviceCall::ParkIfLeft()
{
    tagCallsUnderWay& calls = Calls();
    bool left = false;
    {
        const std::lock_guard<std::mutex> hold(calls.lock);
        for (const auto& call : calls.calls)
            left = left || (call.second.left && ::pthread_equal(call.second.thread, ::pthread_self()));
    }
    if (left) ParkForGood();
}

std::chrono::milliseconds CDRDeviceCall::LongestWait(bool withLeft)
{
    return LongestWaitOf([withLeft](const tagCallUnderWay& call) { return withLeft || !call.left; });
}

std::chrono::milliseconds CDRDeviceCall::NoAnswerBound() { return std::chrono::milliseconds(g_noAnswerMs.load()); }

void CDRDeviceCall::SetNoAnswerBound(std::chrono::milliseconds bound) { g_noAnswerMs.store(bound.count()); }

bool CDRDeviceCall::NoAnswer(std::chrono::steady_clock::time_point asked)
{
    const std::chrono::milliseconds bound = NoAnswerBound();
    if (LongestWait() >= bound) return true;
    return std::chrono::steady_clock::now() - asked >= bound && LongestWait(true) >= bound;
}

std::optional<CDRDeviceCall::tagWaiting> CDRDeviceCall::LongestWaiting()
{
    tagCallsUnderWay& calls = Calls();
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard<std::mutex> hold(calls.lock);
    const tagCallUnderWay* oldest = nullptr;
    for (const auto& call : calls.calls)
        if (!call.second.left && (!oldest || call.second.since < oldest->since)) oldest = &call.second;
    if (!oldest) return std::nullopt;
    return Described(*oldest, now);
}

unsigned CDRDeviceCall::LeaveUnanswered(pthread_t run)
{
    tagCallsUnderWay& calls = Calls();
    const auto now = std::chrono::steady_clock::now();
    std::vector<tagWaiting> left;
    {
        const std::lock_guard<std::mutex> hold(calls.lock);
        for (auto& call : calls.calls) {
            if (call.second.left || !::pthread_equal(call.second.thread, run)) continue;
            call.second.left = true;
            if (call.second.device) call.second.device->store(true);
            left.push_back(Described(call.second, now));
        }
    }
    // Written outside the lock, which every device call takes.
    for (const tagWaiting& call : left) LogLeft(call);
    return static_cast<unsigned>(left.size());
}

bool CDRDeviceCall::RunAnswering(std::function<void()> work)
{
    // The work's calls are its own: it is left once one of them waited the
    // bound, whatever other runs wait on.
    const blockio::BoundedCall::tagWait answering{blockio::BoundedCall::kNoBound, &OwnCallsAnswer};
    const blockio::BoundedCall call(std::string(), "dev-call");
    return call.Run(std::move(work), answering) == blockio::BoundedCall::eEnd::Returned;
}

}  // namespace NORV
