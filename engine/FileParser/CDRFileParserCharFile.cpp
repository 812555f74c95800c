/*
 * Tests whether a sector starts an exFAT up-case table by checking its first 256 entries.
 * StartParse repeats that test at the current offset in the window instead of trusting the scan.
 * GetNodeGroupType groups the node by the previous node's type and by the gap from it, using the
 * base's node positions.
 */
#include "FileParser/CDRFileParserCharFile.h"

#include "ByteSpan.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

namespace {

// Up-case tables of one volume lie at most 64 MiB before its root directory.
constexpr unsigned long long kNodeDistance = 0x4000000;
// 256 entries of two bytes each.
constexpr size_t kTableStartBytes = 512;
// The length of the recommended compressed up-case table; a second table
// node closer than this lies inside the first.
constexpr unsigned long long kCompressedTableBytes = 0x16CC;
// Type ids that GetNodeGroupType compares with the previous node's type.
const unsigned long long kUpcaseType = MakeFileTypeId("char");
const unsigned long long kFatType = MakeFileTypeId("ExFATFAT");

// The upper case of a character below 256 in the published up-case table.
uint16_t UpperOf(uint16_t c)
{
    // Lower-case letters and 0xE0 to 0xFE, except 0xF7, drop by 0x20. For example, 0x61 gives 0x41
    // and 0xE9 gives 0xC9.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<uint16_t>(c - 0x20);
    // These two characters map above 255, so their entries hold values outside the first 256.
    if (c == 0xB5) return 0x39C;
    if (c == 0xFF) return 0x178;
    return c;
}

}  // namespace

bool IsUpcaseTableStart(const unsigned char* bytes)
{
    // The caller must supply 512 readable bytes; the span is fixed at that size whatever the
    // buffer holds.
    const ByteSpan table(bytes, kTableStartBytes);
    for (uint16_t c = 0; c < 256; ++c) {
        const uint16_t value = ReadLe16(table, 2 * static_cast<size_t>(c));
        // Each entry may equal its own index or its upper case; any other value rejects the
        // sector. So an all-identity run also passes.
        if (value != c && value != UpperOf(c)) return false;
    }
    return true;
}

CDRFileParserCharFile::CDRFileParserCharFile(unsigned long long startOffset, unsigned long long typeId, void* context,
                                             GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat)
    : CDRStructureParser(startOffset, typeId, FILE_PARSER_TYPE_NODE, context, getShareBuffer, notifyParserStat,
                         kNodeDistance, kNoIndexType)
{
    m_staticMemorySize.fetch_add(sizeof(*this), std::memory_order_relaxed);
}

CDRFileParserCharFile::~CDRFileParserCharFile()
{
    m_staticMemorySize.fetch_sub(sizeof(*this), std::memory_order_relaxed);
}

int CDRFileParserCharFile::GetFileSystemType() { return kFileSystemExfat; }

int CDRFileParserCharFile::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < static_cast<int>(kTableStartBytes)) return PARSER_CONFIDENCE_NONE;
    return IsUpcaseTableStart(data) ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserCharFile::StartParse()
{
    int sectorSize = 0;
    IDRShareMemory* window = OpenSectorParse(PARSER_STAT_END, true, sectorSize);
    if (!window) return m_nParserStat;
    // The table's first sector is tested where the scan found it; no later window is waited for.
    if (GetNextOffset(window, sectorSize) != PARSER_STAT_COMPLETE) {
        // Clearing the need-data flag keeps the scan from supplying another window for this node.
        m_nParserStat &= ~PARSER_STAT_NEED_DATA;
        EndParse(PARSER_STAT_END);
        return m_nParserStat;
    }
    m_bReadPlanned = false;
    tagWindowBytes bytes;
    // The current offset must be in the window with a whole sector after it. The test still reads
    // only the first 512 bytes.
    const bool inView =
        WindowBytesAt(*window, m_nCurOffset, bytes) && bytes.remaining >= static_cast<unsigned>(sectorSize);
    EndParse(inView && IsUpcaseTableStart(bytes.buffer + bytes.position) ? PARSER_STAT_COMPLETE : PARSER_STAT_END);
    return m_nParserStat;
}

int CDRFileParserCharFile::GetNodeGroupType(IDRFileNode* previous)
{
    if (!previous) return FILE_NODE_GROUP_TYPE_VOLUME;
    // The gap is unsigned. A previous node lying past this one wraps to a huge gap and so is never
    // a twin.
    const unsigned long long gap = m_nNodePosition - previous->GetNodePosition();
    if (previous->GetNodeType() == kUpcaseType) {
        // For example, a table at 0x10000 behind one at 0xF000 has a gap of 0x1000, below 0x16CC,
        // so it is 7.
        return gap < kCompressedTableBytes ? FILE_NODE_GROUP_TYPE_TWIN : FILE_NODE_GROUP_TYPE_SINGLE;
    }
    // Behind an allocation table it is 4; behind any other type it is 1.
    return previous->GetNodeType() == kFatType ? FILE_NODE_GROUP_TYPE_VOLUME : FILE_NODE_GROUP_TYPE_SINGLE;
}

extern "C" IDRFileParser* CreateFileParserCharFile(void* para)
{
    return CreateStructureParser<CDRFileParserCharFile>(para);
}

}  // namespace NORV
