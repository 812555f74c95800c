#include "Scaner/CDRFileHandle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "Common/CDRDeviceCall.h"
#include "DataRecoveryCommon/DRErrorRecord.h"
#include "Scaner/CDRRealFileHandle.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskFile.h"
#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskTime.h"
#include "TarskBased/XMutex.h"
#include "blockio/BlockIo.h"
#include "blockio/BoundedCall.h"
#include "blockio/CallUnderWay.h"
#include "diskarb/BoundedStat.h"
#include "diskarb/DiskCatalog.h"
#include "diskarb/MediumIdentity.h"
#include "vessgrid/vessgrid.h"

namespace NORV {

namespace {

constexpr int kOpenAttempts = 6;
constexpr unsigned kOpenPauseMs = 200;
constexpr unsigned kRetryPauseMs = 5;
constexpr unsigned kNodeKinds = blockio::kAcceptFile | blockio::kAcceptBlockDevice;
// Sectors read again by a probe are never larger than this.
constexpr unsigned int kLargestProbedSector = 4096;
// The probe bound in force: kProbeWithin unless tests set a shorter one.
std::atomic<std::chrono::milliseconds::rep> g_probeMs{
    std::chrono::duration_cast<std::chrono::milliseconds>(CDRFileHandle::kProbeWithin).count()};

void RecordAnotherDisk(const std::string& path, int line)
{
    RecordError(TarskBased::kErrNotFound, path + " is another disk now", line);
}

void RecordSourceGone(const std::string& path, int line)
{
    RecordError(TarskBased::kErrNotFound, path + " no longer answers", line);
}

// The handle's disk name with the node the user knows beside it
// ("/dev/disk3 (/dev/loop7)"): the disk names are this system's own.
std::string ShownName(const std::string& path, IDRRealFileHandle& holder)
{
    const long long fd = holder.GetHandle();
    const std::string node = fd >= 0 && fd <= INT_MAX ? blockio::NodePath(static_cast<int>(fd)) : std::string();
    return node.empty() || node == path ? path : path + " (" + node + ")";
}

// Once a medium: whatever ends early after it, the log says why. A disk
// that only stopped answering may answer again, and is told so.
void LogSourceGone(const std::string& path, eSourceLoss cause)
{
    const std::string line = cause == eSourceLoss::StoppedAnswering
                                 ? path + " stopped answering: nothing more is read from it until it answers again"
                                 : path + " is gone: the device was disconnected and nothing more is read from it";
    GetTarskLogger()->Write(kLogLevelError, line.c_str());
}

void LogAnswersAgain(const std::string& path)
{
    const std::string line = path + " answers again as the same medium: it is read again";
    GetTarskLogger()->Write(kLogLevelWarning, line.c_str());
}

// A block device whose size reads 0 has lost its medium (detached, its card
// taken out).
bool LostMedium(IDRRealFileHandle& holder)
{
    const long long fd = holder.GetHandle();
    return fd >= 0 && fd <= INT_MAX && blockio::HasLostMedium(static_cast<int>(fd));
}

// Whether the handle reads an image file rather than a device.
bool IsImageFile(IDRRealFileHandle& holder)
{
    const long long fd = holder.GetHandle();
    if (fd < 0 || fd > INT_MAX) return false;
    // Asked with the read record, on the window's thread: an image on a
    // mount that hangs is looked at within a bound.
    const std::optional<struct stat> status = diskarb::FileStatWithin(static_cast<int>(fd));
    return status && S_ISREG(status->st_mode);
}

// Writes nothing: these identities are not kept by the handle.
int AnswerNothing(const void* pointer)
{
    if (pointer == nullptr) RecordError(TarskBased::kErrBadPointer, "Bad pointer", __LINE__);
    return 0;
}

}  // namespace

CDRFileHandle::CDRFileHandle(const char* path, diskarb::DiskCatalogSource catalogs)
    : m_strDevicePath(path), m_catalogs(catalogs ? std::move(catalogs) : diskarb::MachineDiskCatalogs())
{
    m_pFileHandlelock = init_critical();
    TARSK_CHECK(m_pFileHandlelock);
}

CDRFileHandle::~CDRFileHandle()
{
    Close();
    delete_critical(m_pFileHandlelock);
}

void* CDRFileHandle::GetInterface(const char* name)
{
    IDRFileHandle* main = this;
    return FindInterface(name, static_cast<CDRReference*>(this), main, {{kIDRFileHandleInterface, main}});
}

int CDRFileHandle::GetFileHandleInfo(void* info, int size)
{
    if (info == nullptr || static_cast<unsigned>(size) < sizeof(NORV_DEVICE_INFORMATION)) return -1;
    CCriticalAutoLock lock(m_pFileHandlelock);
    std::memcpy(info, &m_geometry, sizeof(m_geometry));
    return 0;
}

int CDRFileHandle::GetProduct(void* buffer, int) { return AnswerNothing(buffer); }
int CDRFileHandle::GetModel(void* buffer, int) { return AnswerNothing(buffer); }
int CDRFileHandle::GetSerialID(void* buffer, int) { return AnswerNothing(buffer); }
int CDRFileHandle::GetFileName(void* buffer, int) { return AnswerNothing(buffer); }
int CDRFileHandle::SetFileName(const void* name, int) { return AnswerNothing(name); }

long long CDRFileHandle::GetSize()
{
    CCriticalAutoLock lock(m_pFileHandlelock);
    return m_llSize;
}

bool CDRFileHandle::SetSize(long long size)
{
    CCriticalAutoLock lock(m_pFileHandlelock);
    m_llSize = size;
    return true;
}

bool CDRFileHandle::TakeCurrentSize()
{
    // A new scan is the user's next act on a disk that stopped answering.
    AnswersAgain();
    CCriticalAutoLock lock(m_pFileHandlelock);
    // An early end met by an earlier scan is no part of this one.
    m_bSourceShrank = false;
    m_bScannedPastEnd = false;
    m_health->ForgetGivenUp();
    const long long descriptor = m_holder ? m_holder->GetHandle() : -1;
    if (descriptor < 0 || descriptor > INT_MAX) return false;
    const std::optional<uint64_t> now = blockio::DeviceSize(static_cast<int>(descriptor));
    if (!now || *now > static_cast<uint64_t>(LLONG_MAX)) return false;
    m_llSize = static_cast<long long>(*now);
    return true;
}

void CDRFileHandle::NoteScannedEnd(unsigned long long endBytes)
{
    CCriticalAutoLock lock(m_pFileHandlelock);
    if (m_llSize > 0 && endBytes > static_cast<unsigned long long>(m_llSize)) m_bScannedPastEnd = true;
}

int CDRFileHandle::Read(long long offset, void* buffer, unsigned int size)
{
    // Offsets come from on-disk fields: one far from the base offset names no
    // device position and must not wrap into one.
    long long position = 0;
    if (__builtin_sub_overflow(offset, m_llBaseOffset.load(), &position)) position = -1;
    return ReadAt(position, buffer, size);
}

int CDRFileHandle::ReadAt(long long position, void* buffer, unsigned int size)
{
    return TarskBased::Guarded(TARSK_HERE, -1, [&]() -> int {
        // Counts are returned as int: one read serves at most INT_MAX bytes.
        const size_t want = std::min<unsigned int>(size, INT_MAX);
        CDRRefPtr<IDRRealFileHandle> holder;
        std::shared_ptr<CDRDeviceHealth> health;
        unsigned int sectorBytes = 512;
        std::string shownName;
        {
            CCriticalAutoLock lock(m_pFileHandlelock);
            if (buffer == nullptr || !m_holder || m_holder->GetHandle() < 0) return -1;
            if (position < 0) {
                RecordError(TarskBased::kErrFileSystemCall, TarskBased::WithSystemError("file_seek error", EINVAL),
                            __LINE__);
                return -1;
            }
            holder = m_holder;
            health = m_health;
            shownName = m_shownName;
            m_llLastPosition = position;
            m_ullLastLength = size;
            if (m_geometry.bytesPerSector > 0) sectorBytes = m_geometry.bytesPerSector;
        }
        if (want == 0) return 0;
        // A read of the disk (by this handle or another of it) was left
        // unanswered, or found it gone: it reads nothing until the next act
        // on it finds it answering again (AnswersAgain). A read that fails
        // fast here is the run's loss, never its data.
        if (health->IsGone()) {
            if (health->NoteGone(health->Cause())) LogSourceGone(shownName, health->Cause());
            RecordSourceGone(m_strDevicePath, __LINE__);
            return -1;
        }
        const blockio::ReadResult r = ReadUnderWatch(*holder, *health, buffer, want, position, shownName);
        if (r.bytes > 0) NoteAnswered(position, r.bytes, sectorBytes);
        if (FoundGone(*holder, *health, r, position, want, sectorBytes)) {
            // Not a damaged place: nothing after it can be read either.
            const bool disconnected = r.error == ENODEV || r.error == ENXIO || LostMedium(*holder);
            const eSourceLoss cause = disconnected ? eSourceLoss::Disconnected : eSourceLoss::StoppedAnswering;
            if (health->NoteGone(cause)) LogSourceGone(shownName, cause);
            RecordSourceGone(m_strDevicePath, __LINE__);
            return r.bytes > 0 ? static_cast<int>(r.bytes) : -1;
        }
        if (r.error != 0) {
            // Unreadable sectors are normal on a failing disk. A sector counts
            // once a read of it alone fails: the read streams narrow a failed
            // larger read down to such reads, and counting its whole length
            // would report one bad sector as thousands.
            if (want <= sectorBytes) {
                CCriticalAutoLock lock(m_pFileHandlelock);
                ++m_ullUnreadableSectors;
            }
            RecordError(TarskBased::kErrFileSystemCall, TarskBased::WithSystemError("file_read error", r.error),
                        __LINE__);
        } else if (r.bytes == 0) {
            RecordError(TarskBased::kErrEndOfFile, "End of file", __LINE__);
        }
        if (r.error == 0 && r.bytes < want) NoteEndAt(static_cast<unsigned long long>(position) + r.bytes);
        return r.bytes > 0 ? static_cast<int>(r.bytes) : -1;
    });
}

bool CDRFileHandle::FoundGone(IDRRealFileHandle& holder, CDRDeviceHealth& health, const blockio::ReadResult& r,
                              long long position, size_t want, unsigned int sectorBytes)
{
    if (r.error == ENODEV || r.error == ENXIO) return true;
    bool endedEarly = false;
    if (r.error == 0 && r.bytes < want) {
        CCriticalAutoLock lock(m_pFileHandlelock);
        endedEarly = static_cast<unsigned long long>(position) + r.bytes < static_cast<unsigned long long>(m_llSize);
    }
    if (r.error == 0 && !endedEarly) return false;
    if (LostMedium(holder)) return true;
    // An image cut short ends early and still answers; only a failure asks.
    return r.error != 0 && !StillAnswers(holder, health, sectorBytes);
}

void CDRFileHandle::NoteAnswered(long long position, size_t bytes, unsigned int sectorBytes)
{
    // Kept once: the reads that follow take no lock here.
    if (m_answeredPosition.load() >= 0) return;
    CCriticalAutoLock lock(m_pFileHandlelock);
    if (m_answeredPosition.load() >= 0) return;
    m_answeredBytes = static_cast<unsigned int>(std::min<size_t>(bytes, std::min(sectorBytes, kLargestProbedSector)));
    m_answeredPosition.store(position);
}

bool CDRFileHandle::StillAnswers(IDRRealFileHandle& holder, CDRDeviceHealth& health, unsigned int sectorBytes)
{
    if (health.TakenAsAnswering()) return true;
    std::vector<long long> positions;
    {
        CCriticalAutoLock lock(m_pFileHandlelock);
        if (m_answeredPosition.load() >= 0) {
            positions = {m_answeredPosition.load()};
        } else {
            // Nothing read well yet: the device answers if any of its first,
            // middle and last sectors does.
            const long long sectors = m_llSize / static_cast<long long>(sectorBytes);
            positions = {0};
            if (sectors > 2) positions.push_back(sectors / 2 * static_cast<long long>(sectorBytes));
            if (sectors > 1) positions.push_back((sectors - 1) * static_cast<long long>(sectorBytes));
        }
    }
    for (const long long position : positions) {
        if (ProbeAnswers(holder, health, position, sectorBytes)) return true;
    }
    return false;
}

blockio::ReadResult CDRFileHandle::ReadUnderWatch(IDRRealFileHandle& holder, CDRDeviceHealth& health, void* buffer,
                                                  size_t want, long long position, const std::string& shownName)
{
    const CDRDeviceCall call(health.UnansweredFlag(), shownName);
    return holder.ReadAt(buffer, want, static_cast<uint64_t>(position));
}

bool CDRFileHandle::ProbeAnswers(IDRRealFileHandle& holder, CDRDeviceHealth& health, long long position,
                                 unsigned int sectorBytes)
{
    unsigned char sector[kLargestProbedSector];
    unsigned int bytes = std::min(sectorBytes, kLargestProbedSector);
    {
        CCriticalAutoLock lock(m_pFileHandlelock);
        if (position == m_answeredPosition.load() && m_answeredBytes > 0) bytes = m_answeredBytes;
    }
    blockio::ReadResult r;
    {
        const CDRDeviceCall call(health.UnansweredFlag(), ShownName(m_strDevicePath, holder));
        r = holder.ReadPastCaches(sector, bytes, static_cast<uint64_t>(position));
    }
    if (r.error != 0 || r.bytes < bytes) return false;
    health.NoteProbeAnswered();
    CCriticalAutoLock lock(m_pFileHandlelock);
    if (m_answeredPosition.load() < 0) {
        m_answeredBytes = bytes;
        m_answeredPosition.store(position);
    }
    return true;
}

int CDRFileHandle::SetHandle(IDRRealFileHandle* holder, void* info, int infoSize)
{
    CCriticalAutoLock lock(m_pFileHandlelock);
    if (holder == nullptr || holder == m_holder.Get()) return 0;
    const bool first = !m_identity;
    if (!KeepIdentity(holder->GetHandle())) {
        RecordAnotherDisk(ShownName(m_strDevicePath, *holder), __LINE__);
        return -1;
    }
    // Every reader of the medium shares what it met. A handle opened while
    // its disk did not answer could not tell its medium and met what it met
    // alone: a look its run gave up meanwhile is still the run's.
    if (first && m_identity) {
        const bool givenUp = m_health->GivenUp();
        m_health = CDRDeviceHealth::OfMedium(static_cast<int>(holder->GetHandle()));
        if (givenUp) m_health->NoteGivenUp();
    }
    m_holder = CDRRefPtr<IDRRealFileHandle>::Share(holder);
    m_shownName = ShownName(m_strDevicePath, *holder);
    // Never more than the record, whatever size is claimed.
    if (info != nullptr && infoSize > 0)
        std::memcpy(&m_geometry, info, std::min<size_t>(static_cast<size_t>(infoSize), sizeof(m_geometry)));
    return 0;
}

IDRRealFileHandle* CDRFileHandle::GetHandle()
{
    CCriticalAutoLock lock(m_pFileHandlelock);
    return CDRRefPtr<IDRRealFileHandle>(m_holder).Detach();
}

int CDRFileHandle::Close()
{
    CDRRefPtr<IDRRealFileHandle> closing;
    {
        CCriticalAutoLock lock(m_pFileHandlelock);
        NoteCutBeforeClosing();
        std::swap(closing, m_holder);
    }
    return 0;  // the descriptor closes when its last reader lets go
}

int CDRFileHandle::Open()
{
    TarskBased::Guarded(TARSK_HERE, 0, [&]() -> int {
        long long fd = -1;
        bool stop = false;
        for (int attempt = 0; attempt < kOpenAttempts && fd < 0 && !stop; ++attempt) {
            // A pipe or a folder does not become a disk by waiting.
            fd = OpenNode(stop);
            if (fd < 0 && !stop) TarskBased_Sleep(kOpenPauseMs);
        }
        if (fd >= 0) Bind(fd);
        return 0;
    });
    return 0;
}

bool CDRFileHandle::Bind(long long fd)
{
    CDRRefPtr<IDRRealFileHandle> holder = CDRRefPtr<IDRRealFileHandle>::Adopt(CreateRealFileHandle(fd));
    if (!holder) {
        ::close(static_cast<int>(fd));
        return false;
    }
    if (SetHandle(holder.Get(), nullptr, 0) != 0) {
        holder.Reset();  // closing the descriptor clears the record: the reason is recorded after it
        RecordAnotherDisk(m_strDevicePath, __LINE__);
        return false;
    }
    return true;
}

bool CDRFileHandle::Hold()
{
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        CCriticalAutoLock lock(m_pFileHandlelock);
        if (!m_holder) {
            // A file put in the listed one's place is refused, not read instead of it.
            bool stop = false;
            const long long fd = OpenNode(stop);
            if (fd < 0 || !Bind(fd)) return false;
            m_openedByHold = true;
        }
        ++m_users;
        return true;
    });
}

void CDRFileHandle::LetGo()
{
    CDRRefPtr<IDRRealFileHandle> closing;
    CCriticalAutoLock lock(m_pFileHandlelock);
    if (m_users == 0 || --m_users > 0 || !m_openedByHold) return;
    m_openedByHold = false;
    NoteCutBeforeClosing();
    std::swap(closing, m_holder);
}

void CDRFileHandle::NoteCutBeforeClosing()
{
    // A source cut short where no read met its new end is told by its size,
    // which only the open descriptor can give: a scan that lets it go before
    // its page asks would otherwise end as whole.
    if (!m_holder || m_holder->GetHandle() < 0 || m_llSize <= 0) return;
    // An image on a mount whose daemon stopped holds the look: a listing lets go within a bound.
    const std::optional<uint64_t> now = diskarb::DeviceSizeWithin(static_cast<int>(m_holder->GetHandle()));
    if (now && *now < static_cast<uint64_t>(m_llSize)) m_bSourceShrank = true;
}

long long CDRFileHandle::OpenNode(bool& stop) const
{
    const std::shared_ptr<const diskarb::IDiskCatalog> catalog =
        diskarb::IsBsdDiskName(m_strDevicePath) ? m_catalogs() : nullptr;
    const long long fd = OpenDeviceForReading(m_strDevicePath, kNodeKinds, catalog.get(), stop);
    if (!catalog || !m_identity || IsOwnDisk(fd)) return fd;
    // Disks that came or went since this one was opened numbered the others
    // anew: the disk is found again by what it is, under its new name.
    const long long moved = OpenMovedDisk(*catalog);
    if (moved < 0) return fd;
    if (fd >= 0) ::close(static_cast<int>(fd));
    stop = false;
    return moved;
}

bool CDRFileHandle::IsOwnDisk(long long fd) const
{
    if (fd < 0 || fd > INT_MAX) return false;
    if (!m_identity) return true;
    // A medium that cannot be told now is not taken for the one scanned.
    const std::optional<std::string> identity = diskarb::MediumIdentity(static_cast<int>(fd));
    return identity && *identity == *m_identity;
}

long long CDRFileHandle::OpenMovedDisk(const diskarb::IDiskCatalog& catalog) const
{
    // "/dev/disk2s1": the part after the unit's digits names the slice.
    const size_t unit = m_strDevicePath.rfind("disk") + 4;
    const size_t slice = m_strDevicePath.find_first_not_of("0123456789", unit);
    const std::string sliceName = slice == std::string::npos ? std::string() : m_strDevicePath.substr(slice);
    for (const std::string& disk : catalog.ListWholeDisks()) {
        if (IsAnotherBlockDevice(catalog, disk + sliceName)) continue;
        bool refused = false;
        const long long fd = OpenDeviceForReading(disk + sliceName, kNodeKinds, &catalog, refused);
        if (fd >= 0 && IsOwnDisk(fd)) return fd;
        if (fd >= 0) ::close(static_cast<int>(fd));
    }
    return -1;
}

bool CDRFileHandle::IsAnotherBlockDevice(const diskarb::IDiskCatalog& catalog, const std::string& name) const
{
    const std::string node = catalog.NodeOf(name);
    struct stat status {};
    // Only a device node is looked at: a look at an image's path may hang with its mount.
    if (!m_identity || node.rfind("/dev/", 0) != 0 || ::stat(node.c_str(), &status) != 0 || !S_ISBLK(status.st_mode))
        return false;
    // A block device's identity begins with its number ("MAJMIN:0 …").
    const blockio::NodeIdentity id = blockio::IdentityOf(status);
    const std::string number = std::to_string(id.device) + ":" + std::to_string(id.inode) + " ";
    return m_identity->rfind(number, 0) != 0;
}

long long OpenDeviceForReading(const std::string& name, unsigned acceptedKinds, const diskarb::IDiskCatalog* catalog,
                               bool& refused)
{
    const blockio::OpenedNode opened =
        catalog ? catalog->OpenForReading(name, acceptedKinds) : blockio::OpenForReading(name, acceptedKinds);
    return TakeOpenedNode(name, opened, catalog != nullptr, refused);
}

long long TakeOpenedNode(const std::string& name, const blockio::OpenedNode& opened, bool catalogued, bool& refused)
{
    refused = opened.fd < 0 && opened.error == 0;
    if (opened.fd >= 0) {
        GetTarskException()->Clear();  // an earlier attempt's failure is over
    } else if (refused) {
        RecordError(TarskBased::kErrGeneral, name + " is of a kind that holds no sectors", __LINE__);
    } else if (catalogued && opened.error == ENOENT) {
        RecordError(TarskBased::kErrNotFound, "no disk named " + name, __LINE__);
    } else {
        RecordError(TarskBased::kErrFileSystemCall,
                    TarskBased::WithSystemError("file_open error, filename = " + name, opened.error), __LINE__);
    }
    return opened.fd;
}

bool CDRFileHandle::KeepIdentity(long long descriptor)
{
    if (descriptor < 0 || descriptor > INT_MAX) return true;  // nothing to tell disks apart by
    const std::optional<std::string> identity = diskarb::MediumIdentity(static_cast<int>(descriptor));
    // Once the handle knows its disk, one that cannot be told is refused.
    if (!identity) return !m_identity;
    if (!m_identity) m_identity = identity;
    return *m_identity == *identity;
}

void CDRFileHandle::NoteEndAt(unsigned long long endBytes)
{
    CCriticalAutoLock lock(m_pFileHandlelock);
    if (m_llSize > 0 && endBytes < static_cast<unsigned long long>(m_llSize)) m_bSourceShrank = true;
}

int CDRFileHandle::GetReadInfo(tagFILE_HANDLE_READ_INFO* info)
{
    if (info == nullptr) return -1;
    CCriticalAutoLock lock(m_pFileHandlelock);
    // A source cut short where no read has met its new end yet shows too. An
    // early end a read met is told in one record, so the next scan of a
    // mended image starts sound.
    bool smaller = false;
    if (m_holder && m_holder->GetHandle() >= 0 && m_llSize > 0) {
        // The scanning page asks on the window's thread: an image on a mount
        // that hangs is looked at within a bound, and not told smaller.
        const std::optional<uint64_t> now = diskarb::DeviceSizeWithin(static_cast<int>(m_holder->GetHandle()));
        smaller = now && *now < static_cast<uint64_t>(m_llSize);
    }
    *info = tagFILE_HANDLE_READ_INFO{};
    // A source gone is told in every record: the scan it cut is not whole.
    const bool givenUp = m_health->GivenUp();
    info->sourceGone = m_health->FoundGone() ? 1 : 0;
    info->sourceShrank = m_bSourceShrank || m_bScannedPastEnd || smaller || givenUp || info->sourceGone != 0 ? 1 : 0;
    info->lossCause = SourceLossCode(info->sourceGone != 0                ? m_health->Cause()
                                     : givenUp                            ? eSourceLoss::StoppedAnswering
                                     : info->sourceShrank == 0            ? eSourceLoss::None
                                     : m_holder && IsImageFile(*m_holder) ? eSourceLoss::ImageCut
                                                                          : eSourceLoss::Disconnected);
    m_bSourceShrank = false;
    info->size = m_llSize;
    info->lastPosition = m_llLastPosition;
    info->lastLength = m_ullLastLength;
    info->unreadableSectors = m_ullUnreadableSectors;
    return 0;
}

bool CDRFileHandle::IsSourceGone() { return Health()->IsGone(); }

eSourceLoss CDRFileHandle::GoneCause() { return Health()->Cause(); }

std::shared_ptr<CDRDeviceHealth> CDRFileHandle::Health() const
{
    CCriticalAutoLock lock(m_pFileHandlelock);
    return m_health;
}

bool CDRFileHandle::AnswersAgain()
{
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        const std::shared_ptr<CDRDeviceHealth> health = Health();
        if (!health->IsSilent()) return !health->IsGone();
        CDRRefPtr<IDRRealFileHandle> holder;
        long long position = 0;
        unsigned int bytes = 0;
        std::string shownName;
        {
            CCriticalAutoLock lock(m_pFileHandlelock);
            if (!m_holder || m_holder->GetHandle() < 0) return false;
            holder = m_holder;
            shownName = m_shownName;
            const unsigned int sectorBytes = m_geometry.bytesPerSector > 0 ? m_geometry.bytesPerSector : 512;
            bytes = std::min(sectorBytes, kLargestProbedSector);
            if (m_answeredPosition.load() >= 0 && m_answeredBytes > 0) {
                position = m_answeredPosition.load();
                bytes = m_answeredBytes;
            }
        }
        // Another medium at its node now is not the disk that was scanned.
        const std::optional<blockio::ReadResult> probed = ProbeWithin(holder, position, bytes);
        if (!probed || probed->error != 0 || probed->bytes != bytes || !IsOwnDisk(holder->GetHandle())) return false;
        health->Revive();
        LogAnswersAgain(shownName);
        return true;
    });
}

std::optional<blockio::ReadResult> CDRFileHandle::ProbeWithin(const CDRRefPtr<IDRRealFileHandle>& holder,
                                                              long long position, unsigned int bytes)
{
    std::string key;
    {
        CCriticalAutoLock lock(m_pFileHandlelock);
        key = "probe " + m_strDevicePath;
    }
    const blockio::BoundedCall probe(key, "disk-probe");
    return probe.Find<blockio::ReadResult>(
        [holder, position, bytes]() -> std::optional<blockio::ReadResult> {
            unsigned char sector[kLargestProbedSector];
            const blockio::CallUnderWay call;
            return holder->ReadPastCaches(sector, bytes, static_cast<uint64_t>(position));
        },
        ProbeBound());
}

std::chrono::milliseconds CDRFileHandle::ProbeBound() { return std::chrono::milliseconds(g_probeMs.load()); }

void CDRFileHandle::SetProbeBound(std::chrono::milliseconds bound) { g_probeMs.store(bound.count()); }

bool CDRFileHandle::AnswersAtEnd()
{
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        CDRRefPtr<IDRRealFileHandle> holder;
        std::shared_ptr<CDRDeviceHealth> health;
        std::string shownName;
        std::vector<std::pair<long long, unsigned int>> sectors;
        {
            CCriticalAutoLock lock(m_pFileHandlelock);
            if (!m_holder || m_holder->GetHandle() < 0) return true;  // nothing was read to ask about
            holder = m_holder;
            health = m_health;
            shownName = m_shownName;
            const unsigned int sectorBytes =
                std::min(m_geometry.bytesPerSector > 0 ? m_geometry.bytesPerSector : 512u, kLargestProbedSector);
            sectors.emplace_back(0, sectorBytes);
            const long long count = m_llSize / static_cast<long long>(sectorBytes);
            if (count > 1) sectors.emplace_back((count - 1) * static_cast<long long>(sectorBytes), sectorBytes);
            if (m_answeredPosition.load() >= 0 && m_answeredBytes > 0)
                sectors.emplace_back(m_answeredPosition.load(), m_answeredBytes);
        }
        if (health->IsGone()) return false;
        bool silent = false;
        int lastError = 0;
        for (const auto& sector : sectors) {
            const std::optional<blockio::ReadResult> r = ProbeWithin(holder, sector.first, sector.second);
            if (r && r->error == 0 && r->bytes == sector.second) return true;
            silent = silent || !r;
            if (r && r->error != 0) lastError = r->error;
        }
        const bool disconnected = !silent && (lastError == ENODEV || lastError == ENXIO || LostMedium(*holder));
        const eSourceLoss cause = disconnected ? eSourceLoss::Disconnected : eSourceLoss::StoppedAnswering;
        if (health->NoteGone(cause)) LogSourceGone(shownName, cause);
        return false;
    });
}

void CDRFileHandle::NoteGivenUp()
{
    CCriticalAutoLock lock(m_pFileHandlelock);
    if (!m_health->NoteGivenUp()) return;
    const std::string line =
        m_shownName + " was listed while it did not answer: what the scan found of it is not whole";
    GetTarskLogger()->Write(kLogLevelError, line.c_str());
}

void CDRFileHandle::AddUnreadableSectors(unsigned long long sectors)
{
    CCriticalAutoLock lock(m_pFileHandlelock);
    m_ullUnreadableSectors += sectors;
}

bool CDRFileHandle::SetDeviceOfflineRetry(int, unsigned long long) { return true; }

void CDRFileHandle::SetOfflineDriveCallBack(unsigned int (*callback)()) { m_offlineCallback.store(callback); }

bool CDRFileHandle::SetBaseOffsete(long long offset)
{
    m_llBaseOffset.store(offset);
    return true;
}

int CDRFileHandle::ReadEx(long long offset, void* buffer, unsigned int size, int attempt)
{
    if (attempt >= 2) TarskBased_Sleep(kRetryPauseMs);
    return ReadAt(offset, buffer, size);
}

int CDRFileHandle::RetryReadEx(long long, void* buffer, unsigned int size, int, long long)
{
    if (buffer == nullptr) return -1;
    std::memset(buffer, 0, size);
    CCriticalAutoLock lock(m_pFileHandlelock);
    m_llLastPosition = 0;
    m_ullLastLength = 0;
    return static_cast<int>(std::min<unsigned int>(size, INT_MAX));
}

IDRFileHandle* CreateFileHandle(const char* path) { return CreateDeviceFileHandle(path, {}); }

IDRFileHandle* CreateDeviceFileHandle(const char* path, diskarb::DiskCatalogSource catalogs)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileHandle*>(nullptr), [&]() -> IDRFileHandle* {
        if (path == nullptr) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
        return new CDRFileHandle(path, std::move(catalogs));
    });
}

}  // namespace NORV
