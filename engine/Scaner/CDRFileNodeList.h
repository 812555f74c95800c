// A group of carved structure nodes that may belong to one lost volume. It
// tracks its extent on the device, locks itself once carving has passed it,
// then turns its directory nodes into records for the driver that adopts it.
#pragma once

#include <list>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Common/CDRReference.h"
#include "FileParser/IDRFileNodeList.h"
#include "Scaner/IDRFileSystemDrv.h"

namespace NORV {

class CDRFileNodeList : public IDRFileNodeList, public CDRReference {
public:
    static constexpr unsigned long long kNone = ~0ull;

    CDRFileNodeList(unsigned long long closestBootOffset, unsigned long long closestNomalPartitionOffset);
    ~CDRFileNodeList() override;
    CDRFileNodeList(const CDRFileNodeList&) = delete;
    CDRFileNodeList& operator=(const CDRFileNodeList&) = delete;

    // "IDRFileNodeListInterface", "IDRUnknownInterface", "IDRReferenceInterface".
    void* GetInterface(const char* name) override;

    IDRFileNode* GetNextNode(IDRFileNode* node) override;
    IDRFileNode* GetPreNode(IDRFileNode* node) override;
    int InsertNode(IDRFileNode* after, IDRFileNode* node, bool atHead) override;
    bool RemoveNode(IDRFileNode* node) override;
    IDRFileNode* GetHeadNode() override;
    IDRFileNode* GetTailNode() override;
    IDRFileNode* GetNodeFromIndex(unsigned long long) override { return nullptr; }
    int ListSize() override;
    int GetNodeGroupType(IDRFileNode* node) override;
    int GetNodeListGroupType() override;
    void SetNodeListGroupType(int type) override;
    int GetCurrentTestFileSystemIndex() override { return -1; }
    int GetUnReadyNodeNum() override;
    void AddReadyNodeNum(int count) override;
    int GetGroupIndex() override;
    void SetGroupIndex(int index) override;
    bool IsGroupLockNum() override;
    bool LockGroupNum(unsigned long long boundary) override;
    int IsFileSystemDrvExist(IDRFileSystemDrv* driver) override;
    int SetFileSystemDrv(IDRFileSystemDrv* driver) override;
    int GetFileSystem(IDRFileSystem** out, int capacity, unsigned long long offset) override;
    unsigned long long GetFileSystemType() override;
    unsigned long long GetMinOffset() override;
    unsigned long long GetMaxOffset() override;
    int IsUnKnownPartitionTest() override;
    void SetUnKnownPartitionTest(int word) override;
    void LockForInsertAfter() override;
    bool IsLockForInsertAfter() override;
    void Clear() override;
    void SetNodeListStat(int state) override;
    int ChangeListNode2FileInfo() override;
    void CheckNodeFileInfo2FileSystemDrv(IDRFileSystemDrv* driver) override;
    bool IsSupportTest(unsigned long long offset) override;
    unsigned long long GetPartitionOffset(int index) override;
    unsigned long long GetClosestBootOffset() override;
    unsigned long long GetClosestNomalPartitionOffset() override;
    bool CanTerminalList(unsigned long long offset) override;

private:
    using NodeList = std::list<IDRFileNode*>;  // one reference per entry

    int GroupTypeAfter(IDRFileNode& last, IDRFileNode& node) const;
    void NoteFirstNode(IDRFileNode& node, unsigned long long position);
    void CollectPartitionOffsets();
    void TakeNodeRecords(IDRFileNode& node, std::vector<FILE_NODE_INFO>& out);
    int OfferNodes(IDRFileSystemDrv& driver, int mode, bool offsetMatched);
    void HandRecords(IDRFileSystemDrv& driver);
    void ClearNodes();
    void ClearDrivers();
    void ClearRecords();

    // The node lock guards the nodes, the records and every counter and
    // flag; the driver lock the driver map. Both are taken again by the same
    // thread while a driver removes nodes it took. Node lock before driver lock.
    std::recursive_mutex m_nodeLock;
    std::recursive_mutex m_driverLock;
    std::vector<FILE_NODE_INFO> m_pendingRecords;
    std::vector<unsigned long long> m_partitionOffsets;
    std::vector<FILE_NODE_INFO> m_records;
    int m_groupType = 0;
    int m_readyCount = 0;
    int m_nodeCount = 0;
    int m_groupIndex = -1;
    int m_filterState = FILE_NODE_LIST_FILTER_STAT_UNTESTED;
    int m_unknownTestWord = 0;
    bool m_insertAfterLocked = false;
    int m_minNodeCount = 1;
    bool m_locked = false;
    bool m_converted = false;
    bool m_offsetsCollected = false;
    bool m_supportTest = false;
    bool m_terminalCapable = false;
    int m_recordMode = -1;
    unsigned long long m_lastLockOffset = kNone;
    unsigned long long m_minPosition = kNone;
    unsigned long long m_maxPosition = kNone;
    unsigned long long m_fileSystemType = kNone;
    unsigned long long m_lastMinDistance = kNone;
    unsigned long long m_closestBootOffset;
    unsigned long long m_closestNomalPartitionOffset;
    unsigned long long m_terminalOffset = kNone;
    NodeList m_nodes;
    std::unordered_map<IDRFileNode*, NodeList::iterator> m_placeOf;
    std::map<IDRFileSystemDrv*, int> m_drivers;  // one reference per key
};

}  // namespace NORV
