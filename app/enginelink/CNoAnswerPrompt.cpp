#include "CNoAnswerPrompt.h"

#include <thread>

#include "CDeviceOfflineManager.h"
#include "Common/CDRDeviceCall.h"
#include "vessgrid/vessgrid.h"

namespace {

// The answer of a prompt not given yet.
constexpr int kAsking = -1;

// The disk the box is about, as the user is told of it.
QString DiskText(const NORV::CDRDeviceCall::tagWaiting& call)
{
    if (!call.source) return QStringLiteral("目标磁盘（恢复文件的保存位置）");
    if (call.name.empty()) return QStringLiteral("源磁盘");
    return QStringLiteral("源磁盘“%1”").arg(QString::fromStdString(call.name));
}

// The disk, what it was asked, and what the user's two answers do.
QString NoAnswerText(const NORV::CDRDeviceCall::tagWaiting& call, CDeviceOfflineGuard::Kind kind)
{
    const QString task = call.source ? QStringLiteral("读取") : QStringLiteral("写入");
    const QString cancel =
        kind == CDeviceOfflineGuard::KindScan ? QStringLiteral("终止扫描") : QStringLiteral("停止恢复");
    return QStringLiteral("%1已停止响应，%2没有完成。请检查磁盘连接，磁盘恢复响应后点击重试继续，点击取消将%3。")
        .arg(DiskText(call), task, cancel);
}

std::string LogText(const NORV::CDRDeviceCall::tagWaiting& call)
{
    const std::string disk = call.source ? "the source disk " + call.name : std::string("the destination");
    return disk + " did not answer for " + std::to_string(call.waited.count()) + " ms";
}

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
    const std::optional<CDRDeviceCall::tagWaiting> waiting = CDRDeviceCall::LongestWaiting();
    if (!waiting || waiting->waited < CDRDeviceCall::NoAnswerBound()) return false;
    if (m_toldAt && now - *m_toldAt < CDRDeviceCall::NoAnswerBound()) return false;
    auto reply = std::make_shared<std::atomic<int>>(kAsking);
    m_reply = reply;
    const CDeviceOfflineGuard::Kind kind = m_kind;
    const QString text = NoAnswerText(*waiting, kind);
    // Logged as it is answered: a run that ends at once may never read it.
    // A cancel is logged where the run lets its stuck call go.
    std::thread([reply, kind, text, logged = LogText(*waiting)] {
        const unsigned answer = CDeviceOfflineGuard::Instance().Ask(kind, text);
        if (answer == CDeviceOfflineManager::AnswerRetry)
            GetTarskLogger()->Write(kLogLevelWarning, (logged + ": the user chose to wait for it").c_str());
        reply->store(static_cast<int>(answer));
    }).detach();
    return false;
}
