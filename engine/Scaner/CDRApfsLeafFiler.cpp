/*
 * Files one file-system leaf through a CDRApfsRecordFiler: FileLeaf reads the leaf's extents, then
 * its inodes, then its sibling links, and finally has the record filer write the extent arrays
 * this leaf changed. Extents and links whose inode has no held record yet wait in m_pending under
 * the inode number. When a regular file's record is made, TakePendingExtents and TakePendingLinks
 * hand it what waited, and anything still refused goes back to wait. A folder inode either becomes
 * a new folder record or settles a placeholder item filed earlier for the same inode number.
 */
#include "Scaner/CDRApfsLeafFiler.h"

#include <cstring>

#include "DataManager/IDRDataManager.h"
#include "FileInfo/DRRecordDigest.h"
#include "FileInfo/IDRFileInfo.h"

namespace NORV {

namespace {

using Record = CDRRefPtr<IDRFileInfo>;

// Inode mode file-type bits.
constexpr int32_t kModeTypeMask = 0xF000;
constexpr int32_t kModeRegular = 0x8000;
constexpr int32_t kModeDirectory = 0x4000;
// Names are handed out as UTF-8 of at most 513 bytes.
constexpr int kInodeNameBytes = 514;

// An entry the node gives no name for yields an empty string, and MakeRecord then leaves the
// record's name unset.
std::string InodeName(IDRApfsBTreeNode& node, int i)
{
    char name[kInodeNameBytes] = {};
    return node.GetFileName(i, name, kInodeNameBytes) ? std::string(name) : std::string();
}

}  // namespace

CDRApfsLeafFiler::CDRApfsLeafFiler(CDRApfsRecordFiler& records, IDRDataManager* dataManager, uint64_t blockBytes)
    : m_records(records), m_dataManager(CDRRefPtr<IDRDataManager>::Share(dataManager)), m_blockBytes(blockBytes)
{
}

void CDRApfsLeafFiler::FileLeaf(IDRApfsBTreeNode& node, bool deleted)
{
    // Extents first: a leaf's inodes then take the ones that wait.
    FileExtents(node);
    FileInodes(node, deleted);
    FileLinks(node);
    // Runs after FileLinks, so link copies made from this leaf are in each held record's
    // linkCopies and get the same extent array written into them.
    m_records.WriteChangedExtents();
}

void CDRApfsLeafFiler::FileExtents(IDRApfsBTreeNode& node)
{
    const int count = node.GetFileBlockNum();
    for (int i = 0; i < count; ++i) {
        tagBTreeNodeFileBlocks read{};
        // An extent the node cannot read is skipped for good, not kept waiting.
        if (node.GetFileBlocks(i, read) != 0) continue;
        const tagBTreeNodeFileBlocksEx extent{static_cast<int64_t>(read.logicalOffsetBytes), read.physicalBlock,
                                              read.lengthBytes};
        // When no record is held for the owner or its array refuses the extent, the extent waits
        // under the owner's number until a regular-file record of that inode retries it.
        if (!m_records.PlaceExtent(read.ownerId, extent, m_blockBytes))
            m_pending[read.ownerId].extents.push_back(extent);
    }
}

void CDRApfsLeafFiler::FileInodes(IDRApfsBTreeNode& node, bool deleted)
{
    const int count = node.GetNodeInfoNum();
    for (int i = 0; i < count; ++i) {
        tagBTreeNodeINodeInfo info{};
        if (!node.GetINodeInfo(i, info)) continue;
        // For example, a mode of 0x41ED masks to 0x4000, a folder. Every type other than folder
        // and regular file files nothing.
        const int32_t type = info.mode & kModeTypeMask;
        if (type == kModeDirectory) {
            FileFolder(info, InodeName(node, i), deleted);
        } else if (type == kModeRegular) {
            Record file = MakeRecord(info, InodeName(node, i), deleted, kDRFileTypeFile, &node);
            // A record that could not be made leaves this inode's waiting extents and links
            // pending.
            if (!file) continue;
            // Held before the pending extents are taken, because PlaceExtent finds the record by
            // inode number.
            m_records.HoldRecord(info.inodeId, file.Get());
            TakePendingExtents(info.inodeId);
            TakePendingLinks(info.inodeId, *file);
        }
    }
}

void CDRApfsLeafFiler::FileFolder(const tagBTreeNodeINodeInfo& info, const std::string& name, bool deleted)
{
    // Inodes 1 and 2 both stand for the root item, which the record filer supplies, so they get no
    // record of their own.
    if (info.inodeId == CDRApfsRecordFiler::kRootParentInode || info.inodeId == CDRApfsRecordFiler::kRootInode) return;
    const uint64_t known = m_records.GetFolderDataId(info.inodeId);
    // With no folder mapped for this inode, InsertFileInfo files a new folder record, and
    // InsertFolder maps and holds it.
    if (known == kDRNoId) {
        MakeRecord(info, name, deleted, kDRFileTypeFolder, nullptr);
        return;
    }
    // A folder whose item the store lost is passed over; the leaf's other
    // records are still filed.
    Record item = Record::Adopt(m_dataManager->GetFileInfo(static_cast<long long>(known)));
    if (!item) return;
    // An id that maps to a non-folder item gets a separate folder record.
    if (item->IsFolder() != 1) {
        MakeRecord(info, name, deleted, kDRFileTypeFolder, nullptr);
        return;
    }
    // Only a placeholder made for this inode takes the real name and parent. A named folder filed
    // already is left as it is, so reading the inode again files nothing.
    if (item->IsUnknownName()) m_records.SettlePlaceholder(*item, name, info.inodeId, info.parentId);
}

CDRRefPtr<IDRFileInfo> CDRApfsLeafFiler::MakeRecord(const tagBTreeNodeINodeInfo& info, const std::string& name,
                                                    bool deleted, eDRFileType type, IDRApfsBTreeNode* leaf)
{
    Record record = Record::Adopt(CreateFileInfo(type));
    if (!record) return nullptr;
    record->SetAccessTime(static_cast<uint64_t>(info.accessTime));
    record->SetCreateTime(static_cast<uint64_t>(info.createTime));
    record->SetModifyTime(static_cast<uint64_t>(info.changeTime));
    record->SetFileSize(info.sizeBytes);
    record->SetIsFileDeleted(deleted ? 1 : 0);
    record->SetIsOriginDeleted(deleted ? 1 : 0);
    // The inode number becomes the file position; PlaceLink reads parent folders' positions back.
    record->SetFilePosition(info.inodeId);
    record->SetFilePositionType(3);
    // Hard links compare their folder with the one the record is filed in.
    record->SetParentPosition(info.parentId);
    if (!name.empty()) record->SetFileName(name.c_str(), static_cast<int>(name.size()));
    if (leaf) KeepLeafDigest(*leaf, *record);
    m_records.GetFolderDataId(info.parentId);
    m_records.InsertFileInfo(record.Get(), info.inodeId, info.parentId);
    return record;
}

void CDRApfsLeafFiler::KeepLeafDigest(IDRApfsBTreeNode& leaf, IDRFileInfo& record)
{
    // The whole leaf stands for the inode: its records move within the node
    // and the node is written anew when any of them changes.
    int length = 0;
    const uint64_t hash = leaf.GetBytesHash(length);
    const int64_t offset = leaf.GetByteOffset();
    // Nothing is kept when the leaf reports no bytes or a negative offset.
    if (length > 0 && offset >= 0)
        KeepHashedRecordDigest(record, static_cast<uint64_t>(offset), hash, static_cast<uint64_t>(length));
}

void CDRApfsLeafFiler::TakePendingExtents(uint64_t inode)
{
    auto found = m_pending.find(inode);
    if (found == m_pending.end()) return;
    std::vector<tagBTreeNodeFileBlocksEx> waiting;
    // The list is swapped out so that extents refused again can be pushed back into the now-empty
    // list while the loop runs over the copy.
    waiting.swap(found->second.extents);
    for (const tagBTreeNodeFileBlocksEx& extent : waiting)
        if (!m_records.PlaceExtent(inode, extent, m_blockBytes)) found->second.extents.push_back(extent);
}

void CDRApfsLeafFiler::TakePendingLinks(uint64_t inode, IDRFileInfo& record)
{
    auto found = m_pending.find(inode);
    if (found == m_pending.end()) return;
    std::vector<tagSiblingInfoDrv> waiting;
    waiting.swap(found->second.links);
    for (const tagSiblingInfoDrv& link : waiting)
        if (!IsOwnName(record, link) && !PlaceLink(record, inode, link)) found->second.links.push_back(link);
}

void CDRApfsLeafFiler::FileLinks(IDRApfsBTreeNode& node)
{
    const int count = node.GetSiblingNum();
    for (int i = 0; i < count; ++i) {
        tagSiblingInfoEx read{};
        if (node.GetSiblingInfo(i, read) != 0) continue;
        const tagSiblingInfoDrv link{read.siblingId, read.parentId,
                                     std::string(read.name, strnlen(read.name, sizeof(read.name)))};
        CDRApfsRecordFiler::tagHeldRecord* held = m_records.FindRecord(read.inodeId);
        const Record record = held ? held->record : nullptr;
        // A link is placed when its inode's record is held and the link is either that record's
        // own name or taken by PlaceLink; otherwise it waits under the inode number.
        const bool placed = record && (IsOwnName(*record, link) || PlaceLink(*record, read.inodeId, link));
        if (!placed) m_pending[read.inodeId].links.push_back(link);
    }
}

bool CDRApfsLeafFiler::IsOwnName(IDRFileInfo& record, const tagSiblingInfoDrv& link)
{
    // Only a link under the same parent inode can repeat the record's own name.
    if (record.GetParentPosition() != link.parentInode) return false;
    std::vector<char> name(link.name.size() + 1, 0);
    // A filed name that does not come back with a return of 0 counts as different.
    return record.GetFileName(name.data(), static_cast<int>(name.size())) == 0 &&
           link.name == std::string(name.data(), strnlen(name.data(), name.size()));
}

bool CDRApfsLeafFiler::PlaceLink(IDRFileInfo& record, uint64_t inode, const tagSiblingInfoDrv& link)
{
    uint64_t parentPosition = link.parentInode;
    const uint64_t parentId = m_records.GetFolderDataId(link.parentInode);
    // For a parent folder not known yet, a placeholder named as the link is made under the unnamed
    // folder, with the parent inode as its position. The link waits only when even that fails.
    if (parentId == kDRNoId) {
        if (m_records.InsertParentFolder(link.name, link.parentInode, link.parentInode) == kDRNoId) return false;
    } else {
        Record parent = Record::Adopt(m_dataManager->GetFileInfo(static_cast<long long>(parentId)));
        if (!parent) return false;
        // A known parent's own filed position, when it has one, replaces the parent inode number
        // as the parent position.
        if (parent->GetFilePosition() != kDRNoId) parentPosition = parent->GetFilePosition();
    }
    // An entry of its own, so that each name keeps itself; the extents
    // placed later reach it through the held record.
    Record copy = Record::Adopt(CreateFileInfo(static_cast<int>(record.GetFileType())));
    if (!copy) return false;
    // The copy takes the source's fields. Its parent position and name are then overridden for
    // this link.
    copy->CopyFileInfo(&record);
    copy->SetParentPosition(parentPosition);
    if (!link.name.empty()) copy->SetFileName(link.name.c_str(), static_cast<int>(link.name.size()));
    m_records.InsertFileInfo(copy.Get(), inode, link.parentInode);
    m_records.AddLinkCopy(inode, copy.Get());
    return true;
}

}  // namespace NORV
