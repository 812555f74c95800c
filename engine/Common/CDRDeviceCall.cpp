#include "Common/CDRDeviceCall.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace NORV {

namespace {

struct tagCallUnderWay {
    std::chrono::steady_clock::time_point since;
    CDRDeviceCall::Unanswered device;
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

[[noreturn]] void ParkForGood()
{
    for (;;) ::pause();
}

}  // namespace

CDRDeviceCall::CDRDeviceCall(Unanswered device)
{
    tagCallsUnderWay& calls = Calls();
    const std::lock_guard<std::mutex> hold(calls.lock);
    m_id = ++calls.lastId;
    calls.calls[m_id] = tagCallUnderWay{std::chrono::steady_clock::now(), std::move(device), false};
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
    if (left) ParkForGood();
}

std::chrono::milliseconds CDRDeviceCall::LongestWait(bool withLeft)
{
    tagCallsUnderWay& calls = Calls();
    const auto now = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest{0};
    const std::lock_guard<std::mutex> hold(calls.lock);
    for (const auto& call : calls.calls)
        if (withLeft || !call.second.left) longest = std::max(longest, now - call.second.since);
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
}

bool CDRDeviceCall::NoAnswer(std::chrono::steady_clock::time_point asked)
{
    if (LongestWait() >= kNoAnswer) return true;
    return std::chrono::steady_clock::now() - asked >= kNoAnswer && LongestWait(true) >= kNoAnswer;
}

unsigned CDRDeviceCall::LeaveUnanswered()
{
    tagCallsUnderWay& calls = Calls();
    const auto before = std::chrono::steady_clock::now() - kNoAnswer;
    unsigned count = 0;
    const std::lock_guard<std::mutex> hold(calls.lock);
    for (auto& call : calls.calls) {
        if (call.second.left || call.second.since > before) continue;
        call.second.left = true;
        if (call.second.device) call.second.device->store(true);
        ++count;
    }
    return count;
}

}  // namespace NORV
