#include "Scaner/CDRDeviceHealth.h"

#include <map>
#include <optional>

#include "blockio/BlockIo.h"
#include "diskarb/GivenUpReads.h"

namespace NORV {

namespace {

// After a probe found the disk answering, failed reads take it as answering
// still for this long or this many failures, whichever ends first.
constexpr std::chrono::milliseconds kProbeQuiet{1000};
constexpr unsigned kProbeQuietFailures = 256;

struct tagHealths {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<CDRDeviceHealth>> byMedium;
};

// Never freed: a handle left on a parked thread may go while the process ends.
tagHealths& Healths()
{
    static tagHealths* const healths = new tagHealths;
    return *healths;
}

// A read of the listing given up while the disk did not answer: a run
// reading the same medium is not whole.
void HearGivenUp(const std::string& medium)
{
    tagHealths& healths = Healths();
    std::shared_ptr<CDRDeviceHealth> health;
    {
        const std::lock_guard<std::mutex> hold(healths.lock);
        const auto kept = healths.byMedium.find(medium);
        if (kept != healths.byMedium.end()) health = kept->second.lock();
    }
    if (health) health->NoteGivenUp();
}

}  // namespace

std::shared_ptr<CDRDeviceHealth> CDRDeviceHealth::OfMedium(int fd)
{
    static std::once_flag listening;
    std::call_once(listening, [] { diskarb::ListenForGivenUpReads(&HearGivenUp); });
    const std::optional<std::string> key = blockio::MediumKeyOf(fd);
    if (!key) return std::make_shared<CDRDeviceHealth>();
    tagHealths& healths = Healths();
    const std::lock_guard<std::mutex> hold(healths.lock);
    std::weak_ptr<CDRDeviceHealth>& kept = healths.byMedium[*key];
    std::shared_ptr<CDRDeviceHealth> health = kept.lock();
    // A new open of a medium found gone or silent is the user's next act on
    // it: its reads try the disk again, while the handles that met the loss
    // keep it until a probe finds the disk answering.
    if (!health || health->IsGone()) {
        health = std::make_shared<CDRDeviceHealth>();
        kept = health;
    }
    // Disks that went leave no entries behind.
    for (auto entry = healths.byMedium.begin(); entry != healths.byMedium.end();)
        entry = entry->second.expired() ? healths.byMedium.erase(entry) : std::next(entry);
    return health;
}

bool CDRDeviceHealth::NoteGone(eSourceLoss cause)
{
    m_cause.store(cause);
    return !m_gone.exchange(true);
}

bool CDRDeviceHealth::IsGone() const { return m_gone.load() || m_unanswered->load(); }

bool CDRDeviceHealth::FoundGone() const { return m_gone.load(); }

bool CDRDeviceHealth::IsSilent() const
{
    return m_unanswered->load() || (m_gone.load() && m_cause.load() == eSourceLoss::StoppedAnswering);
}

eSourceLoss CDRDeviceHealth::Cause() const
{
    if (IsSilent()) return eSourceLoss::StoppedAnswering;
    return m_gone.load() ? m_cause.load() : eSourceLoss::None;
}

void CDRDeviceHealth::Revive()
{
    {
        const std::lock_guard<std::mutex> hold(m_probeLock);
        m_probeAnswered = false;
        m_failuresSinceProbe = 0;
    }
    m_unanswered->store(false);
    m_cause.store(eSourceLoss::None);
    m_gone.store(false);
}

bool CDRDeviceHealth::NoteGivenUp() { return !m_givenUp.exchange(true); }

void CDRDeviceHealth::NoteProbeAnswered()
{
    const std::lock_guard<std::mutex> hold(m_probeLock);
    m_probeAnswered = true;
    m_probeAnsweredAt = std::chrono::steady_clock::now();
    m_failuresSinceProbe = 0;
}

bool CDRDeviceHealth::TakenAsAnswering()
{
    const std::lock_guard<std::mutex> hold(m_probeLock);
    const auto now = std::chrono::steady_clock::now();
    return m_probeAnswered && ++m_failuresSinceProbe <= kProbeQuietFailures && now - m_probeAnsweredAt < kProbeQuiet;
}

}  // namespace NORV
