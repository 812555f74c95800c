// Turns the records of one APFS file-system leaf into file records: inodes of
// regular files and folders, the extents of files and the further names of
// hard-linked files. Extents and links that arrive before their inode wait
// here under the inode's number until a record of it is made.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "APFS/IDRApfsBTreeNode.h"
#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "FileSystem/CDRFileSystemApfs.h"
#include "Scaner/CDRApfsRecordFiler.h"

namespace NORV {

// A further name of a hard-linked inode.
struct tagSiblingInfoDrv {
    uint64_t linkId;
    uint64_t parentInode;
    std::string name;
};

// What waits for an inode's record.
struct tagApfsFileInfoDrv {
    std::vector<tagBTreeNodeFileBlocksEx> extents;
    std::vector<tagSiblingInfoDrv> links;
};

class CDRApfsLeafFiler {
public:
    // blockBytes: the volume's block, which file sizes are rounded up to.
    CDRApfsLeafFiler(CDRApfsRecordFiler& records, IDRDataManager* dataManager, uint64_t blockBytes);

    // Files every record of a file-system leaf; deleted marks the records of
    // a leaf the object map no longer reaches.
    void FileLeaf(IDRApfsBTreeNode& node, bool deleted);
    // Drops what still waits.
    void Clear() { m_pending.clear(); }

private:
    void FileExtents(IDRApfsBTreeNode& node);
    void FileInodes(IDRApfsBTreeNode& node, bool deleted);
    void FileFolder(const tagBTreeNodeINodeInfo& info, const std::string& name, bool deleted);
    void FileLinks(IDRApfsBTreeNode& node);
    // A record made from an inode and filed, with the digest of the leaf
    // that holds the inode when given; null when none could be made.
    CDRRefPtr<IDRFileInfo> MakeRecord(const tagBTreeNodeINodeInfo& info, const std::string& name, bool deleted,
                                      eDRFileType type, IDRApfsBTreeNode* leaf);
    // Keeps the leaf's bytes as the record the scan read for the file, where
    // the leaf was read on the device; nothing for a leaf found elsewhere.
    static void KeepLeafDigest(IDRApfsBTreeNode& leaf, IDRFileInfo& record);
    // Gives the new record of inode what waited for it.
    void TakePendingExtents(uint64_t inode);
    void TakePendingLinks(uint64_t inode, IDRFileInfo& record);
    // The link is the name the record is filed under already.
    static bool IsOwnName(IDRFileInfo& record, const tagSiblingInfoDrv& link);
    // Files an entry of the record under the link's name and folder; false
    // when the link must wait (no parent folder could be found or made).
    bool PlaceLink(IDRFileInfo& record, uint64_t inode, const tagSiblingInfoDrv& link);

    CDRApfsRecordFiler& m_records;
    CDRRefPtr<IDRDataManager> m_dataManager;
    uint64_t m_blockBytes;
    std::unordered_map<uint64_t, tagApfsFileInfoDrv> m_pending;
};

}  // namespace NORV
