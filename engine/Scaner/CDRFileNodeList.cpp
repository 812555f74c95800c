/*
 * Holds one group of carved nodes in list order, with a map from each node to its place in the
 * list, and takes one reference to each node it holds. Once the group is locked and every node is
 * reported ready, it reads the nodes' partition offsets and support answer once and turns the
 * nodes past the first m_recordMode into file-info records. SetFileSystemDrv offers the nodes to a
 * file-system driver, removes those a taking driver claims, hands the records over and remembers
 * the driver with the resulting filter state. m_nodeLock guards the nodes and group state and
 * m_driverLock the driver map; where both are held, the node lock is taken first.
 */
#include "Scaner/CDRFileNodeList.h"

#include <algorithm>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/IDRFileNode.h"
#include "FileParser/IDRFileParser.h"
#include "FileSystem/IDRFileSystem.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr unsigned long long kNone = CDRFileNodeList::kNone;
// Nodes of one kind that group without being continuous.
constexpr int kGroupTypeSameKind = 5;
// Continuous nodes without indexes lie whole pages apart.
constexpr unsigned long long kNodeAlignBytes = 4096;
// Driver modes in which a driver takes the nodes it accepts away from the group.
constexpr int kModeTaking = 0x87;
// Driver modes whose volume end lets the group terminate.
constexpr int kModeTerminating = 0x1 | 0x2;
// Driver answers to InsertParserNode.
constexpr int kAnswerTaken = 0;
constexpr int kAnswerKept = 1;
constexpr int kAnswerTakenNear = 4;
constexpr int kAnswerWholeList = 5;
// A node yields a handful of records (a directory block's entries); far more
// is a damaged parser, not a directory.
constexpr int kMaxRecordsPerNode = 1 << 16;
// GetPartitionOffset answers: the end of the offsets, and one to skip.
constexpr long long kOffsetsEnd = -1;
constexpr long long kOffsetSkipped = -2;

// Answers 0, 1, 4 and 5 count a node as taken; -1 and any other answer do not.
bool IsTaken(int answer)
{
    return answer == kAnswerTaken || answer == kAnswerKept || answer == kAnswerTakenNear || answer == kAnswerWholeList;
}

// A node that is not a parser has no type and yields kNone; the long long step sign-extends a
// negative type.
unsigned long long FileSystemTypeOf(IDRFileNode& node)
{
    IDRFileParser* parser = dynamic_cast<IDRFileParser*>(&node);
    if (!parser) return kNone;
    return static_cast<unsigned long long>(static_cast<long long>(parser->GetFileSystemType()));
}

// Each record holds one reference of its own, taken in TakeNodeRecords; adopting it into a
// temporary drops it.
void ReleaseRecords(std::vector<FILE_NODE_INFO>& records)
{
    for (FILE_NODE_INFO& entry : records) CDRRefPtr<IDRFileInfo>::Adopt(entry.record);
    records.clear();
}

}  // namespace

CDRFileNodeList::CDRFileNodeList(unsigned long long closestBootOffset, unsigned long long closestNomalPartitionOffset)
    : m_closestBootOffset(closestBootOffset), m_closestNomalPartitionOffset(closestNomalPartitionOffset)
{
}

// Clear lets go of the nodes, drivers and current records; pending records are released
// separately.
CDRFileNodeList::~CDRFileNodeList()
{
    Clear();
    ReleaseRecords(m_pendingRecords);
}

void* CDRFileNodeList::GetInterface(const char* name)
{
    IDRFileNodeList* self = this;
    IDRUnknown* root = self;
    return FindInterface(name, static_cast<CDRReference*>(this), root, {{kIDRFileNodeListInterface, self}});
}

// Only a node held by this list has neighbours; the node returned carries one reference for the
// caller.
IDRFileNode* CDRFileNodeList::GetNextNode(IDRFileNode* node)
{
    Lock lock(m_nodeLock);
    auto place = m_placeOf.find(node);
    if (place == m_placeOf.end()) return nullptr;
    auto next = std::next(place->second);
    return next == m_nodes.end() ? nullptr : CDRRefPtr<IDRFileNode>::Share(*next).Detach();
}

IDRFileNode* CDRFileNodeList::GetPreNode(IDRFileNode* node)
{
    Lock lock(m_nodeLock);
    auto place = m_placeOf.find(node);
    if (place == m_placeOf.end() || place->second == m_nodes.begin()) return nullptr;
    return CDRRefPtr<IDRFileNode>::Share(*std::prev(place->second)).Detach();
}

int CDRFileNodeList::InsertNode(IDRFileNode* after, IDRFileNode* node, bool atHead)
{
    Lock lock(m_nodeLock);
    // Refused when the group is locked, the node is null, already placed in a list (its node
    // pointer set) or already in this one.
    if (m_locked || !node || node->GetNodePtr() || m_placeOf.count(node)) return 0;
    const unsigned long long type = FileSystemTypeOf(*node);
    const unsigned long long position = node->GetNodePosition();
    const bool first = m_nodes.empty();
    // An after node that is not in the list is ignored: the node then goes to the head when atHead
    // is set or the list is empty, and to the end otherwise.
    auto afterPlace = after ? m_placeOf.find(after) : m_placeOf.end();
    // The node's group-type test gets the node it follows, or the former head when it goes in
    // front; a node appended at the end gets none.
    IDRFileNode* neighbour = nullptr;
    NodeList::iterator place;
    const bool placed = TarskBased::Guarded(TARSK_HERE, false, [&] {
        if (afterPlace != m_placeOf.end()) {
            neighbour = after;
            place = m_nodes.insert(std::next(afterPlace->second), node);
        } else if (atHead || first) {
            neighbour = first ? nullptr : m_nodes.front();
            place = m_nodes.insert(m_nodes.begin(), node);
        } else {
            place = m_nodes.insert(m_nodes.end(), node);
        }
        // Without this the list would hold a node the map cannot find; the list entry is removed
        // before the failure travels on.
        try {
            m_placeOf.emplace(node, place);
        } catch (...) {
            m_nodes.erase(place);
            throw;
        }
        return true;
    });
    // When Guarded yields its fallback, nothing about the node has been counted or changed.
    if (!placed) return 0;
    ++m_nodeCount;
    m_lastMinDistance = node->GetMinDistance();
    // The node keeps the address of its own list slot, which marks it as placed for later inserts.
    node->SetNodePtr(&*place);
    if (first) {
        NoteFirstNode(*node, position);
    } else {
        m_minPosition = std::min(m_minPosition, position);
        m_maxPosition = m_maxPosition == kNone ? position : std::max(m_maxPosition, position);
    }
    // The list holds one reference per node, dropped by RemoveNode.
    CDRRefPtr<IDRFileNode>::Share(node).Detach();
    node->SetGroupList(this);
    const int groupType = node->GetNodeGroupType(neighbour);
    // Only an answer other than single changes the list's group type, so the last such answer
    // wins.
    if (groupType != FILE_NODE_GROUP_TYPE_SINGLE) m_groupType = groupType;
    // The type comes from the first node that has one; a first node that is not a parser leaves it
    // unset.
    if (m_fileSystemType == kNone) m_fileSystemType = type;
    return 1;
}

// The first node sets the rules of the whole group: its minimum node count, its record mode and
// whether it may end at a volume's end.
void CDRFileNodeList::NoteFirstNode(IDRFileNode& node, unsigned long long position)
{
    m_minPosition = position;
    m_maxPosition = position;
    m_minNodeCount = node.GetMinNodes();
    m_recordMode = node.GetSupportFileNodeInfoMode();
    m_terminalCapable = node.IsSupprtOffsetEndTerminal() && node.IsWholeList();
}

bool CDRFileNodeList::RemoveNode(IDRFileNode* node)
{
    Lock lock(m_nodeLock);
    if (m_nodes.empty() || !node) return false;
    auto place = m_placeOf.find(node);
    // A node not in the list counts as removed; false comes only for a null node or an empty list.
    if (place == m_placeOf.end()) return true;
    m_nodes.erase(place->second);
    m_placeOf.erase(place);
    node->SetNodePtr(nullptr);
    // GetGroupList returns a reference, adopted here; the node's link is cleared only when it
    // names this list.
    CDRRefPtr<IDRFileNodeList> named = CDRRefPtr<IDRFileNodeList>::Adopt(node->GetGroupList());
    if (named.Get() == this) node->SetGroupList(nullptr);
    // Drops the list's own reference, taken in InsertNode; it comes last since it may be the
    // node's final one.
    CDRRefPtr<IDRFileNode>::Adopt(node);
    return true;
}

IDRFileNode* CDRFileNodeList::GetHeadNode()
{
    Lock lock(m_nodeLock);
    return m_nodes.empty() ? nullptr : CDRRefPtr<IDRFileNode>::Share(m_nodes.front()).Detach();
}

IDRFileNode* CDRFileNodeList::GetTailNode()
{
    Lock lock(m_nodeLock);
    return m_nodes.empty() ? nullptr : CDRRefPtr<IDRFileNode>::Share(m_nodes.back()).Detach();
}

int CDRFileNodeList::ListSize()
{
    Lock lock(m_nodeLock);
    return static_cast<int>(m_nodes.size());
}

int CDRFileNodeList::GetNodeGroupType(IDRFileNode* node)
{
    if (!node) return FILE_NODE_GROUP_TYPE_NONE;
    Lock lock(m_nodeLock);
    // After LockForInsertAfter no node continues the group.
    if (m_insertAfterLocked) return FILE_NODE_GROUP_TYPE_SINGLE;
    if (m_nodes.empty()) return node->GetNodeGroupType(nullptr);
    CDRRefPtr<IDRFileNode> last = CDRRefPtr<IDRFileNode>::Share(m_nodes.back());
    return GroupTypeAfter(*last, *node);
}

int CDRFileNodeList::GroupTypeAfter(IDRFileNode& last, IDRFileNode& node) const
{
    const bool sameKind = node.GetNodeType() == last.GetNodeType();
    const unsigned long long index = node.GetNodeIndex();
    const unsigned long long lastIndex = last.GetNodeIndex();
    bool continuous = false;
    // Both indexed: continuous only when consecutive, as 7 after 6.
    if (index != kNone && lastIndex != kNone) {
        continuous = index == lastIndex + 1;
    } else if (sameKind) {
        const unsigned long long position = node.GetNodePosition();
        const unsigned long long lastPosition = last.GetNodePosition();
        // Unindexed nodes of one kind must be at least the last node's maximum distance apart and
        // a whole number of pages apart: last at 8192 with maximum distance 4096, node at 16384,
        // gap 8192 is 2 pages, so continuous.
        continuous = position >= lastPosition && position - lastPosition >= last.GetMaxDistance() &&
                     (position - lastPosition) % kNodeAlignBytes == 0;
    } else {
        // Unindexed nodes of different kinds count as continuous but fail the kind test.
        continuous = true;
    }
    // Run and volume groups need continuity and the same kind, table groups and kGroupTypeSameKind
    // the same kind only; any other group type makes the node single.
    switch (m_groupType) {
    case FILE_NODE_GROUP_TYPE_RUN:
    case FILE_NODE_GROUP_TYPE_VOLUME: return continuous && sameKind ? m_groupType : FILE_NODE_GROUP_TYPE_SINGLE;
    case FILE_NODE_GROUP_TYPE_TABLE:
    case kGroupTypeSameKind: return sameKind ? m_groupType : FILE_NODE_GROUP_TYPE_SINGLE;
    default: return FILE_NODE_GROUP_TYPE_SINGLE;
    }
}

int CDRFileNodeList::GetNodeListGroupType()
{
    Lock lock(m_nodeLock);
    return m_groupType;
}

void CDRFileNodeList::SetNodeListGroupType(int type)
{
    Lock lock(m_nodeLock);
    m_groupType = type;
}

int CDRFileNodeList::GetUnReadyNodeNum()
{
    Lock lock(m_nodeLock);
    if (m_converted) return 0;
    // Clamped at zero; a converted group reports no node unready.
    return std::max(0, m_nodeCount - m_readyCount);
}

void CDRFileNodeList::AddReadyNodeNum(int count)
{
    Lock lock(m_nodeLock);
    m_readyCount += count;
    // Whichever comes last, the lock or the last ready node, triggers the offsets and the
    // conversion; both do nothing before then.
    CollectPartitionOffsets();
    ChangeListNode2FileInfo();
}

int CDRFileNodeList::GetGroupIndex()
{
    Lock lock(m_nodeLock);
    return m_groupIndex;
}

void CDRFileNodeList::SetGroupIndex(int index)
{
    Lock lock(m_nodeLock);
    m_groupIndex = index;
}

bool CDRFileNodeList::IsGroupLockNum()
{
    Lock lock(m_nodeLock);
    return m_locked;
}

bool CDRFileNodeList::LockGroupNum(unsigned long long boundary)
{
    Lock lock(m_nodeLock);
    if (m_locked) {
        // Already locked: only the conversion is tried again, and the lock is reported held.
        ChangeListNode2FileInfo();
        return true;
    }
    // The boundary must be known, not before the group's highest position, and never go back from
    // an earlier attempt's boundary, which is kept even when the lock is then refused.
    if (boundary == kNone || boundary < m_maxPosition) return false;
    if (m_lastLockOffset != kNone && boundary < m_lastLockOffset) return false;
    m_lastLockOffset = boundary;
    // A group short of nodes waits while its next node could still come.
    if (static_cast<int>(m_nodes.size()) < m_minNodeCount && boundary - m_maxPosition < m_lastMinDistance) {
        return false;
    }
    m_locked = true;
    CollectPartitionOffsets();
    ChangeListNode2FileInfo();
    return true;
}

// Runs under the caller's node lock, as AddReadyNodeNum and LockGroupNum hold it.
void CDRFileNodeList::CollectPartitionOffsets()
{
    // A node knows where its volume starts once it has been parsed; the
    // group is read once, when it is closed and every node is parsed.
    if (!m_locked || m_offsetsCollected || m_readyCount < m_nodeCount) return;
    m_offsetsCollected = true;
    std::vector<unsigned long long> offsets;
    bool offsetsDone = false;
    bool supportDone = false;
    for (IDRFileNode* node : m_nodes) {
        if (!offsetsDone) {
            // Offsets are gathered until a node answers kOffsetsEnd; skipped, negative and
            // too-late answers are left out.
            const long long offset = node->GetPartitionOffset();
            if (offset == kOffsetsEnd) {
                offsetsDone = true;
            } else if (offset != kOffsetSkipped && offset >= 0 &&
                       static_cast<unsigned long long>(offset) <= node->GetNodePosition()) {
                // A volume cannot start after one of its own structures.
                offsets.push_back(static_cast<unsigned long long>(offset));
            }
        }
        if (!supportDone) {
            // The first node with a non-negative answer decides the group's support test.
            const int support = node->IsSupportTest(kNone);
            if (support >= 0) {
                m_supportTest = support != 0;
                supportDone = true;
            }
        }
        if (offsetsDone && supportDone) break;
    }
    // A walk that found no offset leaves m_partitionOffsets unchanged.
    if (!offsets.empty()) m_partitionOffsets = std::move(offsets);
}

int CDRFileNodeList::ChangeListNode2FileInfo()
{
    Lock lock(m_nodeLock);
    // Converts once, only in record mode, after the lock, when all nodes are ready and at least
    // m_recordMode nodes are held.
    if (m_recordMode <= 0 || !m_locked || m_readyCount < m_nodeCount || m_converted ||
        static_cast<int>(m_nodes.size()) < m_recordMode) {
        return -1;
    }
    std::vector<CDRRefPtr<IDRFileNode>> converting;
    int skipped = 0;
    // The first m_recordMode nodes stay as nodes; with record mode 2 and 5 nodes, the last 3 are
    // converted. They are copied with references first because RemoveNode changes m_nodes.
    for (IDRFileNode* node : m_nodes) {
        if (skipped < m_recordMode) {
            ++skipped;
            continue;
        }
        converting.push_back(CDRRefPtr<IDRFileNode>::Share(node));
    }
    for (const CDRRefPtr<IDRFileNode>& node : converting) {
        const size_t before = m_pendingRecords.size();
        TakeNodeRecords(*node, m_pendingRecords);
        // Only a node that gave records leaves the list; one with none stays.
        if (m_pendingRecords.size() > before) RemoveNode(node.Get());
    }
    // The new records replace the old, which are released; after the swap m_pendingRecords holds
    // the emptied vector.
    ReleaseRecords(m_records);
    m_records.swap(m_pendingRecords);
    m_converted = true;
    return 0;
}

void CDRFileNodeList::TakeNodeRecords(IDRFileNode& node, std::vector<FILE_NODE_INFO>& out)
{
    // Stops at the first index that yields no file-info record, or at the cap.
    for (int i = 0; i < kMaxRecordsPerNode; ++i) {
        CDRRefPtr<IDRUnknown> info = CDRRefPtr<IDRUnknown>::Adopt(node.GetFileInfos(i));
        IDRFileInfo* record = info ? dynamic_cast<IDRFileInfo*>(info.Get()) : nullptr;
        if (!record) return;
        FILE_NODE_INFO entry;
        // The node's first record is the directory itself, the others its entries.
        entry.index = i == 0 ? node.GetNodeIndex() : record->GetFileIndex();
        entry.parentIndex = i == 0 ? node.GetNodeParentIndex() : node.GetNodeIndex();
        // Each entry holds its own reference, released by ReleaseRecords.
        entry.record = CDRRefPtr<IDRFileInfo>::Share(record).Detach();
        out.push_back(entry);
    }
}

int CDRFileNodeList::IsFileSystemDrvExist(IDRFileSystemDrv* driver)
{
    {
        Lock lock(m_nodeLock);
        // A consumed group answers so for any driver, null included.
        if (m_filterState == FILE_NODE_LIST_FILTER_STAT_CONSUMED) return FILE_NODE_LIST_FILTER_STAT_CONSUMED;
    }
    Lock lock(m_driverLock);
    // Null asks whether any driver is recorded: 0 for none, -1 otherwise.
    if (!driver) return m_drivers.empty() ? 0 : -1;
    auto known = m_drivers.find(driver);
    // A known driver's answer is the filter state recorded when it first took nodes.
    return known == m_drivers.end() ? FILE_NODE_LIST_FILTER_STAT_UNKNOWN_DRV : known->second;
}

int CDRFileNodeList::SetFileSystemDrv(IDRFileSystemDrv* driver)
{
    if (!driver) return -1;
    Lock lock(m_nodeLock);
    if (m_filterState == FILE_NODE_LIST_FILTER_STAT_CONSUMED) return m_filterState;
    const int mode = driver->GetFileSystemMode();
    unsigned long long start = 0;
    unsigned long long end = 0;
    driver->GetStartEnd(start, end);
    // An offset matches when it equals the driver's start; a matched offset is cleared below so no
    // later driver matches it. A group given neither offset counts as matched for every driver.
    const bool bootMatch = m_closestBootOffset != kNone && m_closestBootOffset == start;
    const bool partitionMatch = m_closestBootOffset != kNone && m_closestNomalPartitionOffset == start;
    const bool noneSet = m_closestBootOffset == kNone && m_closestNomalPartitionOffset == kNone;
    const int taken = OfferNodes(*driver, mode, bootMatch || partitionMatch || noneSet);
    if (bootMatch) m_closestBootOffset = kNone;
    if (partitionMatch) m_closestNomalPartitionOffset = kNone;
    // A driver that took nothing changes nothing and is not recorded.
    if (taken == 0) return m_filterState;
    HandRecords(*driver);
    m_filterState = FILE_NODE_LIST_FILTER_STAT_TAKEN;
    // A taking driver that emptied the list consumes the group: the other drivers and the records
    // are let go, and this driver is then recorded alone with the consumed state.
    if ((mode & kModeTaking) && m_nodes.empty()) {
        m_filterState = FILE_NODE_LIST_FILTER_STAT_CONSUMED;
        ClearDrivers();
        ClearRecords();
    } else if (!m_nodes.empty() && (mode & kModeTerminating) && end != 0 && end != kNone) {
        // The terminal offset is the highest end given by a terminating-mode driver; ends of 0 and
        // kNone are ignored.
        m_terminalOffset = m_terminalOffset == kNone ? end : std::max(m_terminalOffset, end);
    }
    Lock drivers(m_driverLock);
    // A driver is recorded and referenced once; a later call keeps its first state.
    if (m_drivers.emplace(driver, m_filterState).second) CDRRefPtr<IDRFileSystemDrv>::Share(driver).Detach();
    return m_filterState;
}

int CDRFileNodeList::OfferNodes(IDRFileSystemDrv& driver, int mode, bool offsetMatched)
{
    // A referenced snapshot, since removing taken nodes changes m_nodes during the walk.
    std::vector<CDRRefPtr<IDRFileNode>> nodes;
    for (IDRFileNode* node : m_nodes) nodes.push_back(CDRRefPtr<IDRFileNode>::Share(node));
    int taken = 0;
    bool wholeListTaken = false;
    bool wholeListSeen = false;
    for (const CDRRefPtr<IDRFileNode>& node : nodes) {
        const bool wholeList = node->IsWholeList();
        int answer = 0;
        // The first whole-list node's answer decides the rest: if it was kAnswerWholeList, later
        // whole-list nodes count as taken without asking the driver.
        if (wholeList && wholeListTaken) {
            answer = kAnswerWholeList;
        } else {
            answer = driver.InsertParserNode(node.Get());
            if (wholeList && !wholeListSeen) wholeListTaken = answer == kAnswerWholeList;
        }
        if (wholeList) wholeListSeen = true;
        // A refusal (-1) for a whole-list node ends the offer.
        if (answer == -1 && wholeList) break;
        if (!IsTaken(answer)) continue;
        ++taken;
        // Only a driver in a taking mode removes nodes: those taken outright or as a whole list,
        // and near-taken ones only when the driver's start matched an offset; kept nodes stay.
        const bool leaves =
            (answer == kAnswerTaken || answer == kAnswerWholeList || (answer == kAnswerTakenNear && offsetMatched)) &&
            (mode & kModeTaking);
        if (leaves) RemoveNode(node.Get());
    }
    return taken;
}

void CDRFileNodeList::HandRecords(IDRFileSystemDrv& driver)
{
    if (m_records.empty()) return;
    // The pointers reach into m_records and hold only for the call.
    std::vector<FILE_NODE_INFO*> entries;
    entries.reserve(m_records.size());
    for (FILE_NODE_INFO& entry : m_records) entries.push_back(&entry);
    driver.InsertListFileInfo(entries.data(), static_cast<int>(entries.size()));
}

int CDRFileNodeList::GetFileSystem(IDRFileSystem** out, int capacity, unsigned long long offset)
{
    if (!out || capacity < 1 || offset == kNone) return -1;
    Lock lock(m_driverLock);
    int count = 0;
    for (const auto& entry : m_drivers) {
        if (count >= capacity) break;
        CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(entry.first->GetFileSystem());
        if (!fileSystem) continue;
        const int bytesPerSector = fileSystem->GetBytesPerSector();
        unsigned long long start = 0;
        // A file system matches when start sector times sector size equals the offset, as 2048 ×
        // 512 = 1048576; a non-positive sector size or an overflowing product is skipped.
        if (bytesPerSector <= 0 ||
            __builtin_mul_overflow(fileSystem->GetStartSector(), static_cast<unsigned long long>(bytesPerSector),
                                   &start) ||
            start != offset) {
            continue;
        }
        // Each filled slot carries one reference for the caller; the count filled is returned, at
        // most capacity.
        out[count++] = fileSystem.Detach();
    }
    return count;
}

unsigned long long CDRFileNodeList::GetFileSystemType()
{
    Lock lock(m_nodeLock);
    return m_fileSystemType;
}

unsigned long long CDRFileNodeList::GetMinOffset()
{
    Lock lock(m_nodeLock);
    return m_minPosition;
}

unsigned long long CDRFileNodeList::GetMaxOffset()
{
    Lock lock(m_nodeLock);
    return m_maxPosition;
}

int CDRFileNodeList::IsUnKnownPartitionTest()
{
    Lock lock(m_nodeLock);
    return m_unknownTestWord;
}

void CDRFileNodeList::SetUnKnownPartitionTest(int word)
{
    Lock lock(m_nodeLock);
    m_unknownTestWord = word;
}

void CDRFileNodeList::LockForInsertAfter()
{
    Lock lock(m_nodeLock);
    m_insertAfterLocked = true;
}

bool CDRFileNodeList::IsLockForInsertAfter()
{
    Lock lock(m_nodeLock);
    return m_insertAfterLocked;
}

void CDRFileNodeList::Clear()
{
    Lock lock(m_nodeLock);
    m_partitionOffsets.clear();
    ClearNodes();
    ClearDrivers();
    ClearRecords();
}

// Removes from the back, each removal dropping the list's reference to the node; Clear holds the
// node lock around it.
void CDRFileNodeList::ClearNodes()
{
    while (!m_nodes.empty()) RemoveNode(m_nodes.back());
}

void CDRFileNodeList::ClearDrivers()
{
    // Drivers are swapped out under the driver lock and released after it is let go.
    std::map<IDRFileSystemDrv*, int> drivers;
    {
        Lock lock(m_driverLock);
        drivers.swap(m_drivers);
    }
    for (const auto& entry : drivers) CDRRefPtr<IDRFileSystemDrv>::Adopt(entry.first);
}

void CDRFileNodeList::ClearRecords() { ReleaseRecords(m_records); }

void CDRFileNodeList::SetNodeListStat(int state)
{
    Lock lock(m_nodeLock);
    m_filterState = state;
}

void CDRFileNodeList::CheckNodeFileInfo2FileSystemDrv(IDRFileSystemDrv* driver)
{
    if (!driver) return;
    {
        Lock lock(m_driverLock);
        // Only drivers recorded by SetFileSystemDrv get records, and only once the nodes were
        // converted.
        if (!m_drivers.count(driver)) return;
    }
    Lock lock(m_nodeLock);
    if (m_converted) HandRecords(*driver);
}

bool CDRFileNodeList::IsSupportTest(unsigned long long offset)
{
    Lock lock(m_nodeLock);
    // With collected offsets, kNone asks the group's support answer and any other offset whether
    // it is one of them; without, a group short of its minimum nodes does not support the test.
    if (!m_partitionOffsets.empty()) {
        if (offset == kNone) return m_supportTest;
        return std::find(m_partitionOffsets.begin(), m_partitionOffsets.end(), offset) != m_partitionOffsets.end();
    }
    if (static_cast<int>(m_nodes.size()) < m_minNodeCount) return false;
    return m_supportTest;
}

unsigned long long CDRFileNodeList::GetPartitionOffset(int index)
{
    Lock lock(m_nodeLock);
    // An index out of range yields kNone.
    if (index < 0 || static_cast<size_t>(index) >= m_partitionOffsets.size()) return kNone;
    return m_partitionOffsets[static_cast<size_t>(index)];
}

unsigned long long CDRFileNodeList::GetClosestBootOffset()
{
    Lock lock(m_nodeLock);
    return m_closestBootOffset;
}

unsigned long long CDRFileNodeList::GetClosestNomalPartitionOffset()
{
    Lock lock(m_nodeLock);
    return m_closestNomalPartitionOffset;
}

bool CDRFileNodeList::CanTerminalList(unsigned long long offset)
{
    Lock lock(m_nodeLock);
    // True only for a group whose first node allows ending at a volume's end, once a terminating
    // driver's end lies at or before the offset.
    return m_terminalCapable && m_terminalOffset != kNone && m_terminalOffset <= offset;
}

IDRFileNodeList* CreateFileNodeList(unsigned long long closestBootOffset,
                                    unsigned long long closestNomalPartitionOffset)
{
    // The caller receives the one reference; when Guarded yields its fallback, null.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileNodeList*>(nullptr), [&]() -> IDRFileNodeList* {
        CDRRefPtr<CDRFileNodeList> group =
            CDRRefPtr<CDRFileNodeList>::Adopt(new CDRFileNodeList(closestBootOffset, closestNomalPartitionOffset));
        return CDRRefPtr<IDRFileNodeList>(group).Detach();
    });
}

}  // namespace NORV
