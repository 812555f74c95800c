/*
 * The constructor releases the thread. Execute runs Run under a catch-all, drops the connection
 * and reports through the callback unless a stop was asked for. The destructor sets that flag,
 * which the exchange reads by reference, then waits without limit for Execute to return.
 */
#include "CUpdateThread.h"

#include <unistd.h>

#include <stdexcept>

#include "ReadUpdateData.h"
#include "VelmoraBasedSystem.h"

namespace {

constexpr char kUpgradePath[] = "/version/upgrade";

}  // namespace

CUpdateThread::CUpdateThread(Callback callback, void* userData, UpdateInformation& latest,
                             std::vector<UpdateInformation*>& history, tagSupportPost post, unsigned startDelayMs)
    : m_pLatest(&latest),
      m_pHistory(&history),
      m_pCallback(callback),
      m_pUserData(userData),
      m_exchange(std::move(post), m_bStop),
      m_startDelayMs(startDelayMs)
{
    // All members are built before the thread is released, including m_exchange, whose reference
    // points at m_bStop declared before it.
    Resume();
    usleep(1000);
}

CUpdateThread::~CUpdateThread()
{
    m_bStop = true;
    // A thread still held would never end, and Wait would never return.
    if (IsSuspended()) Resume();
    Wait(VelmoraBased::kVelmoraInfinite);
}

void CUpdateThread::QueryThreadState() const { m_exchange.QueryStop(); }

int CUpdateThread::Execute()
{
    bool read = false;
    try {
        read = Run();
    } catch (...) {
        // A cancel or one of the fixed failure texts: the check failed.
    }
    m_exchange.Disconnect();
    if (!m_bStop && m_pCallback != nullptr) m_pCallback(m_pUserData, read);
    return 0;
}

bool CUpdateThread::Run()
{
    // Without a support host the check fails at once, without its start delay.
    if (m_exchange.HasHost()) m_exchange.Pause(m_startDelayMs);
    m_exchange.Connect();
    QueryThreadState();
    const std::string request = m_exchange.Seal(kUpgradePath, CSupportExchange::VersionQuery());
    if (request.empty()) throw std::runtime_error(CSupportExchange::kBuildSendDataError);
    const std::string reply = m_exchange.Post(request);
    if (reply.empty()) throw std::runtime_error(CSupportExchange::kRecvNetworkDataError);
    // Checked again so that a stop during the last try leaves the caller's records untouched.
    QueryThreadState();
    std::string opened;
    return CSupportExchange::OpenReply(reply, opened) && ReadUpdateData(opened, *m_pLatest, *m_pHistory);
}
