/*
 * Runs one exchange with the support server on a worker thread. After a start delay it connects,
 * sends a one-time install report when one is needed and not yet sent, then posts the main request
 * and parses the reply. Run aborts by throwing, and Execute catches everything and always
 * disconnects. m_exchange is built with m_bStop, and QueryThreadState asks it to check for a stop
 * between steps, which is how StopThread can cut a run short.
 */
#include "CServerSettingThread.h"

#include <json/value.h>
#include <unistd.h>

#include <QString>
#include <QSysInfo>

#include <stdexcept>

#include "VelmoraBasedSystem.h"

namespace {

constexpr unsigned kStopWaitMs = 1000;
constexpr char kInstallPath[] = "/report/install";
// Protocol constants the server expects as they are.
constexpr char kInstallVersion[] = "1.0.1.7";
constexpr char kOsName[] = "MacOS";

}  // namespace

CServerSettingThread::CServerSettingThread(tagSupportPost post, unsigned startDelayMs)
    : m_exchange(std::move(post), m_bStop), m_startDelayMs(startDelayMs)
{
}

CServerSettingThread::~CServerSettingThread() { EndThread(); }

// Stops with a one-second wait first, then waits with no limit until the thread has ended.
void CServerSettingThread::EndThread()
{
    StopThread();
    Wait(VelmoraBased::kVelmoraInfinite);
}

void CServerSettingThread::StartThread()
{
    Resume();
    usleep(1000);
}

void CServerSettingThread::StopThread()
{
    m_bStop = true;
    // A suspended thread is resumed so it can reach a stop check and end.
    if (IsSuspended()) Resume();
    Wait(kStopWaitMs);
}

// Resumes a suspended thread, so a poll also starts one never started, then returns what a
// one-millisecond Wait returns.
bool CServerSettingThread::NetwrokQueryIsComplete()
{
    if (IsSuspended()) Resume();
    return Wait(1);
}

void CServerSettingThread::QueryThreadState() const { m_exchange.QueryStop(); }

int CServerSettingThread::Execute()
{
    try {
        Run();
    } catch (...) {
        // A cancel or one of the fixed failure texts: the run just ends.
    }
    m_exchange.Disconnect();
    return 0;
}

void CServerSettingThread::Run()
{
    m_exchange.Pause(m_startDelayMs);
    m_exchange.Connect();
    QueryThreadState();
    // m_bInstallSent becomes true only when the post got a non-empty reply, so a failed report is
    // tried again on a later run; it never stops the main request.
    if (m_bNeedSendInstall && !m_bInstallSent) {
        const std::string install = BuildInstallSendData();
        if (!install.empty()) {
            QueryThreadState();
            const bool answered = !m_exchange.Post(install).empty();
            QueryThreadState();
            m_bInstallSent = answered;
        }
    }
    const std::string request = BuildSendData();
    // Both failures throw one of CSupportExchange's fixed texts, which Execute catches.
    if (request.empty()) throw std::runtime_error(CSupportExchange::kBuildSendDataError);
    QueryThreadState();
    const std::string reply = m_exchange.Post(request);
    QueryThreadState();
    if (reply.empty()) throw std::runtime_error(CSupportExchange::kRecvNetworkDataError);
    ParseRecvData(reply);
}

bool CServerSettingThread::ParseRecvData(const std::string& reply)
{
    std::string opened;
    // ParseRes runs only when OpenReply succeeds, and then on the opened text rather than the raw
    // reply.
    return CSupportExchange::OpenReply(reply, opened) && ParseRes(opened);
}

std::string CServerSettingThread::BuildInstallSendData() const
{
    Json::Value body;
    // The report carries the fixed version and OS name with the running system's version, and Seal
    // turns it into the data sent to kInstallPath.
    body["old_version"] = kInstallVersion;
    body["os_name"] = kOsName;
    body["os_version"] = QSysInfo::productVersion().toStdString();
    return m_exchange.Seal(kInstallPath, body);
}
