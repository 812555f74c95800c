#include "Scaner/CDRDeviceHealth.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <map>
#include <optional>

#include "blockio/BlockIo.h"

// Older kernel headers lack it; kernels without it answer ENOTTY.
#ifndef BLKGETDISKSEQ
#define BLKGETDISKSEQ _IOR(0x12, 128, __u64)
#endif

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

// What the medium of a descriptor is known by; nothing when it cannot be told.
std::optional<std::string> MediumKey(int fd)
{
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) return std::nullopt;
    if (S_ISREG(status.st_mode)) {
        const std::optional<blockio::NodeIdentity> file = blockio::IdentityOf(fd);
        if (!file) return std::nullopt;
        return "file " + std::to_string(file->device) + ":" + std::to_string(file->inode);
    }
    if (!S_ISBLK(status.st_mode)) return std::nullopt;
    // A slice tells its disk's attach number, renewed with every medium:
    // the disk and its slices are one.
    __u64 sequence = 0;
    if (::ioctl(fd, BLKGETDISKSEQ, &sequence) != 0 || sequence == 0) return std::nullopt;
    return "disk " + std::to_string(sequence);
}

}  // namespace

std::shared_ptr<CDRDeviceHealth> CDRDeviceHealth::OfMedium(int fd)
{
    const std::optional<std::string> key = MediumKey(fd);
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
