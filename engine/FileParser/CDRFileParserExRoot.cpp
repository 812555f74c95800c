/*
 * Recognizes the first sector of a lost exFAT root directory and places its node in the scan's
 * grouping. It reuses the directory-block parser with its own kind settings (kRoot). The first
 * sector must open with label, bitmap and up-case entries. A root joins a volume group only when
 * it lies a whole number of 2048-byte steps behind an up-case table node and within that node's
 * reach.
 */
#include "FileParser/CDRFileParserExRoot.h"

#include "DataRecoveryCommon/DRUtility.h"
#include "FileSystemCommon/CDRExfatEntryView.h"

namespace NORV {

namespace {

constexpr unsigned long long kClusterStep = 2048;
// Type id of the up-case table node, the only node a root may follow.
const unsigned long long kUpcaseType = MakeFileTypeId("char");

constexpr CDRFileParserExfatFdt::tagDirectoryKind kRoot = {
    4, 0x2000000, 0x2000000, 1ull << 28, 1, false, false, 0, false,
};

// Reads the type byte of entry `index`. Entries are kSize bytes each, so the sector must hold at
// least index + 1 entries.
uint8_t EntryType(const unsigned char* sector, size_t index) { return sector[index * CDRExfatEntryView::kSize]; }

}  // namespace

CDRFileParserExRoot::CDRFileParserExRoot(unsigned long long startOffset, unsigned long long typeId, void* context,
                                         GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat)
    : CDRFileParserExfatFdt(startOffset, typeId, context, getShareBuffer, notifyParserStat, kRoot)
{
}

bool CDRFileParserExRoot::AcceptsFirstSector(const unsigned char* sector, unsigned long long length, int& state) const
{
    // The label entry stands even on a volume without a label (a count of 0).
    const bool opens = IsExfatKind(EntryType(sector, 0), kExfatEntryLabel) &&
                       EntryType(sector, 1) == kExfatEntryBitmap && EntryType(sector, 2) == kExfatEntryUpcase;
    // A fourth entry that ends the directory marks an empty root and needs no further test.
    // Otherwise the whole sector goes through the block test, which updates `state`.
    return opens && (EntryType(sector, 3) == kExfatEntryEnd || PassesDirectoryTest(sector, length, state));
}

bool CDRFileParserExRoot::FollowsUpcaseTable(IDRFileNode& previous)
{
    const unsigned long long gap = m_nNodePosition - previous.GetNodePosition();
    // Example: previous at 0x100000 and this node at 0x101800 give a gap of 6144, three steps of
    // 2048. That passes when the previous node's reach is at least 6144.
    return previous.GetNodeType() == kUpcaseType && gap % kClusterStep == 0 && gap <= previous.GetMaxDistance();
}

int CDRFileParserExRoot::GetNodeGroupType(IDRFileNode* previous)
{
    if (!previous) {
        // With no neighbour, the group kind is set to table only once and then kept.
        if (m_groupType == FILE_NODE_GROUP_TYPE_NONE) m_groupType = FILE_NODE_GROUP_TYPE_TABLE;
        return m_groupType;
    }
    if (FollowsUpcaseTable(*previous)) {
        m_groupType = FILE_NODE_GROUP_TYPE_VOLUME;
        return m_groupType;
    }
    // A failed match still leaves table recorded for later queries without a neighbour, but this
    // pairing stands alone.
    m_groupType = FILE_NODE_GROUP_TYPE_TABLE;
    return FILE_NODE_GROUP_TYPE_SINGLE;
}

bool CDRFileParserExRoot::CanBeInsertAfter(IDRFileNode* previous, unsigned long long)
{
    // With no previous node, a root is never inserted.
    return previous && FollowsUpcaseTable(*previous);
}

extern "C" IDRFileParser* CreateFileParserExRoot(void* para)
{
    return CreateStructureParser<CDRFileParserExRoot>(para);
}

}  // namespace NORV
