/*
 * Collects lost FAT32 directories from raw sectors and lists their entries. CheckFileFormat wants
 * a "." entry followed by a ".." entry. StartParse reads the header once, then appends sectors
 * window by window until free space, a table, another parser's start, a new directory header, the
 * window's end short of data, or the size cap stops it. ListDirectory emits a folder record named
 * after the block's position, followed by one record per entry set. As nodes, directories chain
 * when the byte gap divided by their difference in cluster numbers gives a consistent cluster
 * size, which is passed along through custom info. A directory can also follow the second FAT
 * copy, measuring its cluster from the end of that table.
 */
#include "FileParser/CDRFileParserFat32Fdt.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystemCommon/CDRFat32DirEntryView.h"
#include "FileSystemCommon/CDRFat32Fdt.h"

namespace NORV {

// Live directory parsers; GetFat32Nodes reports this count.
std::atomic<long long> g_fat32FdtNode{0};

namespace {

// Directory nodes of one volume lie at most 32 GiB apart.
constexpr unsigned long long kNodeDistance = 0x800000000ull;
// The node index is the directory's own first cluster number, so neighbouring nodes compare
// clusters.
constexpr uint8_t kIndexTypeCluster = 2;
// A directory holds at most 2^16 entries of 32 bytes; anything near 256 MiB is damage.
constexpr unsigned long long kMaxDirectoryBytes = 0xFFFFFFF;
// Clusters are placed on 2048-byte steps at the least (512-byte sectors, four of them).
constexpr unsigned long long kClusterStep = 2048;
// A sector opening with eight zero bytes is treated as free space and ends the directory.
constexpr uint8_t kFreeSpaceBytes[8] = {};
// A sector opening with four 0xFF bytes also ends the directory.
constexpr uint8_t kTableStart[4] = {0xFF, 0xFF, 0xFF, 0xFF};
constexpr unsigned long long kFirstEntry = 2;  // after "." and ".."
// Data cluster numbering starts at 2, at the first byte after the second FAT copy.
constexpr unsigned long long kFirstDataCluster = 2;
// The node type of the allocation-table parser, matched when a directory follows a table copy.
const unsigned long long kFat32FatType = MakeFileTypeId("FAT32FAT");

// The kind of directory header a sector holds; kFat32DirNone when none.
int HeaderKind(const unsigned char* sector, unsigned long long size, unsigned long long& self,
               unsigned long long& parent, unsigned long long& dotSize)
{
    // Any nonzero return from IsFat32Dir counts as no header; self, parent and dotSize are then
    // left unspecified.
    CDRFat32Fdt fdt(const_cast<unsigned char*>(sector), static_cast<int>(size), false, false);
    int kind = kFat32DirNone;
    if (fdt.IsFat32Dir(kind, self, parent, dotSize) != 0) return kFat32DirNone;
    return kind;
}

// Only a nonzero multiple of 512 that is not the sentinel counts as known.
bool ClusterSizeKnown(uint32_t size)
{
    return size != CDRFileParserFat32Fdt::kClusterSizeUnknown && size != 0 && size % 512 == 0;
}

}  // namespace

// A single folder record is created here and reused for every listing.
CDRFileParserFat32Fdt::CDRFileParserFat32Fdt(unsigned long long startOffset, unsigned long long typeId, void* context,
                                             GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat)
    : CDRStructureParser(startOffset, typeId, FILE_PARSER_TYPE_NODE, context, getShareBuffer, notifyParserStat,
                         kNodeDistance, kIndexTypeCluster),
      m_dirRecord(CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFolder)))
{
    // Without the folder record the parser cannot work, so construction fails.
    if (!m_dirRecord) throw std::bad_alloc();
    g_fat32FdtNode.fetch_add(1, std::memory_order_relaxed);
    m_staticMemorySize.fetch_add(sizeof(*this), std::memory_order_relaxed);
}

CDRFileParserFat32Fdt::~CDRFileParserFat32Fdt()
{
    m_staticMemorySize.fetch_sub(sizeof(*this), std::memory_order_relaxed);
    g_fat32FdtNode.fetch_sub(1, std::memory_order_relaxed);
}

int CDRFileParserFat32Fdt::GetFileSystemType() { return kFileSystemFat32; }

// Hands out an added reference to the shared folder record, not a copy.
IDRUnknown* CDRFileParserFat32Fdt::GetFileInfo() { return CDRRefPtr<IDRUnknown>(m_dirRecord).Detach(); }

int CDRFileParserFat32Fdt::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    const CDRFat32DirEntryView dot = *CDRFat32DirEntryView::From(ByteSpan(data, CDRFat32DirEntryView::kSize));
    const CDRFat32DirEntryView dotDot =
        *CDRFat32DirEntryView::From(ByteSpan(data + CDRFat32DirEntryView::kSize, CDRFat32DirEntryView::kSize));
    // FAT32 stores no size in a directory's "." entry; one that does is not a header.
    if (!dot.IsDotEntry() || !dotDot.IsDotDotEntry() || dot.FileSizeBytes() != 0) return PARSER_CONFIDENCE_NONE;
    // The "." entry's cluster is the directory's own cluster. It gives the node its index before
    // StartParse runs.
    m_nNodeIndex = dot.FirstCluster();
    return PARSER_CONFIDENCE_CERTAIN;
}

int CDRFileParserFat32Fdt::StartParse()
{
    // Once the parse has ended, any further call only lists what was collected and releases the
    // buffers.
    if (m_nParserStat & PARSER_STAT_ENDED) return Finish(0);
    IDRShareMemory* window = OpenParse(PARSER_STAT_RUNNING | PARSER_STAT_END);
    if (!window) {
        if (m_nParserStat & PARSER_STAT_ENDED) ListDirectory();
        return m_nParserStat;
    }
    const int sectorSize = WindowSectorSize(*window);
    tagWindowBytes bytes;
    TakeWindowOffset(false);
    const unsigned long long sector = static_cast<unsigned long long>(sectorSize);
    // No whole sector is left. A block that has a node index, bytes and a recorded length
    // completes; otherwise the parse ends with nothing.
    if (sectorSize == 0 || !WindowBytesAt(*window, m_nCurOffset, bytes) || bytes.remaining < sector) {
        const bool some = m_nNodeIndex != kNoIndex && !m_dirBytes.empty() && m_expectedLength != 0;
        return Finish(some ? PARSER_STAT_COMPLETE : PARSER_STAT_END);
    }
    m_bReadPlanned = false;
    LearnDeviceSize(*window);
    // A zero expected length means no window has been accepted yet, so this sector must be the
    // directory's first cluster.
    if (m_expectedLength == 0 && !ReadHeader(bytes.buffer + bytes.position, sector)) return Finish(PARSER_STAT_END);
    // -1 means another directory header begins here. Zero means the first sector already stopped.
    // Both finish what was gathered so far.
    const long long accepted = AcceptSectors(*window, bytes, sector);
    if (accepted <= 0) return Finish(PARSER_STAT_COMPLETE);
    const unsigned long long n = static_cast<unsigned long long>(accepted);
    const unsigned char* from = bytes.buffer + bytes.position;
    m_dirBytes.insert(m_dirBytes.end(), from, from + n);
    m_nCurOffset += n;
    const unsigned long long length = m_dirBytes.size();
    // Collection stops when the window ended before its remaining bytes were used (for example,
    // 1536 of 4096 accepted), when the size cap is reached, or when the length equals the expected
    // length.
    if (length == m_expectedLength || n < bytes.remaining || length >= kMaxDirectoryBytes) {
        m_expectedLength = length;
        return Finish(PARSER_STAT_COMPLETE);
    }
    // Every byte to the window's end belonged to the directory: go on with the next window.
    m_expectedLength = std::max(m_expectedLength, length);
    // NEED_DATA brings another call with the next window; m_nCurOffset already points past the
    // accepted bytes.
    m_nParserStat |= PARSER_STAT_NEED_DATA;
    return m_nParserStat;
}

bool CDRFileParserFat32Fdt::ReadHeader(const unsigned char* sector, unsigned long long sectorSize)
{
    unsigned long long self = kNoIndex;
    unsigned long long parent = kNoIndex;
    unsigned long long dotSize = 0;
    const int kind = HeaderKind(sector, sectorSize, self, parent, dotSize);
    // Only a directory's or the root's first cluster, with no size in ".", starts a parse.
    if ((kind != kFat32DirFirst && kind != kFat32DirFirstOfRoot) || dotSize != 0) return false;
    m_nNodeIndex = self;
    m_nParentIndex = parent;
    return true;
}

long long CDRFileParserFat32Fdt::AcceptSectors(IDRShareMemory& window, const tagWindowBytes& bytes,
                                               unsigned long long sectorSize)
{
    const unsigned char* at = bytes.buffer + bytes.position;
    // The header sector is checked only for the header; later windows are checked for a foreign
    // header.
    const bool firstRun = m_dirBytes.empty();
    if (!firstRun) {
        // A new directory begins here: this one ended before it.
        unsigned long long self = kNoIndex, parent = kNoIndex, dotSize = 0;
        const int kind = HeaderKind(at, sectorSize, self, parent, dotSize);
        if (kind == kFat32DirFirst || kind == kFat32DirFirstOfRoot) return -1;
    }
    unsigned long long accepted = 0;
    // Stops at whichever comes first: the window's remaining bytes or kMaxDirectoryBytes in total.
    const auto roomFor = [&](unsigned long long more) {
        return bytes.remaining - accepted >= more && m_dirBytes.size() + accepted + more <= kMaxDirectoryBytes;
    };
    while (roomFor(sectorSize)) {
        const unsigned char* sector = at + accepted;
        // Free space (an empty sector begins with eight zero bytes), an
        // allocation table, or a sector where another parser started.
        if (std::memcmp(sector, kTableStart, sizeof(kTableStart)) == 0 ||
            std::memcmp(sector, kFreeSpaceBytes, sizeof(kFreeSpaceBytes)) == 0) {
            break;
        }
        // The very first sector is exempt, since a parser is registered where this parse itself
        // starts.
        if ((accepted > 0 || !firstRun) && window.GetHaveParser(bytes.position + accepted)) break;
        accepted += sectorSize;
    }
    return static_cast<long long>(accepted);
}

int CDRFileParserFat32Fdt::Finish(int addStatus)
{
    // Status bits are only added, never cleared.
    m_nParserStat |= addStatus;
    ListDirectory();
    ClearParserBuffer();
    return m_nParserStat;
}

void CDRFileParserFat32Fdt::ListDirectory()
{
    // An empty buffer lists nothing. This keeps a second Finish from listing the block twice.
    if (m_dirBytes.empty()) return;
    DR_FILE_INFORMATION info{};
    m_dirRecord->GetFileInfo(&info, sizeof(info));
    info.FileSize = m_dirBytes.size();
    info.FilePosition = m_nNodePosition;
    info.FileIndex = m_nNodeIndex;
    info.ParentPosition = m_nParentIndex;
    SetInfoFlag(info.Flags, DRInfoFlag::FilePositionType, 0);
    // The name is generated, not read from disk.
    SetInfoFlag(info.Flags, DRInfoFlag::IsUnknownName, 1);
    m_dirRecord->SetFileInfo(&info, sizeof(info));
    // For example, a block at byte 1048576 is named "DIR 1048576".
    const std::string name = "DIR " + std::to_string(m_nNodePosition);
    m_dirRecord->SetFileName(name.c_str(), static_cast<int>(name.size()));
    m_dirRecord->SetIsUnknownName(1);
    // The folder record precedes the entry records in m_vecFileInfos.
    m_vecFileInfos.push_back(CDRRefPtr<IDRUnknown>(m_dirRecord));
    ListEntries();
    // Releasing the bytes here is what makes repeated listing calls harmless.
    ClearBuffer();
}

void CDRFileParserFat32Fdt::ListEntries()
{
    CDRFat32Fdt fdt(m_dirBytes.data(), static_cast<int>(m_dirBytes.size()), false, false);
    const unsigned long long entries = m_dirBytes.size() / CDRFat32DirEntryView::kSize;
    // Starts at entry 2 to skip "." and "..", and advances by the entries each set used. For
    // example, two long-name entries plus the short entry use 3.
    for (unsigned long long index = kFirstEntry; index < entries;) {
        CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeUndecided));
        if (!record) return;
        const int used = fdt.GetFat32FDT(static_cast<int>(index), record.Get());
        // A failed or empty decode ends the listing; sets already pushed stay.
        if (used <= 0) return;
        // Long-name entries cut off at the end of the bytes decode into nothing.
        const unsigned long long last = index + static_cast<unsigned long long>(used) - 1;
        const uint8_t* entry = m_dirBytes.data() + last * CDRFat32DirEntryView::kSize;
        if (CDRFat32DirEntryView::From(ByteSpan(entry, CDRFat32DirEntryView::kSize))->IsLongName()) return;
        // Entries name the directory's first cluster as their parent.
        record->SetParentPosition(m_nNodeIndex);
        m_vecFileInfos.push_back(CDRRefPtr<IDRUnknown>(record));
        index += static_cast<unsigned long long>(used);
    }
}

int CDRFileParserFat32Fdt::GetBuffer(unsigned char*& out)
{
    if (m_dirBytes.empty()) return -1;
    out = m_dirBytes.data();
    return static_cast<int>(m_dirBytes.size());
}

int CDRFileParserFat32Fdt::ClearBuffer()
{
    // Swapping with an empty vector releases the capacity as well as the bytes.
    std::vector<uint8_t>().swap(m_dirBytes);
    return 0;
}

// The cluster size travels as 4 raw bytes so that neighbouring nodes can share it.
void CDRFileParserFat32Fdt::GetCustomInfo(void* out, int size)
{
    if (out && size >= 4) std::memcpy(out, &m_clusterSize, sizeof(m_clusterSize));
}

void CDRFileParserFat32Fdt::SetCustomInfo(void* in, int size)
{
    if (in && size >= 4) std::memcpy(&m_clusterSize, in, sizeof(m_clusterSize));
}

int CDRFileParserFat32Fdt::GetNodeGroupType(IDRFileNode* previous)
{
    // A node with no predecessor opens a table group. A predecessor of another type, a gap off the
    // 2048-byte step, or a gap past its reach makes this node single.
    if (!previous) return FILE_NODE_GROUP_TYPE_TABLE;
    if (previous->GetNodeType() != m_nNodeType) return FILE_NODE_GROUP_TYPE_SINGLE;
    const unsigned long long gap = m_nNodePosition - previous->GetNodePosition();
    if (gap % kClusterStep != 0 || gap > previous->GetMaxDistance()) return FILE_NODE_GROUP_TYPE_SINGLE;
    return FILE_NODE_GROUP_TYPE_TABLE;
}

bool CDRFileParserFat32Fdt::CanBeInsertAfter(IDRFileNode* previous, unsigned long long bootOffset)
{
    if (!previous) return false;
    const unsigned long long before = previous->GetNodePosition();
    // A boot sector lying between the two nodes puts them in different volumes.
    if (before < bootOffset && m_nNodePosition > bootOffset) return false;
    // The scan offers nodes in device order; a node before its predecessor would wrap the gap.
    if (m_nNodePosition <= before) return false;
    const unsigned long long gap = m_nNodePosition - before;
    // A directory with a lower cluster, on a cluster step and within reach, is tested as a
    // directory. Anything else can only be the second table copy.
    if (previous->GetNodeIndex() < m_nNodeIndex && previous->GetNodeType() == m_nNodeType && gap % kClusterStep == 0 &&
        gap <= previous->GetMaxDistance()) {
        return FollowsDirectory(*previous, gap);
    }
    return FollowsSecondTable(*previous, gap);
}

bool CDRFileParserFat32Fdt::FollowsDirectory(IDRFileNode& previous, unsigned long long gap)
{
    // The gap covers this many clusters. The first test ensures the predecessor has the lower
    // index, so the count is positive.
    const unsigned long long clusters = m_nNodeIndex - previous.GetNodeIndex();
    uint32_t known = kClusterSizeUnknown;
    previous.GetCustomInfo(&known, sizeof(known));
    if (ClusterSizeKnown(known)) {
        // For example, with clusters 10 and 14 and a known size of 4096, the gap must be exactly
        // 16384.
        if (gap % clusters != 0 || gap / clusters != known) return false;
        m_clusterSize = known;
        return true;
    }
    const unsigned long long size = gap / clusters;
    if (size == 0 || size % 512 != 0 || gap % clusters != 0 || size >= kClusterSizeUnknown) return false;
    uint32_t inferred = static_cast<uint32_t>(size);
    // An inferred size is written back into the predecessor, so later nodes are checked against
    // it.
    previous.SetCustomInfo(&inferred, sizeof(inferred));
    m_clusterSize = inferred;
    return true;
}

bool CDRFileParserFat32Fdt::FollowsSecondTable(IDRFileNode& previous, unsigned long long gap)
{
    // Index 1 marks the second table copy, whose maximum file size CanBeInsertAfter set to the
    // distance between copies, which is the table's byte length. The cluster must be at least 3 so
    // that at least one cluster lies before it.
    if (previous.GetNodeType() != kFat32FatType || previous.GetNodeIndex() != 1 || gap > previous.GetMaxDistance() ||
        m_nNodeIndex < kFirstDataCluster + 1 || m_nNodeIndex == kNoIndex) {
        return false;
    }
    IDRFileParser* table = static_cast<IDRFileParser*>(previous.GetInterface(kIDRFileParserInterface));
    const unsigned long long tableBytes = table ? table->GetMaxFileSize() : kNoOffset;
    if (tableBytes == kNoOffset || tableBytes > gap) return false;
    // Cluster 2 begins where the second table copy ends.
    const unsigned long long intoData = gap - tableBytes;
    // The directory must lie at least one sector past the table's end.
    if (intoData < 512) return false;
    const unsigned long long clusters = m_nNodeIndex - kFirstDataCluster;
    if (intoData % clusters != 0 || (intoData / clusters) % 512 != 0 || intoData / clusters >= kClusterSizeUnknown) {
        return false;
    }
    m_clusterSize = static_cast<uint32_t>(intoData / clusters);
    return true;
}

extern "C" IDRFileParser* CreateFileParserFat32Fdt(void* para)
{
    return CreateStructureParser<CDRFileParserFat32Fdt>(para);
}

// Reports the live count kept by the constructor and destructor.
extern "C" long long GetFat32Nodes() { return g_fat32FdtNode.load(std::memory_order_relaxed); }

}  // namespace NORV
