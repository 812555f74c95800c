/*
 * Walks an exFAT folder tree without recursion. Walk reads the root, then on each turn asks the
 * task, decodes the next entry set of the folder on top of a stack of open folders and files it.
 * For a folder entry not yet opened, it pushes that folder's whole contents. A folder's first
 * cluster carries the open mark while the folder is on the stack, and live file entries mark their
 * clusters as file data, so later folder entries that point at either are not opened. The store
 * maps each folder cluster to the record that first listed it.
 */
#include "Scaner/CDRExfatFolderWalk.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <utility>

#include "Common/CDRTaskCtrl.h"
#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/DRInterfaceNames.h"
#include "Device/IDRDevice.h"
#include "FileInfo/DRRecordDigest.h"
#include "FileSystem/CDRClusterChainWalker.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystemCommon/CDRExFatFdt.h"
#include "FileSystemCommon/CDRExfatEntryView.h"
#include "FileSystemCommon/CDRSectorReader.h"
#include "Scaner/CDRExfatScanMarks.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskTime.h"

namespace NORV {

namespace {

// Entries are 32 bytes, so a folder's slot count is its byte size divided by this.
constexpr unsigned long long kEntryBytes = 32;
constexpr unsigned long long kFirstCluster = 2;
constexpr unsigned long long kNone = ~0ULL;
// A root declaring more than 1 GiB makes Walk return -1, and a folder entry over 64 MiB is not
// filed.
constexpr unsigned long long kMaxRootBytes = 0x40000000;
constexpr unsigned long long kMaxFolderBytes = 0x4000000;
// All open folders together; a folder that would pass it is filed, not opened.
constexpr unsigned long long kMaxHeldBytes = 0x10000000;
constexpr unsigned long long kMaxRootClusters = 4097;
// AskTask sleeps this long between polls of a paused, idle or waiting task.
constexpr unsigned kTaskPollMs = 10;
// Only the first 512 bytes are judged.
constexpr size_t kClassifiedBytes = 512;

}  // namespace

// One folder on the walk's stack: its record, its contents read whole, the next slot to decode and
// the slot count. The entry at clusters[k] is the cluster that supplied the k-th cluster-sized
// part of bytes, which KeepSetDigest needs to place a set on the device.
struct CDRExfatFolderWalk::tagOpenFolder {
    Record folder;
    std::vector<uint8_t> bytes;
    unsigned long long nextSlot;
    unsigned long long slots;
    std::vector<unsigned long long> clusters;  // those read, in folder order
};

// A non-positive sector size becomes 0, and a negative sectors-per-cluster count counts as 0.
// Either way the cluster size is 0, and Walk refuses to start.
CDRExfatFolderWalk::CDRExfatFolderWalk(IDRFileSystem& fileSystem, CDRFatRecordStore& store, CDRExfatScanMarks& marks,
                                       CDRTaskCtrl* task, CDRFatRecordStore::FileFiled onFile, int bytesPerSector,
                                       unsigned long long fatEntryCount)
    : m_fileSystem(fileSystem),
      m_store(store),
      m_marks(marks),
      m_task(task),
      m_onFile(std::move(onFile)),
      m_bytesPerSector(bytesPerSector > 0 ? static_cast<unsigned long long>(bytesPerSector) : 0),
      m_clusterBytes(m_bytesPerSector * static_cast<unsigned long long>(std::max(fileSystem.GetSectorsPerCluser(), 0))),
      m_fatEntryCount(fatEntryCount)
{
}

// Passes the volume's last cluster number and the cap to CDRClusterChainWalker::CountClusters,
// then scales the count by the cluster size; for example, 3 clusters of 4096 bytes give 12288.
unsigned long long CDRExfatFolderWalk::RootChainBytes()
{
    // Clusters 2 to fatEntryCount - 1 are the volume's.
    const unsigned long long lastCluster = m_fatEntryCount > 0 ? m_fatEntryCount - 1 : 0;
    const auto next = [this](unsigned long long cluster) { return m_fileSystem.GetNextCluser(cluster); };
    return CDRClusterChainWalker::CountClusters(lastCluster, m_fileSystem.GetRootCluser(), kMaxRootClusters, next) *
           m_clusterBytes;
}

CDRRefPtr<IDRFileInfo> CDRExfatFolderWalk::MakeRootRecord(unsigned long long rootItemId)
{
    return MakeFatRootRecord(m_fileSystem.GetRootCluser(), RootChainBytes(), rootItemId);
}

// Without a task the walk always goes on. Any state other than running, paused, idle or waiting
// ends the walk.
CDRExfatFolderWalk::eGate CDRExfatFolderWalk::AskTask()
{
    if (!m_task) return eGate::Go;
    for (;;) {
        const int state = m_task->GetState();
        if (state == kTaskRunning) return eGate::Go;
        // A paused task resumes, an idle one starts, a waiting one gets work.
        if (state != kTaskPaused && state != kTaskIdle && state != kTaskWaiting) return eGate::End;
        TarskBased_Sleep(kTaskPollMs);
    }
}

// A cluster the bitmap calls free steps to the next number, and so does a table link below 2 or
// past the volume. Otherwise the link is followed. Example: cluster 10 linking to 20 gives 20,
// while a link of 0 gives 11.
unsigned long long CDRExfatFolderWalk::NextForMarking(unsigned long long cluster)
{
    if (m_fileSystem.IsCluserFree(cluster)) return cluster + 1;
    const unsigned long long next = m_fileSystem.GetNextCluser(cluster);
    return next < kFirstCluster || next >= m_fatEntryCount ? cluster + 1 : next;
}

// The whole byte count goes to one read that starts at the cluster's first sector, so the clusters
// must lie one after another. A cluster with no sector (kNone) or a missing handle fails.
bool CDRExfatFolderWalk::ReadClusters(unsigned long long firstCluster, unsigned long long bytes, uint8_t* dest)
{
    const unsigned long long sector = m_fileSystem.GetSectorOfFirstCluser(firstCluster);
    if (sector == kNone || !m_handle) return false;
    CDRSectorReader reader(m_handle.Get(), static_cast<int>(m_bytesPerSector));
    return reader.Read(sector, 0, dest, bytes);
}

bool CDRExfatFolderWalk::ReadFolder(unsigned long long firstCluster, bool noFatChain, unsigned long long byteOffset,
                                    unsigned long long length, uint8_t* dest, std::vector<unsigned long long>& clusters)
{
    // skip is the number of whole clusters that byteOffset passes. OpenFolder passes one cluster's
    // size, so its second read starts at the folder's second cluster.
    const unsigned long long skip = byteOffset / m_clusterBytes;
    if (noFatChain) {
        // One extent: as many of its clusters as the volume has.
        const unsigned long long cluster = firstCluster + skip;
        // The first test catches a sum that wrapped past the top. A start beyond the volume reads
        // nothing and still succeeds, leaving dest as it was.
        if (cluster < firstCluster || cluster >= m_fatEntryCount) return true;
        // Example: fatEntryCount 100, cluster 98 and 4096-byte clusters leave 8192 bytes. A
        // 16384-byte request then reads 8192 bytes and lists clusters 98 and 99.
        const unsigned long long available = (m_fatEntryCount - cluster) * m_clusterBytes;
        const unsigned long long bytes = std::min(length, available);
        for (unsigned long long k = 0; k < (bytes + m_clusterBytes - 1) / m_clusterBytes; ++k)
            clusters.push_back(cluster + k);
        return ReadClusters(cluster, bytes, dest);
    }
    // Every cluster met on this chain goes into met. A link back to one already met, or a link out
    // of the volume, ends the chain as kNone, so a looping chain stops instead of reading forever.
    std::unordered_set<unsigned long long> met{firstCluster};
    auto next = [&](unsigned long long cluster) {
        const unsigned long long following = m_fileSystem.GetNextCluser(cluster);
        if (following < kFirstCluster || following >= m_fatEntryCount || !met.insert(following).second) return kNone;
        return following;
    };
    unsigned long long cluster = firstCluster;
    for (unsigned long long k = 0; k < skip && cluster != kNone; ++k) cluster = next(cluster);
    unsigned long long done = 0;
    // A chain that ends before length is reached leaves the rest of dest untouched and still
    // returns true.
    while (cluster != kNone && done < length) {
        // Consecutive clusters of the chain go in one read.
        unsigned long long runBytes = m_clusterBytes;
        unsigned long long last = cluster;
        unsigned long long following = next(last);
        // Example: the chain 5, 6, 7, 12 with 4096-byte clusters and a length of 16384 reads
        // clusters 5 to 7 in one 12288-byte read, then cluster 12 in a second read.
        while (following == last + 1 && done + runBytes < length) {
            runBytes += m_clusterBytes;
            last = following;
            following = next(last);
        }
        // The last run is cut to what is left, so only length bytes are written even when the
        // run's clusters reach further.
        const unsigned long long bytes = std::min(runBytes, length - done);
        for (unsigned long long k = cluster; k <= last; ++k) clusters.push_back(k);
        if (!ReadClusters(cluster, bytes, dest + done)) return false;
        done += bytes;
        cluster = following;
    }
    return true;
}

// Only the first 512 bytes are judged, so content under 512 bytes is never taken as a folder. A
// nonzero return from IsExFatDirCluser rejects it, and so does a valid value other than 1 or 2.
bool CDRExfatFolderWalk::IsFolderContent(std::vector<uint8_t>& bytes, unsigned long long cluster)
{
    if (bytes.size() < kClassifiedBytes) return false;
    CDRExFatFdt block(bytes.data(), static_cast<int>(kClassifiedBytes), false, false);
    int valid = 0;
    if (block.IsExFatDirCluser(valid, cluster, 0) != 0) return false;
    return valid == 1 || valid == 2;
}

// Turns the parent's position into a byte offset by its type: type 0 counts sectors, type 1 counts
// clusters from the data area, and any other type is already in bytes. Example: type 1, cluster 5
// and 4096-byte clusters give m_dataStartBytes + 12288. A type-1 position below 2 is returned
// unchanged. m_dataStartBytes is only set once Walk starts.
unsigned long long CDRExfatFolderWalk::ParentPositionOf(IDRFileInfo& folder) const
{
    const unsigned long long position = folder.GetFilePosition();
    const unsigned long long type = folder.GetFilePositionType();
    if (type == 0) return position * m_bytesPerSector;
    if (type == 1 && position >= kFirstCluster) return (position - kFirstCluster) * m_clusterBytes + m_dataStartBytes;
    return position;
}

int CDRExfatFolderWalk::Walk(IDRFileInfo& root)
{
    const unsigned long long rootBytes = root.GetFileSize();
    // The cluster size is checked here because ReadFolder and KeepSetDigest divide by it.
    if (rootBytes == 0 || rootBytes > kMaxRootBytes || m_clusterBytes == 0 || m_bytesPerSector == 0) return -1;
    m_dataStartBytes = m_fileSystem.GetSectorOfFirstCluser(kFirstCluster) * m_bytesPerSector;
    CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(m_fileSystem.GetDevice());
    IDRDevice* disk = device ? static_cast<IDRDevice*>(device->GetInterface(kIDRDeviceInterface)) : nullptr;
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(disk ? disk->GetFileHandle() : nullptr);
    if (!handle) return -1;
    m_handle = CDRRefPtr<IDRUnknown>::Share(handle.Get());
    // A negative device size counts as 0. FileEntry then zeroes every entry's size and files
    // nothing.
    m_deviceBytes = static_cast<unsigned long long>(std::max(handle->GetSize(), 0LL));

    const unsigned long long rootCluster = root.GetFilePosition();
    std::vector<tagOpenFolder> stack;
    std::vector<uint8_t> bytes;
    try {
        bytes.assign(static_cast<size_t>(rootBytes), 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::vector<unsigned long long> clusters;
    if (!ReadFolder(rootCluster, false, 0, rootBytes, bytes.data(), clusters)) return -1;
    // A root that fails the content check ends the walk with 0 and nothing filed.
    if (!IsFolderContent(bytes, rootCluster)) return 0;
    // The root gets the open mark and is mapped as read in the store, so an entry naming the root
    // cluster is not opened again.
    m_marks.Set(rootCluster, kExfatMarkOpenFolder);
    m_store.SetFolderDataId(rootCluster, root.GetFileID());
    m_store.SetFolderRead(rootCluster);
    stack.push_back({Record::Share(&root), std::move(bytes), 0, rootBytes / kEntryBytes, std::move(clusters)});
    m_heldBytes = rootBytes;

    int result = 0;
    // Each turn takes one entry set from the top folder. A folder whose slots are used up, or
    // whose next set does not decode, is popped. When result is below 0 the loop breaks, and the
    // folders left are popped afterwards, so the marks and m_heldBytes are restored.
    while (!stack.empty()) {
        if (AskTask() == eGate::End) break;
        if (stack.back().nextSlot >= stack.back().slots || !TakeEntrySet(stack, result)) {
            if (result < 0) break;
            CloseFolder(stack);
        }
    }
    while (!stack.empty()) CloseFolder(stack);
    m_handle = nullptr;
    return result;
}

bool CDRExfatFolderWalk::TakeEntrySet(std::vector<tagOpenFolder>& stack, int& result)
{
    // The folder is reached by depth rather than by a held reference, because OpenFolder may push
    // onto the stack and move its elements.
    const size_t depth = stack.size() - 1;
    Record entry = Record::Adopt(CreateFileInfo(kDRFileTypeUndecided));
    if (!entry) return false;
    {
        tagOpenFolder& open = stack[depth];
        CDRExFatFdt block(open.bytes.data(), static_cast<int>(open.bytes.size()), false, false);
        // used is the number of 32-byte slots the set took. Zero or less ends the folder, so the
        // slots after an undecodable one are never read.
        const int used = block.GetExFatFDT(static_cast<int>(open.nextSlot), entry.Get());
        if (used <= 0) return false;
        KeepSetDigest(open, open.nextSlot, used, *entry);
        open.nextSlot += static_cast<unsigned long long>(used);
    }
    // Every entry in a deleted folder is taken as deleted.
    const bool folderDeleted = stack[depth].folder->GetIsFileDeleted() != 0;
    if (!FileEntry(*entry, stack[depth], folderDeleted)) return true;
    if (entry->GetFileType() != kDRFileTypeFolder) return true;

    const unsigned long long cluster = entry->GetFilePosition();
    const bool live = !folderDeleted && entry->GetIsFileDeleted() == 0;
    // A live folder entry outranks a file-data mark on its cluster. A mark that remains, such as
    // the open mark of a folder on the path, stops the folder from being opened.
    if (live && m_marks.Get(cluster) == kExfatMarkFileData) m_marks.Set(cluster, kExfatMarkNone);
    if (m_marks.Get(cluster) != kExfatMarkNone) return true;
    unsigned long long resumeBytes = 0;
    const unsigned long long earlier = m_store.GetFolderDataId(cluster);
    // Example: a first entry listed the folder with 4096 bytes and this one says 8192. The
    // children are copied, the map entry is cleared, and OpenFolder resumes at slot 128. If the
    // first entry was as large or larger, nothing more is read.
    if (earlier != kFatStoreNone) {
        // Another entry named this folder first: the new one lists its
        // children too, and reads on from where the shorter one ended.
        IDRDataManager* manager = m_store.DataManager();
        manager->CopyChildrens(static_cast<long long>(entry->GetFileID()), static_cast<long long>(earlier), false);
        Record first = Record::Adopt(manager->GetFileInfo(static_cast<long long>(earlier)));
        if (!first || first->GetFileSize() >= entry->GetFileSize()) return true;
        resumeBytes = first->GetFileSize();
        m_store.SetFolderDataId(cluster, kFatStoreNone);
    }
    // Returning false with result at -1 makes Walk break out of its loop instead of only popping
    // the folder.
    if (!OpenFolder(*entry, resumeBytes, stack)) {
        result = -1;
        return false;
    }
    return true;
}

void CDRExfatFolderWalk::KeepSetDigest(const tagOpenFolder& folder, unsigned long long slot, int used,
                                       IDRFileInfo& entry)
{
    // Example: 4096-byte clusters, slot 127 and 3 entries give bytes 4064 to 4159, across folder
    // parts 0 and 1. They are kept only if clusters[1] equals clusters[0] + 1, and the device
    // offset is that cluster's first byte plus 4064.
    const unsigned long long offset = slot * kEntryBytes;
    const unsigned long long length = static_cast<unsigned long long>(used) * kEntryBytes;
    const unsigned long long first = offset / m_clusterBytes;
    const unsigned long long last = (offset + length - 1) / m_clusterBytes;
    if (used <= 0 || last >= folder.clusters.size() || offset + length > folder.bytes.size()) return;
    // A set split over clusters apart has no one place to read it again.
    for (unsigned long long k = first + 1; k <= last; ++k)
        if (folder.clusters[k] != folder.clusters[first] + (k - first)) return;
    const unsigned long long sector = m_fileSystem.GetSectorOfFirstCluser(folder.clusters[first]);
    // Keeps the sector-to-byte product from wrapping past 64 bits.
    if (sector == kNone || sector > (kNone - m_clusterBytes) / m_bytesPerSector) return;
    KeepRecordDigest(entry, sector * m_bytesPerSector + offset % m_clusterBytes, folder.bytes.data() + offset, length);
}

bool CDRExfatFolderWalk::FileEntry(IDRFileInfo& entry, tagOpenFolder& folder, bool folderDeleted)
{
    // The parent position and the deleted flags are set before any test, so they are on the entry
    // whether or not it is filed.
    entry.SetParentPosition(ParentPositionOf(*folder.folder));
    if (folderDeleted) {
        entry.SetIsFileDeleted(1);
        entry.SetIsOriginDeleted(1);
    }
    const unsigned long long cluster = entry.GetFilePosition();
    const unsigned long long type = entry.GetFileType();
    const bool live = !folderDeleted && entry.GetIsFileDeleted() == 0;
    // A live file's first cluster is marked only when the bitmap calls it free, even if the entry
    // is then refused. MarkFileClusters marks only the clusters after the first.
    if (live && type == kDRFileTypeFile && cluster < m_fatEntryCount && m_marks.Get(cluster) == kExfatMarkNone &&
        m_fileSystem.IsCluserFree(cluster))
        m_marks.Set(cluster, kExfatMarkFileData);
    // Entries that point at their own folder or outside the volume are not filed.
    if (cluster == folder.folder->GetFilePosition() || cluster < kFirstCluster || cluster >= m_fatEntryCount)
        return false;
    if (type == kDRFileTypeFolder && entry.GetFileSize() > kMaxFolderBytes) return false;
    // A size past the device is taken as unknown, and an entry left with no size is not filed.
    if (entry.GetFileSize() > m_deviceBytes) entry.SetFileSize(0);
    if (entry.GetFileSize() == 0) return false;
    // A folder under one cluster is widened to a whole cluster, so 96 bytes become 4096 with
    // 4096-byte clusters.
    if (type == kDRFileTypeFolder && entry.GetFileSize() < m_clusterBytes) entry.SetFileSize(m_clusterBytes);
    if (m_store.InsertUnder(folder.folder->GetFileID(), &entry) < 0) return false;
    if (entry.IsFolder() != 1 && m_onFile) m_onFile(entry);
    if (type == kDRFileTypeFile && live) MarkFileClusters(entry);
    return true;
}

// Marks ceil(size / clusterBytes) - 1 clusters after the first, following NextForMarking, and
// stops at the first number past the volume. For example, 10000 bytes in 4096-byte clusters marks
// two clusters.
void CDRExfatFolderWalk::MarkFileClusters(IDRFileInfo& entry)
{
    const unsigned long long clusters = (entry.GetFileSize() + m_clusterBytes - 1) / m_clusterBytes;
    unsigned long long cluster = entry.GetFilePosition();
    for (unsigned long long k = 1; k < clusters; ++k) {
        cluster = NextForMarking(cluster);
        if (cluster >= m_fatEntryCount) return;
        m_marks.Set(cluster, kExfatMarkFileData);
    }
}

// Maps each of the folder's clusters to its record and marks it read. InsertParserNode then
// refuses a carved directory block found at any of them.
void CDRExfatFolderWalk::MapFolderClusters(unsigned long long first, unsigned long long sizeBytes,
                                           unsigned long long id)
{
    m_store.SetFolderDataId(first, id);
    m_store.SetFolderRead(first);
    const unsigned long long clusters = (sizeBytes + m_clusterBytes - 1) / m_clusterBytes;
    unsigned long long cluster = first;
    for (unsigned long long k = 1; k < clusters; ++k) {
        cluster = NextForMarking(cluster);
        if (cluster >= m_fatEntryCount) return;
        m_store.SetFolderDataId(cluster, id);
        m_store.SetFolderRead(cluster);
    }
}

// The folder is mapped even when it is not read. A folder under 512 bytes, or one that would push
// the held bytes past kMaxHeldBytes, stays filed but unopened (true). Only the first cluster is
// read before the content check, and the rest is read only after that check passes.
bool CDRExfatFolderWalk::OpenFolder(IDRFileInfo& entry, unsigned long long resumeBytes,
                                    std::vector<tagOpenFolder>& stack)
{
    const unsigned long long cluster = entry.GetFilePosition();
    // Rounds down to whole entries, so 4100 becomes 4096.
    const unsigned long long sizeBytes = entry.GetFileSize() / kEntryBytes * kEntryBytes;
    MapFolderClusters(cluster, sizeBytes, entry.GetFileID());
    if (sizeBytes < kClassifiedBytes || m_heldBytes + sizeBytes > kMaxHeldBytes) return true;
    const bool noFatChain = (entry.GetFileAttr() & CDRExfatEntryView::kFlagNoFatChain) != 0;
    std::vector<uint8_t> bytes;
    try {
        bytes.assign(static_cast<size_t>(sizeBytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const unsigned long long firstBytes = std::min(m_clusterBytes, sizeBytes);
    std::vector<unsigned long long> clusters;
    if (!ReadFolder(cluster, noFatChain, 0, firstBytes, bytes.data(), clusters)) return false;
    if (!IsFolderContent(bytes, cluster)) return true;
    if (sizeBytes > firstBytes &&
        !ReadFolder(cluster, noFatChain, firstBytes, sizeBytes - firstBytes, bytes.data() + firstBytes, clusters))
        return false;
    m_marks.Set(cluster, kExfatMarkOpenFolder);
    // resumeBytes / 32 starts decoding past the slots that an earlier, shorter entry of the same
    // folder already filed.
    stack.push_back({Record::Share(&entry), std::move(bytes), resumeBytes / kEntryBytes, sizeBytes / kEntryBytes,
                     std::move(clusters)});
    m_heldBytes += sizeBytes;
    return true;
}

void CDRExfatFolderWalk::CloseFolder(std::vector<tagOpenFolder>& stack)
{
    tagOpenFolder& top = stack.back();
    const unsigned long long cluster = top.folder->GetFilePosition();
    // The open mark is cleared only if it is still set. m_heldBytes drops by the buffer's size,
    // which is what OpenFolder or Walk added for it.
    if (m_marks.Get(cluster) == kExfatMarkOpenFolder) m_marks.Set(cluster, kExfatMarkNone);
    m_heldBytes -= top.bytes.size();
    stack.pop_back();
}

}  // namespace NORV
