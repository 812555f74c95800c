/*
 * Implements the device object: its partition lists, lost-partition search, file handle, identity
 * check and parser-node table. The open task fills m_partitions through AddPartitionInfo; a search
 * made by the installed factory adds lost partitions through AddScanPartitionInfo under the scan
 * lock, while callers walk them between LockScanPartition and UnlockScanPartition. ScanPartition
 * stops any running search and retires its entries before starting another. Parser nodes live in a
 * map under a packed 64-bit key, and a vector keeps the keys in the order first set so they can be
 * listed by index.
 */
#include "Device/CDRDevice.h"

#include <cstring>
#include <utility>

#include "Common/CDRPartition.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskTime.h"
#include "TarskBased/XMutex.h"
#include "diskarb/DiskCatalog.h"

namespace NORV {

namespace {

// Atomic so installing the factory and starting a search may happen on different threads; null
// until set.
std::atomic<ScanPartitionTaskFactory> g_scanPartitionTaskFactory{nullptr};

// Position in bits 0 to 47, type in bits 48 to 55, group in bits 56 to 63.
uint64_t ParserNodeKey(long long position, int type, int group)
{
    // Example: position 0x123, type 2, group 1 give 0x0102000000000123; position -1 keeps only its
    // low 48 bits, 0xFFFFFFFFFFFF. Type and group are cut to a byte, so type 258 gives the same
    // key as type 2.
    return (static_cast<uint64_t>(position) & 0xFFFFFFFFFFFFULL) |
           (static_cast<uint64_t>(static_cast<uint8_t>(type)) << 48) |
           (static_cast<uint64_t>(static_cast<uint8_t>(group)) << 56);
}

[[noreturn]] void ThrowBadIndex() { TARSK_THROW(TarskBased::kErrBadIndex, "Bad index"); }

// The device ids IsSameDevice compares: blob 17 (zeros when absent) and text 10.
struct DeviceIdentity {
    unsigned char mediaUuid[16] = {};
    std::string identifier;
};

DeviceIdentity IdentityOf(IDRInformation* store)
{
    DeviceIdentity identity;
    // The result is ignored: an absent blob leaves the zeros, so two devices both lacking it agree
    // on this part.
    store->ReadInfoByType(kPartitionInfoMediaGuid, kBasicInfoBlob, identity.mediaUuid, sizeof(identity.mediaUuid));
    int length = 0;
    if (const char* text = store->ReadInfoByType(kDeviceInfoIdentifier, length)) {
        // Texts are stored without a terminator, so the returned length bounds the copy.
        identity.identifier.assign(text, static_cast<size_t>(length));
    }
    return identity;
}

}  // namespace

void SetScanPartitionTaskFactory(ScanPartitionTaskFactory factory) { g_scanPartitionTaskFactory.store(factory); }

ScanPartitionTaskFactory GetScanPartitionTaskFactory() { return g_scanPartitionTaskFactory.load(); }

void CDRDevice::StoreDisposer::operator()(IDRInformation* store) const
{
    // Counted stores drop one reference; others are deleted outright.
    if (IDRReference* counted = dynamic_cast<IDRReference*>(store)) {
        counted->Release();
    } else {
        delete store;
    }
}

CDRDevice::CDRDevice(const char* path, eOpenMode mode, diskarb::DiskCatalogSource catalogs,
                     std::shared_ptr<const diskarb::IDiskCatalog> listedIn)
    : m_eOpenMode(mode),
      m_catalogs(catalogs ? std::move(catalogs) : diskarb::MachineDiskCatalogs()),
      m_listedIn(std::move(listedIn)),
      m_strPath(path)
{
    // Created once here and deleted only in the destructor, after the lists it guards are emptied.
    m_pScanPartitionLock = init_critical();
    TARSK_CHECK(m_pScanPartitionLock);
}

std::shared_ptr<const diskarb::IDiskCatalog> CDRDevice::TakeListingCatalog()
{
    std::lock_guard<std::mutex> lock(m_listedInLock);
    // Moving out leaves m_listedIn empty, so a second call answers null.
    return std::move(m_listedIn);
}

CDRDevice::~CDRDevice()
{
    m_fileHandle.Reset();
    m_partitions.clear();
    {
        // The lost-partition lists are cleared under their own lock before that lock is deleted.
        CCriticalAutoLock lock(m_pScanPartitionLock);
        m_scanPartitions.clear();
        m_retiredScanPartitions.clear();
    }
    delete_critical(m_pScanPartitionLock);
    m_parserNodes.clear();
    m_parserNodeKeys.clear();
}

void* CDRDevice::GetInterface(const char* name)
{
    // Each entry is converted to its own base first: the caller casts the void* back to that
    // interface, so it must hold the base's address, not this.
    IDRDevice* device = this;
    IDRInformation* store = this;
    return FindInterface(name, static_cast<CDRReference*>(this), device,
                         {{kIDRDeviceInterface, device}, {kIDRInformationInterface, store}});
}

bool CDRDevice::GetDeviceInfoStruct(tagDevice_Information* out)
{
    if (!out) return false;
    // True only when the blob exists and fits the struct; a blob larger than the struct gives its
    // length, which is not 0.
    return GetCustomInfo(out, sizeof(tagDevice_Information)) == 0;
}

int CDRDevice::GetPartitionCount() { return static_cast<int>(m_partitions.size()); }

IDRInformation* CDRDevice::GetPartitionByIndex(int index)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRInformation*>(nullptr), [&]() -> IDRInformation* {
        // Index -1 or the list size records "Bad index" and answers null. The pointer is borrowed:
        // the device keeps the store.
        if (index < 0 || static_cast<size_t>(index) >= m_partitions.size()) ThrowBadIndex();
        return m_partitions[static_cast<size_t>(index)].get();
    });
}

IDRTaskCtrl* CDRDevice::ScanPartition(ScanPartitionCallback callback, void* userData)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRTaskCtrl*>(nullptr), [&]() -> IDRTaskCtrl* {
        // Held while a previous search is ended: that search, if it is going
        // away meanwhile, waits here in ForgetSearchTask and so stays whole.
        // Its body never takes this lock.
        std::lock_guard<std::mutex> lock(m_searchTaskLock);
        if (m_searchTask) {
            m_searchTask->StopTask();
            m_searchTask->Wait(kTarskInfinite);
            // Dropped without a Release: the device never held a reference to the task.
            m_searchTask = nullptr;
        }
        {
            // Under the list lock, a reader between LockScanPartition and UnlockScanPartition
            // finishes its walk before the list is emptied.
            CCriticalAutoLock listLock(m_pScanPartitionLock);
            for (StorePtr& store : m_scanPartitions) m_retiredScanPartitions.push_back(std::move(store));
            m_scanPartitions.clear();
        }
        ScanPartitionTaskFactory factory = g_scanPartitionTaskFactory.load();
        // With no factory the previous search is already gone, so the device is left with no
        // search.
        if (!factory) TARSK_THROW(TarskBased::kErrGeneral, "lost-partition search is not available");
        // A null result is stored as well, so a failed start leaves no search recorded.
        m_searchTask = factory(this, callback, userData);
        return m_searchTask;
    });
}

void CDRDevice::ForgetSearchTask(IDRTaskCtrl* task)
{
    std::lock_guard<std::mutex> lock(m_searchTaskLock);
    // Compared first: an older search ending after a newer one started must not clear the newer
    // pointer.
    if (m_searchTask == task) m_searchTask = nullptr;
}

void CDRDevice::LockScanPartition()
{
    TarskBased::Guarded(TARSK_HERE, 0, [&] {
        // The lock stays held after return; each call must be matched by UnlockScanPartition.
        enter_critical(m_pScanPartitionLock);
        return 0;
    });
}

int CDRDevice::GetScanPartitionCount()
{
    CCriticalAutoLock lock(m_pScanPartitionLock);
    // Only a snapshot unless the caller holds LockScanPartition around the count and the index
    // calls.
    return static_cast<int>(m_scanPartitions.size());
}

IDRInformation* CDRDevice::GetScanPartitionByIndex(int index)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRInformation*>(nullptr), [&]() -> IDRInformation* {
        CCriticalAutoLock lock(m_pScanPartitionLock);
        if (index < 0 || static_cast<size_t>(index) >= m_scanPartitions.size()) ThrowBadIndex();
        return m_scanPartitions[static_cast<size_t>(index)].get();
    });
}

void CDRDevice::UnlockScanPartition()
{
    TarskBased::Guarded(TARSK_HERE, 0, [&] {
        leave_critical(m_pScanPartitionLock);
        return 0;
    });
}

// The copy adds a reference that Detach hands over, so the caller owns one reference
// (CDRDeviceInUse adopts it); null when no handle is set.
IDRFileHandle* CDRDevice::GetFileHandle() { return CDRRefPtr<IDRFileHandle>(m_fileHandle).Detach(); }

void CDRDevice::SetFileHandle(IDRUnknown* handle)
{
    TarskBased::Guarded(TARSK_HERE, 0, [&] {
        IDRFileHandle* given = dynamic_cast<IDRFileHandle*>(handle);
        // Null, handles that are not file handles and the handle already set change nothing.
        if (!given || given == m_fileHandle.Get()) return 0;
        if (!m_fileHandle) {
            // The first handle is shared, not adopted: its giver keeps its own reference.
            m_fileHandle = CDRRefPtr<IDRFileHandle>::Share(given);
            return 0;
        }
        // Reconnection: the handle everyone holds takes the new descriptor.
        CDRRefPtr<IDRRealFileHandle> holder = CDRRefPtr<IDRRealFileHandle>::Adopt(given->GetHandle());
        // A handle with no descriptor changes nothing.
        if (!holder) return 0;
        NORV_DEVICE_INFORMATION geometry;
        given->GetFileHandleInfo(&geometry, sizeof(geometry));
        // A handle of another disk is refused: the device stays off line.
        if (m_fileHandle->SetHandle(holder.Get(), &geometry, sizeof(geometry)) != 0) return 0;
        // Only a successful swap brings the device back on line.
        if (IsDeviceOffLine()) DeviceOffLine(false);
        return 0;
    });
}

bool CDRDevice::IsSameDevice(IDRDevice* other)
{
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        IDRInformation* mine = GetDeviceInfo();
        IDRInformation* theirs = other ? other->GetDeviceInfo() : nullptr;
        if (!mine || !theirs) return false;
        // The same store means the same device without reading any ids.
        if (mine == theirs) return true;
        DeviceIdentity a = IdentityOf(mine);
        DeviceIdentity b = IdentityOf(theirs);
        // Both the 16 uuid bytes and the identifier must match; two devices lacking both therefore
        // compare equal.
        return std::memcmp(a.mediaUuid, b.mediaUuid, sizeof(a.mediaUuid)) == 0 && a.identifier == b.identifier;
    });
}

bool CDRDevice::SetDeviceId(long long id)
{
    // The id goes into the media-type entry as a 64-bit integer; the result is that write's.
    return WriteInfoByType(kDeviceInfoMediaType, kBasicInfoInt64, &id, sizeof(id));
}

IDRUnknown* CDRDevice::GetCustomParserNode(long long position, int type, int group)
{
    std::lock_guard<std::mutex> lock(m_parserNodeLock);
    // The key cuts type and group to a byte, so a lookup with type 258 finds the node set with
    // type 2.
    auto found = m_parserNodes.find(ParserNodeKey(position, type, group));
    if (found == m_parserNodes.end()) return nullptr;
    // The caller gets its own reference and must release it.
    return CDRRefPtr<IDRUnknown>(found->second).Detach();
}

void CDRDevice::SetCustomParserNode(long long position, int type, int group, IDRUnknown* node)
{
    // A null node is ignored, so a node once set can be replaced but never removed.
    if (!node) return;
    uint64_t key = ParserNodeKey(position, type, group);
    CDRRefPtr<IDRUnknown> replaced;  // released after the lock is left
    std::lock_guard<std::mutex> lock(m_parserNodeLock);
    auto found = m_parserNodes.find(key);
    if (found == m_parserNodes.end()) {
        m_parserNodes.emplace(key, CDRRefPtr<IDRUnknown>::Share(node));
        // A key is recorded only on its first set, so replacing a node keeps index order and
        // count.
        m_parserNodeKeys.push_back(key);
    } else if (found->second.Get() != node) {
        replaced = std::move(found->second);
        found->second = CDRRefPtr<IDRUnknown>::Share(node);
    }
}

bool CDRDevice::GetCustomParserNodeIndex(int index, long long& position, int& type, int& group)
{
    std::lock_guard<std::mutex> lock(m_parserNodeLock);
    if (index < 0 || static_cast<size_t>(index) >= m_parserNodeKeys.size()) return false;
    uint64_t key = m_parserNodeKeys[static_cast<size_t>(index)];
    // The position is a signed 48-bit number.
    position = static_cast<long long>(key << 16) >> 16;
    // Read back as a signed byte: type 200, stored as 0xC8, comes back as -56.
    type = static_cast<int8_t>(key >> 48);
    group = static_cast<int8_t>(key >> 56);
    return true;
}

void CDRDevice::StorePartitionRecord(IDRInformation* partition)
{
    tagPartition_Information record;
    // The record is built from the store's own values and written back into the same store.
    CDRPartition(partition).GetPartitionInformation(&record);
    partition->SetCustomInfo(&record, sizeof(record));
}

bool CDRDevice::AddPartitionInfo(IDRInformation* partition)
{
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        if (!partition) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
        StorePartitionRecord(partition);
        // No reference is added; StoreDisposer later releases or deletes the store.
        m_partitions.emplace_back(partition);
        return true;
    });
}

bool CDRDevice::AddScanPartitionInfo(IDRInformation* partition)
{
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        if (!partition) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
        StorePartitionRecord(partition);
        // The record is stored before the lock is taken, so the lock covers only the push.
        CCriticalAutoLock lock(m_pScanPartitionLock);
        m_scanPartitions.emplace_back(partition);
        return true;
    });
}

IDRDevice* CreateDevice(const char* path, int mode)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRDevice*>(nullptr), [&]() -> IDRDevice* {
        if (!path) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
        // Checked as an int before the cast, so no out-of-range value becomes an eOpenMode.
        if (mode < kOpenWholeDisk || mode > kOpenImageFile) {
            TARSK_THROW(TarskBased::kErrGeneral, ("bad open mode " + std::to_string(mode)).c_str());
        }
        // The new device's count starts at 1, and that reference belongs to the caller.
        return new CDRDevice(path, static_cast<eOpenMode>(mode));
    });
}

}  // namespace NORV
