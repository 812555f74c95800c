#include "CListingWait.h"

#include <utility>

#include "EngineDriveCalls.h"

namespace {

constexpr int kPollMs = 20;
// A refresh lists every disk of the machine again; longer than this and the
// start goes on with what the engine offers.
constexpr qint64 kLongestWaitMs = 15000;

}  // namespace

CListingWait::CListingWait(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &CListingWait::slotPoll);
}

void CListingWait::Run(std::function<void()> start)
{
    m_start = std::move(start);
    if (!EngineLink::DriveListingPending()) {
        Start();
        return;
    }
    m_clock.start();
    m_timer.start();
}

void CListingWait::Cancel()
{
    m_timer.stop();
    m_start = nullptr;
}

void CListingWait::slotPoll()
{
    if (EngineLink::DriveListingPending() && m_clock.elapsed() < kLongestWaitMs) return;
    Start();
}

void CListingWait::Start()
{
    m_timer.stop();
    std::function<void()> start = std::move(m_start);
    m_start = nullptr;
    if (start) start();
}
