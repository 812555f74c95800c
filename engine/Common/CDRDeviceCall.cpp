#include "Common/CDRDeviceCall.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "blockio/BoundedCall.h"
#include "vessgrid/vessgrid.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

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

// The device a thread called last: a run held up by another run's left call
// on that device (waiting for what that call holds) reads as not answering.
struct tagThreadDevice {
    pthread_t thread;
    std::weak_ptr<std::atomic<bool>> device;
};

// When a device last answered again after a stall was told: a call that
// began before it waited through that same stall.
struct tagToldAnswer {
    std::weak_ptr<std::atomic<bool>> device;
    bool keyed;  // the calls had a device flag: those without one share an entry per side
    bool source;
    std::chrono::steady_clock::time_point at;
};

struct tagCallsUnderWay {
    std::mutex lock;
    std::map<uint64_t, tagCallUnderWay> calls;
    uint64_t lastId = 0;
    std::vector<tagThreadDevice> devices;
    std::vector<tagToldAnswer> told;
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

CDRDeviceCall::tagWaiting Described(uint64_t id, const tagCallUnderWay& call, std::chrono::steady_clock::time_point now)
{
    return {id, call.source, call.name, std::chrono::duration_cast<std::chrono::milliseconds>(now - call.since)};
}

bool IsThread(pthread_t thread, pthread_t other) { return ::pthread_equal(thread, other) != 0; }

// Under the lock: remembers the device the calling thread calls; the
// entries of devices gone make room.
void RememberDevice(tagCallsUnderWay& calls, const CDRDeviceCall::Unanswered& device)
{
    if (!device) return;
    const pthread_t self = ::pthread_self();
    for (tagThreadDevice& known : calls.devices)
        if (IsThread(known.thread, self)) {
            known.device = device;
            return;
        }
    auto gone = [](const tagThreadDevice& known) { return known.device.expired(); };
    calls.devices.erase(std::remove_if(calls.devices.begin(), calls.devices.end(), gone), calls.devices.end());
    calls.devices.push_back({self, device});
}

// Under the lock: the device thread `run` called last; null without one.
CDRDeviceCall::Unanswered DeviceOf(const tagCallsUnderWay& calls, pthread_t run)
{
    for (const tagThreadDevice& known : calls.devices)
        if (IsThread(known.thread, run)) return known.device.lock();
    return nullptr;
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

// Under the lock: whether the call, which waited the bound and returned by
// itself, is the first of its stall to return; the others of that stall on
// its device then go untold.
bool FirstOfItsStall(tagCallsUnderWay& calls, const tagCallUnderWay& call, std::chrono::steady_clock::time_point now)
{
    auto gone = [](const tagToldAnswer& told) { return told.keyed && told.device.expired(); };
    calls.told.erase(std::remove_if(calls.told.begin(), calls.told.end(), gone), calls.told.end());
    for (tagToldAnswer& told : calls.told) {
        const bool same = told.source == call.source && (call.device ? told.device.lock() == call.device : !told.keyed);
        if (!same) continue;
        if (call.since < told.at) return false;
        told.at = now;
        return true;
    }
    calls.told.push_back({call.device, call.device != nullptr, call.source, now});
    return true;
}

// Once a stall: a call that waited the bound and then answered by itself
// tells the log that the disk came back, and after how long.
void LogAnsweredAgain(const CDRDeviceCall::tagWaiting& call)
{
    const std::string what =
        call.source ? (call.name.empty() ? std::string("the source disk") : call.name) : std::string("the destination");
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(call.waited.count()) / 1000.0);
    const std::string line = what + " answered again after " + seconds + " s: the stall ended by itself";
    GetTarskLogger()->Write(kLogLevelWarning, line.c_str());
}

// Whether the calls of the work run answering on thread `run` answer; once
// one of them waited the bound, they are left.
bool OwnCallsAnswer(pthread_t run)
{
    const auto own = [run](const tagCallUnderWay& call) { return IsThread(call.thread, run); };
    if (LongestWaitOf(own) < CDRDeviceCall::NoAnswerBound()) return true;
    CDRDeviceCall::LeaveUnanswered(run);
    return false;
}

// What a parked thread's stack refers to stays in use for good. The leak
// checker of a sanitized build finds a thread's stack by its system id,
// which the system hands out again, and at times misses a parked one: its
// stack is named to the checker, so that what it holds is not taken for a
// leak.
void KeepStackInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return;
    void* stack = nullptr;
    size_t size = 0;
    if (::pthread_attr_getstack(&attributes, &stack, &size) == 0) __lsan_register_root_region(stack, size);
    ::pthread_attr_destroy(&attributes);
#endif
}

// Named, so that a process listing tells a thread parked for good.
[[noreturn]] void ParkForGood()
{
    ::pthread_setname_np(::pthread_self(), "dev-parked");
    KeepStackInUse();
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
    RememberDevice(calls, device);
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
    const auto now = std::chrono::steady_clock::now();
    bool left = false;
    std::optional<tagWaiting> answeredAgain;
    {
        const std::lock_guard<std::mutex> hold(calls.lock);
        const auto call = calls.calls.find(m_id);
        if (call != calls.calls.end()) {
            left = call->second.left;
            if (!left && now - call->second.since >= NoAnswerBound() && FirstOfItsStall(calls, call->second, now))
                answeredAgain = Described(call->first, call->second, now);
            calls.calls.erase(call);
        }
    }
    // Written outside the lock, which every device call takes.
    if (answeredAgain) LogAnsweredAgain(*answeredAgain);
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
        // Parked, the thread is in none of its calls any more: they end here,
        // as a left call ends when it returns, and no wait counts them.
        for (auto call = calls.calls.begin(); call != calls.calls.end();) {
            const bool own = call->second.left && IsThread(call->second.thread, ::pthread_self());
            left = left || own;
            call = own ? calls.calls.erase(call) : std::next(call);
        }
    }
    if (left) ParkForGood();
}

std::chrono::milliseconds CDRDeviceCall::LongestWait(bool withLeft)
{
    return LongestWaitOf([withLeft](const tagCallUnderWay& call) { return withLeft || !call.left; });
}

std::chrono::milliseconds CDRDeviceCall::NoAnswerBound() { return std::chrono::milliseconds(g_noAnswerMs.load()); }

void CDRDeviceCall::SetNoAnswerBound(std::chrono::milliseconds bound) { g_noAnswerMs.store(bound.count()); }

bool CDRDeviceCall::NoAnswer(pthread_t run, std::chrono::steady_clock::time_point asked)
{
    const std::chrono::milliseconds bound = NoAnswerBound();
    if (LongestWaitOf([run](const tagCallUnderWay& call) { return !call.left && IsThread(call.thread, run); }) >= bound)
        return true;
    if (std::chrono::steady_clock::now() - asked < bound) return false;
    Unanswered device;
    {
        tagCallsUnderWay& calls = Calls();
        const std::lock_guard<std::mutex> hold(calls.lock);
        device = DeviceOf(calls, run);
    }
    if (!device) return false;
    return LongestWaitOf([&device](const tagCallUnderWay& call) { return call.left && call.device == device; }) >=
           bound;
}

std::chrono::steady_clock::time_point CDRDeviceCall::NoAnswerDue(pthread_t run,
                                                                 std::chrono::steady_clock::time_point asked)
{
    const std::chrono::milliseconds bound = NoAnswerBound();
    tagCallsUnderWay& calls = Calls();
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard<std::mutex> hold(calls.lock);
    // A call of the run's own, begun now at the latest.
    auto due = now + bound;
    for (const auto& call : calls.calls)
        if (!call.second.left && IsThread(call.second.thread, run)) due = std::min(due, call.second.since + bound);
    // A call left on the run's device counts only a bound after the ask.
    const Unanswered device = DeviceOf(calls, run);
    for (const auto& call : calls.calls)
        if (device && call.second.left && call.second.device == device)
            due = std::min(due, std::max(asked, call.second.since) + bound);
    return due;
}

std::optional<CDRDeviceCall::tagWaiting> CDRDeviceCall::LongestWaiting(pthread_t run)
{
    tagCallsUnderWay& calls = Calls();
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard<std::mutex> hold(calls.lock);
    const std::pair<const uint64_t, tagCallUnderWay>* oldest = nullptr;
    for (const auto& call : calls.calls)
        if (!call.second.left && IsThread(call.second.thread, run) &&
            (!oldest || call.second.since < oldest->second.since))
            oldest = &call;
    if (!oldest) return std::nullopt;
    return Described(oldest->first, oldest->second, now);
}

unsigned CDRDeviceCall::LeaveUnanswered(pthread_t run)
{
    tagCallsUnderWay& calls = Calls();
    const auto now = std::chrono::steady_clock::now();
    std::vector<tagWaiting> left;
    {
        const std::lock_guard<std::mutex> hold(calls.lock);
        for (auto& call : calls.calls) {
            if (call.second.left || !IsThread(call.second.thread, run)) continue;
            call.second.left = true;
            if (call.second.device) call.second.device->store(true);
            left.push_back(Described(call.first, call.second, now));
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
