/*
 * Runs the fast scan of one APFS volume: from the volume superblock it builds two B-trees over the
 * volume's own container, the object map and the file-system tree, walks them, and hands the
 * leaves of each directory-tree node to m_leaves, which files them through the records m_records
 * keeps. During the walk the tree calls NotifyBTreeNode for each node; ProcNotify files it and
 * marks it done. Nodes the carving parser finds come in through InsertParserNode: an object-map
 * node can supply a map root the superblock did not, and tree nodes go to their tree or wait for
 * EndRebuild. EndRebuild files the nodes still waiting, clears the trees and the pending record
 * work, and from then on every carved node is refused. The volume's own record is made on first
 * need, and its id is what m_records asks for through RootItemId.
 */
#include "Scaner/CDRApfsFastScan.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "APFS/CDRApfsNodeView.h"
#include "APFS/CDRApfsObjectView.h"
#include "APFS/CDRApfsOmapView.h"
#include "APFS/CDRApfsVolumeSuperblockView.h"
#include "Common/CDRTaskCtrl.h"
#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/DRInterfaceNames.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/IDRFileNode.h"
#include "FileParser/IDRFileParser.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

namespace {

using NodeRef = CDRRefPtr<IDRApfsBTreeNode>;
using Record = CDRRefPtr<IDRFileInfo>;

// Name given to the volume record that GetFileSystemFileInfo makes when none is filed yet.
constexpr char kApfsVolumeName[] = "APFS";
// File node type of a carved object-map object: InsertParserNode sends these to InsertObjMapNode
// and every other node to InsertTreeNode.
constexpr unsigned long long kObjMapNodeType = MakeFileTypeId("OBJMAP");
// The object of the volume's object-map address is read whole in this many bytes.
constexpr int kObjectReadBytes = 4096;
// A B-tree root and a B-tree node differ in bit 0 of the object type.
constexpr uint32_t kApfsTypeBTreeAny = kApfsTypeBTreeRoot & ~1u;
// Where the parser keeps a carved node's object.
constexpr int kNodeObjectBytes = static_cast<int>(sizeof(void*));
// Progress texts hold at most 255 bytes.
constexpr size_t kProgressTextBytes = sizeof(TASK_PROGRESS_INFO::statDesc) - 1;

// True with the product in out; false when the product does not fit in 64 bits, and out must then
// not be used.
bool Multiply(uint64_t a, uint64_t b, uint64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

}  // namespace

// m_records reaches back into this scan for the root item id and for reporting each file.
// BlockBytes is read here, so a file system without geometry gives m_leaves a block size of 0.
// InitTree's result is not checked here; StartScan calls it again and fails then.
CDRApfsFastScan::CDRApfsFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task)
    : CDRVolumeFastScan(fileSystem, dataManager, task, kFileSystemDrvModeListed),
      m_records(
          dataManager, [this] { return RootItemId(); }, [this](IDRFileInfo& file) { ReportFile(file); }),
      m_leaves(m_records, dataManager, BlockBytes())
{
    InitTree();
}

CDRApfsFastScan::~CDRApfsFastScan() = default;

// The callback the file tree calls for each node it walks; driver is the scan registered in
// InitTree, and a null driver gives -1.
int64_t CDRApfsFastScan::NotifyBTreeNode(void* driver, int64_t id, bool)
{
    return driver ? static_cast<CDRApfsFastScan*>(driver)->ProcNotify(id) : -1;
}

// Cluster bytes, e.g. 512 bytes per sector times 8 sectors gives 4096; 0 when there is no file
// system or either count is not positive.
uint64_t CDRApfsFastScan::BlockBytes() const
{
    if (!m_fileSystem) return 0;
    const int bytesPerSector = m_fileSystem->GetBytesPerSector();
    const int sectorsPerCluster = m_fileSystem->GetSectorsPerCluser();
    if (bytesPerSector <= 0 || sectorsPerCluster <= 0) return 0;
    return static_cast<uint64_t>(bytesPerSector) * static_cast<uint64_t>(sectorsPerCluster);
}

unsigned long long CDRApfsFastScan::SectorBytes() const
{
    const int bytesPerSector = m_fileSystem ? m_fileSystem->GetBytesPerSector() : 0;
    return bytesPerSector > 0 ? static_cast<unsigned long long>(bytesPerSector) : 0;
}

// The buffer is zero-filled first, so any bytes GetBpb does not write stay zero.
CDRApfsFastScan::Superblock CDRApfsFastScan::ReadSuperblock() const
{
    Superblock bytes{};
    if (m_fileSystem) m_fileSystem->GetBpb(bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

CDRRefPtr<IDRApfsContainer> CDRApfsFastScan::FindContainer(IDRDevice& device)
{
    // Of several containers on one device, the volume's own is the one at
    // its start; any other would walk trees of the wrong container.
    const int bytesPerSector = m_fileSystem ? m_fileSystem->GetBytesPerSector() : 0;
    // Start sector times sector bytes, e.g. 2048 × 512 gives 1048576; it must fit in int64 because
    // the container search takes a signed offset. On overflow, or when no container is found
    // there, the search at -1 is used.
    uint64_t startBytes = 0;
    if (bytesPerSector > 0 &&
        Multiply(m_fileSystem->GetStartSector(), static_cast<uint64_t>(bytesPerSector), startBytes) &&
        startBytes <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        CDRRefPtr<IDRApfsContainer> own =
            CDRRefPtr<IDRApfsContainer>::Adopt(GetApfsContainer(&device, static_cast<int64_t>(startBytes)));
        if (own) return own;
    }
    return CDRRefPtr<IDRApfsContainer>::Adopt(GetApfsContainer(&device, -1));
}

// Safe to call twice: each tree is created only while it is missing, so trees built by the
// constructor's call are kept. True only when both trees exist.
bool CDRApfsFastScan::InitTree()
{
    const Superblock bytes = ReadSuperblock();
    const std::optional<CDRApfsVolumeSuperblockView> superblock =
        CDRApfsVolumeSuperblockView::From(ByteSpan(bytes.data(), bytes.size()));
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(GetDevice());
    if (!superblock || !device) return false;
    CDRRefPtr<IDRApfsContainer> container = FindContainer(*device);
    if (!container) return false;
    const uint64_t files = superblock->FileCount(), folders = superblock->DirectoryCount();
    // Saturating sum: files UINT64_MAX - 1 plus folders 5 gives UINT64_MAX rather than wrapping to
    // 3.
    m_recordCount = files > UINT64_MAX - folders ? UINT64_MAX : files + folders;
    if (!m_omapTree) InitOmapTree(*device, *container, superblock->OmapOid());
    if (!m_fsTree) InitFsTree(*device, *container, superblock->RootTreeOid());
    // IsLeafDeleted later asks this map tree for a node's block address.
    if (m_fsTree && m_omapTree) m_fsTree->SetMapTree(m_omapTree.Get());
    if (m_fsTree) {
        m_fsTree->SetNotifyCallBack(this, &CDRApfsFastScan::NotifyBTreeNode);
        SetProgressCount();
    }
    return m_fsTree && m_omapTree;
}

// The map root is read from one 4096-byte object at the superblock's address; an address above
// int64, a short read or an unreadable header leaves the root unset, and InsertObjMapNode can
// still supply it later.
void CDRApfsFastScan::InitOmapTree(IDRDevice& device, IDRApfsContainer& container, uint64_t omapAddress)
{
    m_omapTree = CDRRefPtr<IDRApfsBTree>::Adopt(
        CreateApfsBTree(&device, container.GetBlockSize(), kApfsNodeMap, container.GetFsStartOffset()));
    if (!m_omapTree || omapAddress > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return;
    const int64_t address = static_cast<int64_t>(omapAddress);
    std::vector<uint8_t> object(kObjectReadBytes, 0);
    if (container.ReadBlock(address, object.data(), kObjectReadBytes) < kObjectReadBytes) return;
    const std::optional<CDRApfsObjectView> header = CDRApfsObjectView::From(ByteSpan(object.data(), object.size()));
    if (!header) return;
    // Usually the address names the map's header; a damaged volume may name
    // the map's root node itself.
    if (header->SubtypeCode() == kApfsTypeOmap && (header->TypeCode() & ~1u) == kApfsTypeBTreeAny) {
        m_omapRootAddress = address;
        m_omapTree->SetRootIndex(address);
        m_omapTree->SetRootBlockAddr(address);
        return;
    }
    // Read as a map header instead: only the root index is set, so the root block stays -1 and
    // InsertParserNode later takes m_omapRootAddress from the superblock.
    const std::optional<CDRApfsOmapView> omap = CDRApfsOmapView::From(ByteSpan(object.data(), object.size()));
    if (omap && omap->TreeOid() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        m_omapTree->SetRootIndex(static_cast<int64_t>(omap->TreeOid()));
}

// A root tree oid above the int64 range leaves the root index unset.
void CDRApfsFastScan::InitFsTree(IDRDevice& device, IDRApfsContainer& container, uint64_t rootTreeOid)
{
    m_fsTree = CDRRefPtr<IDRApfsBTree>::Adopt(
        CreateApfsBTree(&device, container.GetBlockSize(), kApfsNodeDir, container.GetFsStartOffset()));
    if (m_fsTree && rootTreeOid <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        m_fsTree->SetRootIndex(static_cast<int64_t>(rootTreeOid));
}

// The current progress is read first so every field except count and left keeps its value; both
// start at the record count.
void CDRApfsFastScan::SetProgressCount()
{
    if (!m_task) return;
    TASK_PROGRESS_INFO progress{};
    m_task->GetProgress(&progress);
    progress.count = m_recordCount;
    progress.left = m_recordCount;
    m_task->SetProgress(&progress);
}

// The map tree is walked first, then the file tree, whose walk reports each node through
// NotifyBTreeNode. m_scanned is set only afterwards, and from then on InsertTreeNode keeps
// unconfirmed directory nodes.
int CDRApfsFastScan::StartScan()
{
    if (!InitTree()) return -1;
    m_omapTree->LookUpTree(m_omapTree->GetRootIndex());
    m_fsTree->LookUpTree(m_fsTree->GetRootIndex());
    m_scanned = true;
    return 0;
}

// Every path finishes the node, filed or not; a missing node or one outside the directory tree
// gives -1.
int CDRApfsFastScan::ProcNotify(int64_t id)
{
    if (!m_fsTree) return -1;
    NodeRef node = NodeRef::Adopt(m_fsTree->GetNode(id));
    if (!node || node->GetNodeType() != kApfsNodeDir) {
        FinishNode(id);
        return -1;
    }
    m_leaves.FileLeaf(*node, IsLeafDeleted(id));
    FinishNode(id);
    return 0;
}

// The kNodeDone mark is what lets InsertTreeNode skip carved copies of leaves the walk already
// filed.
void CDRApfsFastScan::FinishNode(int64_t id)
{
    m_fsTree->ReleaseNode(id);
    m_fsTree->SetNodeStat(id, kNodeDone);
}

// A negative id is never deleted. Otherwise the node is deleted when the tree marks it so or when
// the map tree gives block address -1 for it. m_fsTree must exist.
bool CDRApfsFastScan::IsLeafDeleted(int64_t id)
{
    if (id < 0) return false;
    if (m_fsTree->IsNodeDeleted(id)) return true;
    IDRApfsBTree* map = m_fsTree->GetMapTree();
    return map && map->GetBlockAddrFromMapTree(id) == -1;
}

// The buffer is parsed before the node type is read; only directory nodes are filed, but every
// node is finished.
void CDRApfsFastScan::InsertWaitNodeInfo(IDRApfsBTreeNode& node)
{
    if (node.GetNodeBuffer()) node.ParseAndClearBuffer();
    const int64_t id = node.GetNodeIndex();
    if (node.GetNodeType() == kApfsNodeDir) m_leaves.FileLeaf(node, IsLeafDeleted(id));
    FinishNode(id);
}

// Waiting nodes are filed only when GetWaitNodes returns the full count; on a short list none are
// filed, though all returned references are still released. Afterwards both trees' node state is
// cleared, so both trees must exist.
void CDRApfsFastScan::FileWaitingNodes()
{
    const int64_t count = m_fsTree->GetWaitNodeNum();
    if (count > 0) {
        std::vector<IDRApfsBTreeNode*> raw(static_cast<size_t>(count), nullptr);
        const int64_t got = m_fsTree->GetWaitNodes(raw.data(), count);
        std::vector<NodeRef> nodes;
        for (int64_t i = 0; i < std::max<int64_t>(got, 0); ++i) nodes.push_back(NodeRef::Adopt(raw[i]));
        if (got == count) {
            for (const NodeRef& node : nodes)
                if (node && node->GetNodeType() == kApfsNodeDir && !node->HaveSureTree()) InsertWaitNodeInfo(*node);
        }
    }
    for (IDRApfsBTree* tree : {m_fsTree.Get(), m_omapTree.Get()}) {
        tree->ClearWaitNode();
        tree->ClearNodeBlockAddr();
        tree->ClearNode();
        tree->ClearSiblingMap();
        tree->ClearStat();
    }
}

// Kept by InsertTreeNode after the walk; filed only if their tree is now sure, and the list is
// emptied either way.
void CDRApfsFastScan::FileUnconfirmedNodes()
{
    for (const NodeRef& node : m_unconfirmedNodes)
        if (node->HaveSureTree()) InsertWaitNodeInfo(*node);
    m_unconfirmedNodes.clear();
}

// Waiting nodes are filed before unconfirmed ones. Once m_complete is set, InsertParserNode
// refuses every later node.
int CDRApfsFastScan::EndRebuild()
{
    if (m_fsTree && m_omapTree) {
        FileWaitingNodes();
        FileUnconfirmedNodes();
    }
    // Extents and links still waiting have no record left to reach.
    m_records.Clear();
    m_leaves.Clear();
    m_complete = true;
    return 0;
}

unsigned long long CDRApfsFastScan::GetMaxScanIndex() { return m_recordCount - 1; }

// Only ever raises the count so that unit becomes a valid index, e.g. count 10 and unit 14 gives
// 15. The largest value is ignored because unit + 1 would wrap to 0.
int CDRApfsFastScan::SetMaxScanIndex(unsigned long long unit)
{
    if (unit != std::numeric_limits<unsigned long long>::max() && unit + 1 > m_recordCount) m_recordCount = unit + 1;
    return 0;
}

// The map root address is taken from the superblock before fileNode is checked, so even a null
// node fills it. Only nodes from node-type parsers are accepted.
int CDRApfsFastScan::InsertParserNode(IDRFileNode* fileNode)
{
    if (m_complete) return -1;
    if (m_omapRootAddress == -1) {
        const Superblock bytes = ReadSuperblock();
        const std::optional<CDRApfsVolumeSuperblockView> superblock =
            CDRApfsVolumeSuperblockView::From(ByteSpan(bytes.data(), bytes.size()));
        if (superblock && superblock->OmapOid() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            m_omapRootAddress = static_cast<int64_t>(superblock->OmapOid());
    }
    if (!fileNode) return -1;
    IDRFileParser* parser = static_cast<IDRFileParser*>(fileNode->GetInterface(kIDRFileParserInterface));
    if (!parser || parser->GetParserType() != FILE_PARSER_TYPE_NODE) return -1;
    return fileNode->GetNodeType() == kObjMapNodeType ? InsertObjMapNode(*fileNode) : InsertTreeNode(*fileNode);
}

// The node must lie within the scan's start and end. Its object comes from the parser's custom
// info as a pointer whose reference is adopted here. Directory nodes go to the file tree; map or
// physical-storage nodes go to the map tree; other nodes with storage type 0 go to the file tree;
// the rest are refused.
int CDRApfsFastScan::InsertTreeNode(IDRFileNode& fileNode)
{
    unsigned long long start = 0, end = 0;
    const unsigned long long position = fileNode.GetNodePosition();
    if (GetStartEnd(start, end) != 0 || position < start || position > end) return -1;
    IDRApfsBTreeNode* object = nullptr;
    fileNode.GetCustomInfo(&object, kNodeObjectBytes);
    const NodeRef node = NodeRef::Adopt(object);
    if (!node) return -1;
    IDRApfsBTree* tree = nullptr;
    if (node->GetNodeType() == kApfsNodeDir)
        tree = m_fsTree.Get();
    else if (node->GetNodeType() == kApfsNodeMap || node->GetStorageType() == CDRApfsNodeView::kStoragePhysical)
        tree = m_omapTree.Get();
    else if (node->GetStorageType() == 0)
        tree = m_fsTree.Get();
    if (!tree) return -1;
    const int64_t id = node->GetNodeIndex();
    // The walk has filed this very leaf already: the carving pass meets
    // every live leaf of the volume again.
    if (tree == m_fsTree.Get() && m_fsTree->GetNodeStat(id) == kNodeDone && m_fsTree->IsNodeMine(node.Get()) == 1)
        return 0;
    // A non-negative answer means the tree takes the node: 0 returns 1, any other non-negative
    // value returns 0. A negative answer refuses the node; after the walk, an unsure directory
    // node is then kept for FileUnconfirmedNodes.
    const int mine = tree->IsNodeMine(node.Get());
    if (mine >= 0) {
        tree->SetNode(id, node.Get());
        return mine == 0 ? 1 : 0;
    }
    if (node->GetNodeType() == kApfsNodeDir && m_scanned && !node->HaveSureTree()) m_unconfirmedNodes.push_back(node);
    return -1;
}

// Accepted only when the node sits exactly at the map root in device bytes: (block × sectors per
// cluster + start sector) × sector bytes. For example, block 100, 8 sectors, start 2048 and
// 512-byte sectors give (800 + 2048) × 512 = 1458176. Only root values still at -1 are then filled
// in.
int CDRApfsFastScan::InsertObjMapNode(IDRFileNode& fileNode)
{
    if (m_omapRootAddress == -1 || !m_fileSystem || !m_omapTree) return -1;
    const int64_t rootBlock = m_omapTree->GetRootBlockAddr() != -1 ? m_omapTree->GetRootBlockAddr() : m_omapRootAddress;
    const int bytesPerSector = m_fileSystem->GetBytesPerSector();
    const int sectorsPerCluster = m_fileSystem->GetSectorsPerCluser();
    uint64_t sector = 0, position = 0;
    // Block numbers and device bytes are compared in device bytes.
    if (rootBlock < 0 || bytesPerSector <= 0 || sectorsPerCluster <= 0 ||
        !Multiply(static_cast<uint64_t>(rootBlock), static_cast<uint64_t>(sectorsPerCluster), sector) ||
        __builtin_add_overflow(sector, m_fileSystem->GetStartSector(), &sector) ||
        !Multiply(sector, static_cast<uint64_t>(bytesPerSector), position) || fileNode.GetNodePosition() != position)
        return -1;
    // The carved map names its tree's root block, which is also its id.
    const unsigned long long treeRoot = fileNode.GetNodeIndex();
    if (treeRoot > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max())) return 0;
    if (m_omapTree->GetRootBlockAddr() == -1) m_omapTree->SetRootBlockAddr(static_cast<int64_t>(treeRoot));
    if (m_omapTree->GetRootIndex() == -1) m_omapTree->SetRootIndex(static_cast<int64_t>(treeRoot));
    return 0;
}

// Null entries and entries without a record are skipped; changed extents are written once, after
// the whole batch.
void CDRApfsFastScan::InsertListFileInfo(FILE_NODE_INFO** entries, int count)
{
    if (!entries) return;
    for (int i = 0; i < count; ++i) {
        const FILE_NODE_INFO* entry = entries[i];
        if (entry && entry->record) m_records.InsertFileInfo(entry->record, entry->index, entry->parentIndex);
    }
    m_records.WriteChangedExtents();
}

bool CDRApfsFastScan::IsSameFileSystem(IDRFileSystem* other)
{
    if (!CDRVolumeFastScan::IsSameFileSystem(other)) return false;
    Superblock theirs{};
    other->GetBpb(theirs.data(), static_cast<int>(theirs.size()));
    const Superblock ours = ReadSuperblock();
    // The object header's checksum and object id name one superblock.
    return std::memcmp(ours.data(), theirs.data(), 16) == 0;
}

// Each return gives the caller its own reference while m_rootRecord keeps one. The record is taken
// from the cache, then looked up by its filed id, and only then made from the superblock and
// inserted.
IDRFileInfo* CDRApfsFastScan::GetFileSystemFileInfo()
{
    if (m_rootRecord) return Record(m_rootRecord).Detach();
    if (!m_fileSystem) return nullptr;
    if (m_rootItemId >= 0 && m_dataManager) {
        Record filed = Record::Adopt(m_dataManager->GetFileInfo(m_rootItemId));
        if (filed) {
            m_rootRecord = filed;
            return filed.Detach();
        }
    }
    const Superblock superblock = ReadSuperblock();
    Record root = MakeOwnVolumeRecord(kApfsVolumeName, 0, ByteSpan(superblock.data(), superblock.size()));
    if (!root) return nullptr;
    const long long id = InsertVolumeRecord(*root);
    if (id < 0) return nullptr;
    m_rootItemId = id;
    m_rootRecord = root;
    return root.Detach();
}

// A null record is ignored.
void CDRApfsFastScan::SetFileSystemFileInfo(IDRFileInfo* record)
{
    if (record) m_rootRecord = Record::Share(record);
}

// The reference GetFileSystemFileInfo returns is released at once; kDRNoId when no record could be
// made.
uint64_t CDRApfsFastScan::RootItemId()
{
    if (m_rootItemId < 0) Record::Adopt(GetFileSystemFileInfo());
    return m_rootItemId < 0 ? kDRNoId : static_cast<uint64_t>(m_rootItemId);
}

// Scan tasks, or no task at all, report the file directly; any other task only counts it in its
// progress.
void CDRApfsFastScan::ReportFile(IDRFileInfo& file)
{
    if (GetScanTask() || !m_task) {
        ReportFoundFile(file);
        return;
    }
    // Another kind of task hears of the file through its progress record.
    TASK_PROGRESS_INFO progress{};
    m_task->GetProgress(&progress);
    std::vector<char> name(kProgressTextBytes + 1, 0);
    // A failed name read clears the buffer, so no partial name reaches the 255-byte progress text.
    if (file.GetFileName(name.data(), static_cast<int>(name.size())) != 0) name.assign(name.size(), 0);
    std::memcpy(progress.statDesc, name.data(), kProgressTextBytes);
    progress.statDesc[kProgressTextBytes] = 0;
    progress.result0 += 1;
    // Files at or above the maximum file size are counted but add nothing to the size total.
    if (file.GetFileSize() < GetMaxFileSize(true)) progress.result1 += file.GetFileSize();
    m_task->SetProgress(&progress);
}

}  // namespace NORV
