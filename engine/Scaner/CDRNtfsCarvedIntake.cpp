/*
 * Files carved NTFS file-record nodes of one volume into its data manager's folder tree. Take
 * sorts each node. Until the MFT extents are known, only an $MFT record found at the table's
 * cluster or at the mirror supplies them, through TakeExtents, and other large record groups wait
 * in m_waiting. Once extents exist, a record whose sector matches its number's place in the table
 * is filed directly, and ConfirmWaitingGroups files the waiting groups whose head now lies in the
 * table. InsertFileInfo and InsertFolder place each record under a parent from the folder tree,
 * merging real folders into placeholders and filing repeats as copies.
 */
#include "Scaner/CDRNtfsCarvedIntake.h"

#include <cstring>

#include "ByteSpan.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/IDRFileParser.h"

namespace NORV {

namespace {

using Record = CDRRefPtr<IDRFileInfo>;
using Node = CDRRefPtr<IDRFileNode>;

// Marks an unknown index, sector or data id; every lookup in this file returns it on failure.
constexpr uint64_t kNone = ~0ull;
constexpr unsigned long long kMftNode = MakeFileTypeId("mft");
constexpr unsigned long long kLogFileNode = MakeFileTypeId("logfile");
constexpr uint64_t kPositionMftSector = 4;
// Queue refuses groups smaller than this, so scattered single records are not held waiting for
// extents.
constexpr int kMinQueuedNodes = 5;
// The node's record information: bytes per cluster and record size lead it.
constexpr int kCustomInfoBytes = 40;

// Reads at most 15 characters, so the buffer always ends in a zero; a failed read gives an empty
// name, which matches neither "$MFT" nor "$MFTMirr".
std::string NameOf(IDRFileInfo& record)
{
    char name[16] = {};
    if (record.GetFileName(name, sizeof(name) - 1) != 0) return std::string();
    return std::string(name);
}

}  // namespace

CDRNtfsCarvedIntake::CDRNtfsCarvedIntake(CDRNtfsRecordTable& table, CDRNtfsFolderTree& tree, CDRNtfsMftExtents& extents)
    : m_table(table), m_tree(tree), m_extents(extents)
{
}

CDRNtfsCarvedIntake::~CDRNtfsCarvedIntake() = default;

// Entry point for one carved node; returns one of the result codes, so the caller learns whether
// the node was filed, queued or can be dropped.
int CDRNtfsCarvedIntake::Take(IDRFileNode* node, int mode, bool scanDone, uint64_t start, uint64_t end)
{
    IDRFileParser* parser = dynamic_cast<IDRFileParser*>(node);
    if (!node || !parser || node->GetNodeIndex() == kNone) return kRefused;
    const uint64_t position = node->GetNodePosition();
    // Outside the carved range [start, end) the node is refused unless the mode allows any range.
    if ((mode & kModeAnyRange) == 0 && (position < start || position >= end)) return kRefused;
    const uint64_t index = node->GetNodeIndex();
    // Raised for every indexed node in range, even one refused below, so the table's size follows
    // the highest record number seen.
    m_table.SetMaxIndex(index);
    if (parser->GetParserType() != FILE_PARSER_TYPE_NODE) return kRefused;
    const unsigned long long type = node->GetNodeType();
    // A log-file page cannot be placed before the table is located, so it is told to wait;
    // afterwards it is simply accepted.
    if (type == kLogFileNode) return m_extents.Empty() ? kLogPageWaits : kTaken;
    if (type != kMftNode) return kRefused;
    return m_extents.Empty() ? TakeWithoutExtents(node, index, mode, start, end)
                             : TakeWithExtents(node, index, scanDone, mode, start, end);
}

int CDRNtfsCarvedIntake::TakeWithExtents(IDRFileNode* node, uint64_t index, bool scanDone, int mode, uint64_t start,
                                         uint64_t end)
{
    // When the scan is done, the MFT pass has already filed every record at its own place, so
    // filing it again would duplicate it.
    if (CheckNodeInMft(node)) return scanDone ? kAlreadyCovered : FileNodeRecord(node);
    // Record 0 or 1 found at the mirror is the mirror's copy of $MFT, already covered by the real
    // table.
    if (index <= 1 && CheckIsMft(node) == 4) return kAlreadyCovered;
    return Queue(node, mode, start, end);
}

int CDRNtfsCarvedIntake::TakeWithoutExtents(IDRFileNode* node, uint64_t index, int mode, uint64_t start, uint64_t end)
{
    // CheckIsMft only runs for records 0 and 1; any other number takes the default path with kind
    // -1.
    const int kind = index <= 1 ? CheckIsMft(node) : -1;
    switch (kind) {
    case 1:
        TakeExtents(node);
        FileNodeRecord(node);
        ConfirmWaitingGroups();
        return kTaken;
    case 4:
        TakeExtents(node);
        ConfirmWaitingGroups();
        return kAlreadyCovered;
    case 0: return Queue(node, mode, start, end);
    case 2: return kTaken;
    default: break;
    }
    // The second record slot of the mirror. With 1024-byte records and 512-byte sectors it lies 2
    // sectors after the mirror cluster's first sector.
    const uint64_t mirrorSlot =
        SectorOfCluster(m_volume.mirrorCluster) + m_volume.recordBytes / m_volume.bytesPerSector;
    Record record = RecordOf(node);
    if (record && record->GetFilePosition() == mirrorSlot) return kAlreadyCovered;
    return Queue(node, mode, start, end);
}

// Takes the parser's record with its own reference and files it under the node's number and parent
// number.
int CDRNtfsCarvedIntake::FileNodeRecord(IDRFileNode* node)
{
    IDRFileParser* parser = dynamic_cast<IDRFileParser*>(node);
    Record record = Record::Adopt(parser ? dynamic_cast<IDRFileInfo*>(parser->GetFileInfo()) : nullptr);
    if (!record) return kRefused;
    InsertFileInfo(record.Get(), node->GetNodeIndex(), node->GetNodeParentIndex());
    return kTaken;
}

// Without a file system every cluster maps to kNone, so position checks against it fail.
uint64_t CDRNtfsCarvedIntake::SectorOfCluster(uint64_t cluster)
{
    return m_volume.fileSystem ? m_volume.fileSystem->GetSectorOfFirstCluser(cluster) : kNone;
}

// Only MFT-type nodes whose first record is placed by MFT sector count; anything else gives null.
Record CDRNtfsCarvedIntake::RecordOf(IDRFileNode* node)
{
    if (!node || node->GetNodeType() != kMftNode) return nullptr;
    Record record = Record::Adopt(dynamic_cast<IDRFileInfo*>(node->GetFileInfos(0)));
    if (!record || record->GetFilePositionType() != kPositionMftSector) return nullptr;
    return record;
}

// Returns 1 for $MFT at the table's cluster, 4 for $MFT at the mirror, 0 for $MFT elsewhere, 2 for
// $MFTMirr at the mirror's second slot, 3 for $MFTMirr elsewhere, and -1 for any other record.
int CDRNtfsCarvedIntake::CheckIsMft(IDRFileNode* node)
{
    Record record = RecordOf(node);
    if (!record) return -1;
    const uint64_t position = record->GetFilePosition();
    const std::string name = NameOf(*record);
    const uint64_t mirror = SectorOfCluster(m_volume.mirrorCluster);
    if (name == "$MFT") {
        if (position == SectorOfCluster(m_volume.mftCluster)) return 1;
        return position == mirror ? 4 : 0;
    }
    if (name == "$MFTMirr") return position == mirror + m_volume.recordBytes / m_volume.bytesPerSector ? 2 : 3;
    return -1;
}

bool CDRNtfsCarvedIntake::CheckNodeInMft(IDRFileNode* node)
{
    if (!node || node->GetNodeIndex() == kNone) return false;
    Record record = RecordOf(node);
    return record && LiesInMft(*record, node->GetNodeIndex());
}

// A record lies in the table only if its sector is inside the extents and equals the sector the
// extents give for its record number.
bool CDRNtfsCarvedIntake::LiesInMft(IDRFileInfo& record, uint64_t number)
{
    if (number == kNone || record.GetFilePositionType() != kPositionMftSector) return false;
    const uint64_t position = record.GetFilePosition();
    if (position < m_extents.FirstSector() || position >= m_extents.EndSector()) return false;
    const uint64_t expected = m_extents.SectorOfRecord(number);
    return expected != kNone && expected == position;
}

// Replaces the extents with the node's cluster runs; the extents are cleared first, so any refusal
// after that point leaves them empty.
bool CDRNtfsCarvedIntake::TakeExtents(IDRFileNode* node)
{
    const uint64_t clusterBytes = m_volume.bytesPerSector * m_volume.sectorsPerCluster;
    if (!node || clusterBytes == 0) return false;
    m_extents.Clear();
    uint8_t info[kCustomInfoBytes] = {};
    node->GetCustomInfo(info, sizeof(info));
    const ByteSpan fields(info, sizeof(info));
    const uint32_t nodeClusterBytes = ReadLe32(fields, 0);
    const uint32_t nodeRecordBytes = ReadLe32(fields, 4);
    CLUSER_SECTOR_INDEX* runs = nullptr;
    // The node's cluster size must match the volume's, and a zero record size would make the
    // division below fail.
    if (nodeClusterBytes != clusterBytes || nodeRecordBytes == 0) return false;
    const int count = node->GetClusersBuffer(runs);
    if (count <= 0 || !runs) return false;
    for (int k = 0; k < count; ++k) m_extents.Add(runs[k]);
    // The table holds covered bytes divided by record size; 1,048,576 bytes of 1024-byte records
    // gives 1024 records.
    if (!m_extents.Empty()) m_table.SetMaxIndex(m_extents.CoveredBytes() / nodeRecordBytes);
    node->ClearBuffer();
    return true;
}

// Holds a record's whole group until the extents can tell whether its records belong to the table.
int CDRNtfsCarvedIntake::Queue(IDRFileNode* node, int mode, uint64_t start, uint64_t end)
{
    if ((mode & kModeQueueGroups) == 0) return kRefused;
    CDRRefPtr<IDRFileNodeList> group = CDRRefPtr<IDRFileNodeList>::Adopt(node->GetGroupList());
    if (!group) return kRefused;
    Node head = Node::Adopt(group->GetHeadNode());
    // The head of a group in allocated space is a live table, not a lost one.
    if (head.Get() == node && !IsFreeSpace(node->GetNodePosition())) return kRefused;
    // The group must lie strictly inside (start, end), so a group touching either end of the
    // carved range is not queued.
    if (group->ListSize() < kMinQueuedNodes || group->GetMinOffset() <= start || group->GetMaxOffset() >= end) {
        return kRefused;
    }
    m_waiting.push_back(group);
    return kGroupQueued;
}

// With no file system every position counts as free, and a position before the volume never does.
bool CDRNtfsCarvedIntake::IsFreeSpace(uint64_t position)
{
    IDRFileSystem* fileSystem = m_volume.fileSystem;
    if (!fileSystem) return true;
    const uint64_t bytesPerSector = static_cast<unsigned>(fileSystem->GetBytesPerSector());
    const uint64_t clusterBytes = bytesPerSector * static_cast<unsigned>(fileSystem->GetSectorsPerCluser());
    const uint64_t volumeStart = fileSystem->GetBootSector() * bytesPerSector;
    // With boot sector 2048, 512-byte sectors and 4096-byte clusters, position 1,056,768 is 8192
    // bytes into the volume, cluster 2.
    if (clusterBytes == 0 || position < volumeStart) return false;
    return fileSystem->IsCluserFree((position - volumeStart) / clusterBytes);
}

void CDRNtfsCarvedIntake::FileGroup(IDRFileNodeList& group)
{
    // A group never holds more nodes than it says; the walk stops there.
    const int size = group.ListSize();
    Node node = Node::Adopt(group.GetHeadNode());
    for (int k = 0; node && k < size; ++k) {
        Record record = Record::Adopt(dynamic_cast<IDRFileInfo*>(node->GetFileInfos(0)));
        if (record) InsertFileInfo(record.Get(), node->GetNodeIndex(), node->GetNodeParentIndex());
        node = Node::Adopt(group.GetNextNode(node.Get()));
    }
    group.CheckNodeFileInfo2FileSystemDrv(m_volume.driver);
}

// Runs after extents are taken. Groups emptied elsewhere are dropped, and groups whose head is now
// in the table are filed, marked with state 2 and cleared. The rest stay queued.
void CDRNtfsCarvedIntake::ConfirmWaitingGroups()
{
    std::vector<CDRRefPtr<IDRFileNodeList>> still;
    for (CDRRefPtr<IDRFileNodeList>& group : m_waiting) {
        if (group->ListSize() == 0) continue;
        Node head = Node::Adopt(group->GetHeadNode());
        if (!CheckNodeInMft(head.Get())) {
            still.push_back(std::move(group));
            continue;
        }
        FileGroup(*group);
        group->SetNodeListStat(2);
        group->Clear();
    }
    m_waiting = std::move(still);
}

// Files every waiting group without checking it against the table, leaving the list empty.
void CDRNtfsCarvedIntake::FileWaitingGroups()
{
    std::vector<CDRRefPtr<IDRFileNodeList>> waiting = std::move(m_waiting);
    m_waiting.clear();
    for (CDRRefPtr<IDRFileNodeList>& group : waiting) {
        if (group->ListSize() > 0) FileGroup(*group);
    }
}

void CDRNtfsCarvedIntake::DropWaitingGroups() { m_waiting.clear(); }

// Files a list of parsed entries, skipping null ones and, after the scan, those the MFT pass
// already filed.
void CDRNtfsCarvedIntake::TakeList(FILE_NODE_INFO** entries, int count, bool scanDone)
{
    if (!entries) return;
    for (int k = 0; k < count; ++k) {
        const FILE_NODE_INFO* entry = entries[k];
        if (!entry || !entry->record) continue;
        // The MFT pass filed every record of the table from its own place.
        if (scanDone && LiesInMft(*entry->record, entry->index)) continue;
        InsertFileInfo(entry->record, entry->index, entry->parentIndex);
    }
}

// Falls back in turn to the parent's known folder, a new placeholder for it, the unnamed folder, a
// newly made unnamed folder, and finally the root.
uint64_t CDRNtfsCarvedIntake::ParentFolder(uint64_t parent)
{
    uint64_t id = m_tree.FolderDataId(parent);
    if (id == kNone) id = m_tree.NewPlaceholder(parent);
    if (id == kNone) id = m_tree.UnnamedFolderId();
    if (id == kNone) id = m_tree.NewUnnamedFolder(kNone);
    if (id == kNone) id = m_tree.RootId();
    return id;
}

void CDRNtfsCarvedIntake::InsertFileInfo(IDRFileInfo* given, uint64_t number, uint64_t parent)
{
    IDRDataManager* dataManager = m_volume.dataManager;
    if (!given || !dataManager) return;
    Record record;
    const uint64_t filedId = given->GetFileID();
    // A record with no id yet is filed itself; one that already has an id gets a new record of its
    // type marked as a copy.
    if (filedId == kNone) {
        record = Record::Share(given);
    } else {
        // Filed elsewhere already: this place shows a copy of it.
        const int type = static_cast<int>(given->GetFileType());
        record = Record::Adopt(CreateFileInfo(type));
        if (!record) return;
        record->SetFileType(type);
        record->SetCopyID(dataManager, filedId);
    }
    const uint64_t parentId = ParentFolder(parent);
    if (parentId == kNone) return;
    if (record->IsFolder() == 1) {
        InsertFolder(*record, number, parent, parentId);
        return;
    }
    if (m_volume.reportFile) m_volume.reportFile(*record);
    dataManager->Insert(static_cast<long long>(parentId), record.Get());
}

// Merges a folder with any entry already known for its record number, so each folder is filed at
// most once except as named copies.
void CDRNtfsCarvedIntake::InsertFolder(IDRFileInfo& record, uint64_t number, uint64_t parent, uint64_t parentId)
{
    IDRDataManager& dataManager = *m_volume.dataManager;
    // The root directory is the volume's own record.
    if (number == CDRNtfsFolderTree::kRootDirectory) return;
    const uint64_t known = m_tree.FolderDataId(number);
    // First sight: the folder is inserted, and its data id and record are kept so its children can
    // find it.
    if (known == kNone) {
        const long long id = dataManager.Insert(static_cast<long long>(parentId), &record);
        if (id < 0) return;
        m_table.SetFolderDataId(number, static_cast<uint64_t>(id));
        m_table.SetFolderRecord(number, &record);
        return;
    }
    Record item = Record::Adopt(dataManager.GetFileInfo(static_cast<long long>(known)));
    if (!item) return;
    const uint64_t itemParent = item->GetParentID();
    const bool placeholder = item->IsUnknownName() != 0;
    const uint64_t unnamed = m_tree.UnnamedFolderId();
    // A placeholder under the same parent is replaced and gets its real name.
    if (placeholder && itemParent == parentId) {
        TakeOver(record, *item, parentId);
        item->SetIsUnknownName(0);
    } else if (placeholder && itemParent == unnamed && unnamed != kNone) {
        TakeOver(record, *item, parentId);
    } else if (!placeholder && itemParent == parentId) {
        if (!record.IsSameName(item.Get())) {
            if (dataManager.Insert(static_cast<long long>(parentId), &record) >= 0) {
                record.SetCopyID(&dataManager, known);
            }
        }
    } else if (placeholder && parentId == unnamed && itemParent != kNone) {
        TakeOver(record, *item, itemParent);
        m_table.SetFolderDataId(parent, itemParent);
    } else if (dataManager.Insert(static_cast<long long>(parentId), &record) >= 0) {
        record.SetCopyID(&dataManager, known);
    }
}

void CDRNtfsCarvedIntake::TakeOver(IDRFileInfo& record, IDRFileInfo& standIn, uint64_t parentId)
{
    // The real folder replaces its placeholder in place, so the children
    // already filed inside it stay.
    const uint64_t id = standIn.GetFileID();
    record.SetFileID(id);
    record.SetFilePosition(standIn.GetFilePosition());
    record.SetParentPosition(standIn.GetParentPosition());
    record.SetParentID(parentId);
    m_volume.dataManager->Modify(static_cast<long long>(id), &record, nullptr);
}

}  // namespace NORV
