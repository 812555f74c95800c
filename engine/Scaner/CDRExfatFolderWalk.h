// Walks the folder tree of a listed exFAT volume from its root, depth first,
// and files every entry set (live or deleted) straight into the data
// manager. The open folders form an explicit stack, each held whole in
// memory: no recursion, and the stack's buffers together stay under a fixed
// budget, so a hostile tree can neither exhaust the thread's stack nor its
// memory. A folder open on the path carries mark 1, so an entry that names
// it again (a loop) is not followed.
//
// Between entry sets the walk asks its task: a pause or a task not started
// yet is waited out, a stop or forced exit ends the walk with what was
// filed so far.
#pragma once

#include <cstdint>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "Scaner/CDRFatRecordStore.h"

namespace NORV {

class CDRExfatScanMarks;
class CDRSectorReader;
class CDRTaskCtrl;
class IDRFileSystem;

class CDRExfatFolderWalk {
public:
    CDRExfatFolderWalk(IDRFileSystem& fileSystem, CDRFatRecordStore& store, CDRExfatScanMarks& marks, CDRTaskCtrl* task,
                       CDRFatRecordStore::FileFiled onFile, int bytesPerSector, unsigned long long fatEntryCount);

    // The root folder's record: type 3, named "Root", its position and index
    // the root cluster, its size that of its chain (at most 4097 clusters).
    CDRRefPtr<IDRFileInfo> MakeRootRecord(unsigned long long rootItemId);
    // 0 when the walk ran to its end, found no root folder or was stopped;
    // -1 when it cannot start or a folder cannot be held.
    int Walk(IDRFileInfo& root);

private:
    using Record = CDRRefPtr<IDRFileInfo>;
    struct tagOpenFolder;

    enum class eGate { Go, End };

    // Waits while the task is paused or idle; End for a stop or forced exit.
    eGate AskTask();
    unsigned long long ClusterBytes() const { return m_clusterBytes; }
    // The cluster after `cluster` when marking and mapping a file's clusters:
    // consecutive where the table names none or the bitmap says free.
    unsigned long long NextForMarking(unsigned long long cluster);
    // Reads length bytes of a folder from byteOffset (a whole number of
    // clusters): along its FAT chain, or as one extent without one. Bytes no
    // cluster supplies stay as they were. False when the device cannot be read.
    // The clusters read are appended to `clusters` in folder order.
    bool ReadFolder(unsigned long long firstCluster, bool noFatChain, unsigned long long byteOffset,
                    unsigned long long length, uint8_t* dest, std::vector<unsigned long long>& clusters);
    bool ReadClusters(unsigned long long firstCluster, unsigned long long count, uint8_t* dest);
    unsigned long long RootChainBytes();
    bool IsFolderContent(std::vector<uint8_t>& bytes, unsigned long long cluster);
    unsigned long long ParentPositionOf(IDRFileInfo& folder) const;
    // One entry set at the current folder's next slot; false ends the folder.
    bool TakeEntrySet(std::vector<tagOpenFolder>& stack, int& result);
    // Keeps on `entry` the digest of its set, `used` entries from `slot` of
    // the folder, when they lie in consecutive clusters.
    void KeepSetDigest(const tagOpenFolder& folder, unsigned long long slot, int used, IDRFileInfo& entry);
    // Files a decoded entry; true when it was filed.
    bool FileEntry(IDRFileInfo& entry, tagOpenFolder& folder, bool folderDeleted);
    void MarkFileClusters(IDRFileInfo& entry);
    // Opens a folder entry whose cluster no folder has yet; false when the
    // walk must end (-1).
    bool OpenFolder(IDRFileInfo& entry, unsigned long long resumeBytes, std::vector<tagOpenFolder>& stack);
    void MapFolderClusters(unsigned long long first, unsigned long long sizeBytes, unsigned long long id);
    void CloseFolder(std::vector<tagOpenFolder>& stack);

    IDRFileSystem& m_fileSystem;
    CDRFatRecordStore& m_store;
    CDRExfatScanMarks& m_marks;
    CDRTaskCtrl* m_task;
    CDRFatRecordStore::FileFiled m_onFile;
    unsigned long long m_bytesPerSector;
    unsigned long long m_clusterBytes;
    unsigned long long m_fatEntryCount;
    unsigned long long m_dataStartBytes = 0;
    unsigned long long m_deviceBytes = 0;
    unsigned long long m_heldBytes = 0;  // folder buffers on the stack
    CDRRefPtr<IDRUnknown> m_handle;
};

}  // namespace NORV
