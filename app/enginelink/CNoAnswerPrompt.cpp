#include "CNoAnswerPrompt.h"

#include <mutex>

#include "CDeviceOfflineManager.h"
#include "Common/CDRDeviceCall.h"
#include "vessgrid/vessgrid.h"

namespace {

// The scanned disk's name, as the drive page's tiles show it.
struct tagSourceName {
    std::mutex lock;
    QString name;
};

tagSourceName& SourceName()
{
    static tagSourceName name;
    return name;
}

// The disk the box is about, as the user is told of it.
QString DiskText(const NORV::CDRDeviceCall::tagWaiting& call)
{
    if (!call.source) return QStringLiteral("目标磁盘（恢复文件的保存位置）");
    tagSourceName& source = SourceName();
    const std::lock_guard<std::mutex> hold(source.lock);
    if (source.name.isEmpty()) return QStringLiteral("源磁盘");
    return QStringLiteral("源磁盘“%1”").arg(source.name);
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

// The log keeps the engine's own name of the disk, which tells its node.
std::string LogText(const NORV::CDRDeviceCall::tagWaiting& call)
{
    const std::string disk = call.source ? "the source disk " + call.name : std::string("the destination");
    return disk + " did not answer for " + std::to_string(call.waited.count()) + " ms";
}

}  // namespace

CNoAnswerPrompt::CNoAnswerPrompt(CDeviceOfflineGuard::Kind kind) : m_kind(kind) {}

CNoAnswerPrompt::~CNoAnswerPrompt() { Withdraw(); }

void CNoAnswerPrompt::NameSource(const QString& name)
{
    tagSourceName& source = SourceName();
    const std::lock_guard<std::mutex> hold(source.lock);
    source.name = name;
}

void CNoAnswerPrompt::Withdraw()
{
    CDeviceOfflineManager::WithdrawQuestion(m_question);
    m_question.reset();
    m_reply.reset();
}

bool CNoAnswerPrompt::Cancelled(pthread_t run)
{
    using NORV::CDRDeviceCall;
    const auto now = std::chrono::steady_clock::now();
    const std::optional<CDRDeviceCall::tagWaiting> waiting = CDRDeviceCall::LongestWaiting(run);
    if (m_question) {
        const std::optional<unsigned> answer = m_reply->answer;
        if (!answer) {
            // The call it asks about returned: nothing is left to answer.
            if (!waiting || waiting->id != m_call) Withdraw();
            return false;
        }
        Withdraw();
        if (*answer != CDeviceOfflineManager::AnswerRetry) return true;
        m_toldAt = now;
        return false;
    }
    if (!waiting || waiting->waited < CDRDeviceCall::NoAnswerBound()) return false;
    if (m_toldAt && now - *m_toldAt < CDRDeviceCall::NoAnswerBound()) return false;
    auto reply = std::make_shared<tagReply>();
    // Logged as it is answered: a run that ends at once may never read it.
    // A cancel is logged where the run lets its stuck call go.
    m_question = CDeviceOfflineGuard::Instance().ShowQuestion(
        m_kind, NoAnswerText(*waiting, m_kind), [reply, logged = LogText(*waiting)](unsigned answer) {
            if (answer == CDeviceOfflineManager::AnswerRetry)
                GetTarskLogger()->Write(kLogLevelWarning, (logged + ": the user chose to wait for it").c_str());
            reply->answer = answer;
        });
    if (!m_question) return false;
    m_reply = reply;
    m_call = waiting->id;
    return false;
}
