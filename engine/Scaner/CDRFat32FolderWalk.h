// Walks the folder tree of a listed FAT32 volume from its root, deleted
// entries included, and files every entry through the record store. Each
// folder is read along its cluster chain, one cluster at a time; a folder's
// length is that of its chain, since FAT32 records no size for folders.
//
// The disk is hostile: a chain ends at a cluster it has met before, at an
// end mark or at a cluster outside the volume, and no folder is longer than
// the 65536 entries FAT allows; a folder is walked only once (the store
// marks it read), so folders that name an ancestor end the walk instead of
// looping. The walk keeps a list of folders still to read,
// never a recursion, so the depth of the tree costs no stack.
#pragma once

#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "Scaner/CDRFatRecordStore.h"

namespace NORV {

class IDRFileSystem;
class IDRFileStream;
class CDRFat32Fdt;

class CDRFat32FolderWalk {
public:
    CDRFat32FolderWalk(IDRFileSystem& fileSystem, CDRFatRecordStore& store, CDRFatRecordStore::FileFiled onFile,
                       int bytesPerSector);

    // Bytes of the cluster chain from firstCluster, bounded as above; 0 for a
    // cluster outside the volume.
    unsigned long long ChainBytes(unsigned long long firstCluster);
    // The root folder's record: type 3, named "Root", its position and index
    // the root cluster, its size its chain's.
    CDRRefPtr<IDRFileInfo> MakeRootRecord(unsigned long long rootItemId);
    // Reads `root`'s entries and, with descend, every folder below it, and
    // then every folder the store knows (by name from a carved block, or as
    // a placeholder) whose own entries were never filed; 0, or -1 when the
    // root cannot be read.
    int Walk(IDRFileInfo& root, bool descend);

private:
    using Record = CDRRefPtr<IDRFileInfo>;

    // A folder record to walk: its position and index the cluster, its size its chain's.
    Record FolderRecord(unsigned long long firstCluster, const char* name);
    // Walks the folders in `pending` (the last first) and every new folder below them.
    void WalkPending(std::vector<Record>& pending, bool descend);
    void ReadUnreadFolders();

    // One block of a folder's entries as read: its bytes, their entries, and
    // where they lie in the folder's stream.
    struct tagFolderBlock {
        const uint8_t* bytes;
        CDRFat32Fdt& entries;
        IDRFileStream& stream;
        unsigned long long offset;
    };

    unsigned long long ClusterBytes() const;
    // Reads one folder; its new subfolders are appended to found in entry order.
    int WalkFolder(IDRFileInfo& folder, bool isRoot, bool descend, std::vector<Record>& found);
    // Decodes the entries of one block from slot; the first unhandled slot,
    // or -1 at the folder's end.
    int DecodeBlock(const tagFolderBlock& block, int slot, int slots, bool lastBlock, IDRFileInfo& folder, bool descend,
                    std::vector<Record>& found);
    void HandleEntry(IDRFileInfo& entry, IDRFileInfo& folder, bool descend, std::vector<Record>& found);
    void NamePlaceholder(unsigned long long id, IDRFileInfo& entry);

    IDRFileSystem& m_fileSystem;
    CDRFatRecordStore& m_store;
    CDRFatRecordStore::FileFiled m_onFile;
    unsigned long long m_bytesPerSector;
    unsigned long long m_sectorsPerCluster;
};

}  // namespace NORV
