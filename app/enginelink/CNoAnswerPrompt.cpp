#include "CNoAnswerPrompt.h"

#include <thread>

#include "CDeviceOfflineManager.h"
#include "Common/CDRDeviceCall.h"

namespace {

// The answer of a prompt not given yet.
constexpr int kAsking = -1;

}  // namespace

bool CNoAnswerPrompt::Cancelled()
{
    using NORV::CDRDeviceCall;
    const auto now = std::chrono::steady_clock::now();
    if (m_reply) {
        const int reply = m_reply->load();
        if (reply == kAsking) return false;
        m_reply.reset();
        if (reply != CDeviceOfflineManager::AnswerRetry) return true;
        m_toldAt = now;
        return false;
    }
    if (CDRDeviceCall::LongestWait() < CDRDeviceCall::kNoAnswer) return false;
    if (m_toldAt && now - *m_toldAt < CDRDeviceCall::kNoAnswer) return false;
    auto reply = std::make_shared<std::atomic<int>>(kAsking);
    m_reply = reply;
    const CDeviceOfflineGuard::Kind kind = m_kind;
    std::thread([reply, kind] { reply->store(static_cast<int>(CDeviceOfflineGuard::Instance().Ask(kind))); }).detach();
    return false;
}
