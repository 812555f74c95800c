#include "Scaner/CDRFat32FolderWalk.h"

#include <algorithm>
#include <string>
#include <utility>

#include "DataManager/IDRDataManager.h"
#include "FileInfo/DRRecordDigest.h"
#include "FileSystem/CDRClusterChainWalker.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystemCommon/CDRFat32Fdt.h"
#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

namespace {

constexpr unsigned long long kEntryBytes = 32;
// FAT caps a folder at 65536 entries.
constexpr unsigned long long kMaxFolderBytes = 65536 * kEntryBytes;
// Cluster values at and above this end a chain (the top 4 bits are reserved).
constexpr unsigned long long kEndOfChain = 0x0FFFFFF8;
constexpr unsigned long long kClusterMask = 0x0FFFFFFF;
// A folder's first cluster starts with its "." and ".." entries.
constexpr int kDotEntries = 2;
// A long name of up to 20 entries may cross a block's end: with this many
// slots left a block hands the rest to the next read, which starts there.
constexpr int kCarrySlots = 3;
constexpr unsigned long long kMaxCacheBytes = 0x100000;
constexpr unsigned long long kAttrVolumeLabel = 0x08;
constexpr int kNameBytes = 520;

}  // namespace

CDRFat32FolderWalk::CDRFat32FolderWalk(IDRFileSystem& fileSystem, CDRFatRecordStore& store,
                                       CDRFatRecordStore::FileFiled onFile, int bytesPerSector)
    : m_fileSystem(fileSystem),
      m_store(store),
      m_onFile(std::move(onFile)),
      m_bytesPerSector(bytesPerSector > 0 ? static_cast<unsigned long long>(bytesPerSector) : 0),
      m_sectorsPerCluster(static_cast<unsigned long long>(std::max(fileSystem.GetSectorsPerCluser(), 0)))
{
}

unsigned long long CDRFat32FolderWalk::ClusterBytes() const { return m_bytesPerSector * m_sectorsPerCluster; }

unsigned long long CDRFat32FolderWalk::ChainBytes(unsigned long long firstCluster)
{
    const unsigned long long clusterBytes = ClusterBytes();
    if (clusterBytes == 0) return 0;
    const unsigned long long maxClusters = std::max<unsigned long long>(1, kMaxFolderBytes / clusterBytes);
    const auto next = [this](unsigned long long cluster) {
        const unsigned long long following = m_fileSystem.GetNextCluser(cluster);
        return (following & kClusterMask) >= kEndOfChain ? 0 : following;
    };
    return CDRClusterChainWalker::CountClusters(m_fileSystem.GetCountCluser() + 1, firstCluster, maxClusters, next) *
           clusterBytes;
}

CDRFat32FolderWalk::Record CDRFat32FolderWalk::FolderRecord(unsigned long long firstCluster, const char* name)
{
    return MakeFatFolderRecord(firstCluster, ChainBytes(firstCluster), name);
}

CDRRefPtr<IDRFileInfo> CDRFat32FolderWalk::MakeRootRecord(unsigned long long rootItemId)
{
    const unsigned long long rootCluster = m_fileSystem.GetRootCluser();
    return MakeFatRootRecord(rootCluster, ChainBytes(rootCluster), rootItemId);
}

int CDRFat32FolderWalk::Walk(IDRFileInfo& root, bool descend)
{
    std::vector<Record> pending;
    if (WalkFolder(root, true, descend, pending) < 0) return -1;
    std::reverse(pending.begin(), pending.end());
    WalkPending(pending, descend);
    if (descend) ReadUnreadFolders();
    return 0;
}

void CDRFat32FolderWalk::WalkPending(std::vector<Record>& pending, bool descend)
{
    while (!pending.empty()) {
        Record folder = std::move(pending.back());
        pending.pop_back();
        std::vector<Record> found;
        WalkFolder(*folder, false, descend, found);
        pending.insert(pending.end(), std::make_move_iterator(found.rbegin()), std::make_move_iterator(found.rend()));
    }
}

void CDRFat32FolderWalk::ReadUnreadFolders()
{
    // A folder met by name (in the carved block of its parent) or as a
    // placeholder is only named where the walk meets it; when its own block
    // never came, its entries are read through its chain here. Each round
    // marks what it reads, so every folder is read once and the rounds end.
    for (auto unread = m_store.UnreadFolders(); !unread.empty(); unread = m_store.UnreadFolders()) {
        std::vector<Record> pending;
        for (auto folder = unread.rbegin(); folder != unread.rend(); ++folder) {
            m_store.SetFolderRead(folder->cluster);
            Record record = FolderRecord(folder->cluster, "");
            if (!record) continue;
            record->SetIsFileDeleted(folder->deleted ? 1 : 0);
            pending.push_back(std::move(record));
        }
        WalkPending(pending, true);
    }
}

int CDRFat32FolderWalk::WalkFolder(IDRFileInfo& folder, bool isRoot, bool descend, std::vector<Record>& found)
{
    const unsigned long long clusterBytes = ClusterBytes();
    const unsigned long long length = std::min(folder.GetFileSize(), kMaxFolderBytes) / kEntryBytes * kEntryBytes;
    if (clusterBytes == 0 || length == 0) return -1;
    int selector = folder.GetIsFileDeleted() ? -2 : -1;
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(m_fileSystem.GetStream(&folder, selector));
    if (!stream) return -1;
    m_store.SetFolderRead(folder.GetFileIndex());
    stream->SetTmpBufferSize(static_cast<int>(descend ? 2 * clusterBytes : std::min(length, kMaxCacheBytes)));
    const unsigned long long clusterLimit = m_fileSystem.GetCountSector() / m_sectorsPerCluster + 2;

    std::vector<uint8_t> buffer(clusterBytes);
    unsigned long long offset = 0;
    bool first = true;
    while (offset < length) {
        const unsigned long long bytes = std::min(length - offset, clusterBytes);
        std::fill(buffer.begin(), buffer.end(), 0);
        if (stream->Read(static_cast<long long>(offset), buffer.data(), static_cast<unsigned int>(bytes)) != 0) break;
        CDRFat32Fdt block(buffer.data(), static_cast<int>(bytes), false, false);
        int slot = 0;
        if (first && !isRoot) {
            // The root has no dot entries; any other folder must begin with its own.
            int kind = kFat32DirNone;
            block.IsFat32DirCluser(clusterLimit, kind, folder.GetFileIndex(), false);
            if (kind != kFat32DirFirst && kind != kFat32DirFirstOfRoot) break;
            slot = kDotEntries;
        }
        first = false;
        const int slots = static_cast<int>(bytes / kEntryBytes);
        const int next = DecodeBlock({buffer.data(), block, *stream, offset}, slot, slots,
                                     length - offset <= clusterBytes, folder, descend, found);
        if (next < 0) break;
        offset += static_cast<unsigned long long>(next) * kEntryBytes;
    }
    return 0;
}

int CDRFat32FolderWalk::DecodeBlock(const tagFolderBlock& block, int slot, int slots, bool lastBlock,
                                    IDRFileInfo& folder, bool descend, std::vector<Record>& found)
{
    const int start = slot;
    while (slot < slots) {
        if (!lastBlock && slots - slot <= kCarrySlots && slot > start) return slot;
        Record entry = Record::Adopt(CreateFileInfo(kDRFileTypeUndecided));
        if (!entry) return -1;
        const int used = block.entries.GetFat32FDT(slot, entry.Get());
        if (used <= 0) return -1;
        // A long name cut by the block's end: the next read starts with it,
        // unless it already started this block (a name longer than a block).
        if (entry->GetFileType() == kDRFileTypeUndecided) {
            if (!lastBlock && slot > start) return slot;
        } else if ((entry->GetFileAttr() & kAttrVolumeLabel) == 0) {
            // The short entry, last of the set, says where the data lies and how long it is.
            const unsigned long long shortEntry = static_cast<unsigned long long>(slot + used - 1) * kEntryBytes;
            KeepRecordDigest(*entry, block.stream, block.offset + shortEntry, block.bytes + shortEntry,
                             static_cast<uint32_t>(kEntryBytes), m_bytesPerSector);
            HandleEntry(*entry, folder, descend, found);
        }
        slot += used;
    }
    return slots;
}

void CDRFat32FolderWalk::HandleEntry(IDRFileInfo& entry, IDRFileInfo& folder, bool descend, std::vector<Record>& found)
{
    const unsigned long long own = entry.GetFileIndex();
    const unsigned long long parent = folder.GetFileIndex();
    entry.SetParentPosition(parent);
    if (entry.IsFolder() != 1) {
        m_store.InsertFileInfo(&entry, own, parent, m_onFile);
        return;
    }
    const unsigned long long known = m_store.GetFolderDataId(own);
    if (known != kFatStoreNone) {
        NamePlaceholder(known, entry);
        return;
    }
    if (!descend) return;
    entry.SetFileSize(ChainBytes(own));
    m_store.InsertFileInfo(&entry, own, parent, m_onFile);
    // Only a folder filed now is read: its cluster is mapped from here on,
    // so an entry naming it again (a loop) is not followed.
    if (entry.GetFileID() != kDRNoId && m_store.GetFolderDataId(own) == entry.GetFileID())
        found.push_back(Record::Share(&entry));
}

void CDRFat32FolderWalk::NamePlaceholder(unsigned long long id, IDRFileInfo& entry)
{
    IDRDataManager* manager = m_store.DataManager();
    Record item = Record::Adopt(manager ? manager->GetFileInfo(static_cast<long long>(id)) : nullptr);
    if (!item || !item->IsUnknownName()) return;
    char name[kNameBytes + 1] = {};
    if (entry.GetFileName(name, kNameBytes) != 0) return;
    const std::string text(name);
    item->SetFileName(text.c_str(), static_cast<int>(text.size()));
}

}  // namespace NORV
