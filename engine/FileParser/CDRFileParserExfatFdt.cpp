/*
 * Gathers consecutive sectors of a lost exFAT directory into m_dirBytes, then turns them into file
 * records. The first sector must open with a File entry and pass the directory test. AcceptSectors
 * extends the run sector by sector until a test fails, another parser claims the sector, or the
 * kind's byte limit is met. When a window is used up, StartParse asks for more data and appends on
 * its next call. Finish builds a folder record named by node position plus one record per entry
 * set. A tagDirectoryKind sets the rating, limits and listing choices; the root parser passes its
 * own.
 */
#include "FileParser/CDRFileParserExfatFdt.h"

#include <atomic>
#include <new>
#include <string>

#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystemCommon/CDRExFatFdt.h"
#include "FileSystemCommon/CDRExfatEntryView.h"

namespace NORV {

namespace {

// Count of live parsers whose kind is marked counted; GetExFatNodes reads it.
std::atomic<int> g_exFatNodes{0};

constexpr unsigned long long kTestedBytes = 512;
// Directory clusters lie on 2048-byte steps at the least.
constexpr unsigned long long kClusterStep = 2048;
// A type id equal to kFdtType once this bit is cleared still counts as a directory block.
constexpr unsigned long long kVariantBit = 1ull << 56;
// The group kinds a chain of directory blocks keeps (2 to 5); any other stands alone.
constexpr int kLastChainedGroup = 5;
const unsigned long long kFdtType = MakeFileTypeId("ExFDT");
const unsigned long long kRootType = MakeFileTypeId("exroot");
// A File entry is followed by a stream extension and one to seventeen name entries.
constexpr uint8_t kMinSecondaries = 2;
// Upper bound on the File entry's secondary count, taken from the rule stated above (one stream
// extension plus up to seventeen name entries).
constexpr uint8_t kMaxSecondaries = 18;

// Kind used by plain directory blocks, passed in by the short constructor.
constexpr CDRFileParserExfatFdt::tagDirectoryKind kBlock = {
    3, 0x800000000ull, 0x200000, 0x4000000, 3, true, true, 2, true,
};

// Block ids match with or without the variant bit; the root id must match exactly.
bool IsDirectoryType(unsigned long long type) { return (type & ~kVariantBit) == kFdtType || type == kRootType; }

}  // namespace

CDRFileParserExfatFdt::CDRFileParserExfatFdt(unsigned long long startOffset, unsigned long long typeId, void* context,
                                             GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat)
    : CDRFileParserExfatFdt(startOffset, typeId, context, getShareBuffer, notifyParserStat, kBlock)
{
}

CDRFileParserExfatFdt::CDRFileParserExfatFdt(unsigned long long startOffset, unsigned long long typeId, void* context,
                                             GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat,
                                             const tagDirectoryKind& kind)
    : CDRStructureParser(startOffset, typeId, FILE_PARSER_TYPE_NODE, context, getShareBuffer, notifyParserStat,
                         kind.nodeDistance, kNoIndexType),
      m_kind(kind),
      m_dirRecord(CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFolder)))
{
    // Every other method relies on m_dirRecord being non-null, so a failed creation throws
    // instead.
    if (!m_dirRecord) throw std::bad_alloc();
    m_staticMemorySize.fetch_add(sizeof(*this), std::memory_order_relaxed);
    // The destructor decrements under the same flag, so the counter stays balanced for every kind.
    if (m_kind.counted) g_exFatNodes.fetch_add(1, std::memory_order_relaxed);
}

CDRFileParserExfatFdt::~CDRFileParserExfatFdt()
{
    m_staticMemorySize.fetch_sub(sizeof(*this), std::memory_order_relaxed);
    if (m_kind.counted) g_exFatNodes.fetch_sub(1, std::memory_order_relaxed);
}

int CDRFileParserExfatFdt::GetFileSystemType() { return kFileSystemExfat; }

// Hands out a reference through a temporary smart pointer's Detach, while m_dirRecord keeps its
// own.
IDRUnknown* CDRFileParserExfatFdt::GetFileInfo() { return CDRRefPtr<IDRUnknown>(m_dirRecord).Detach(); }

bool CDRFileParserExfatFdt::AcceptsFirstSector(const unsigned char* sector, unsigned long long length, int& state) const
{
    const CDRExfatEntryView first = *CDRExfatEntryView::From(ByteSpan(sector, CDRExfatEntryView::kSize));
    // Requires a File entry with 2 to 18 secondaries, and then the whole sector must pass the
    // block test.
    return IsExfatKind(first.Type(), kExfatEntryFile) && first.SecondaryCount() >= kMinSecondaries &&
           first.SecondaryCount() <= kMaxSecondaries && PassesDirectoryTest(sector, length, state);
}

bool CDRFileParserExfatFdt::PassesDirectoryTest(const unsigned char* sector, unsigned long long length, int& state)
{
    // Only reads the sector; the const_cast exists just to match the constructor's signature.
    CDRExFatFdt fdt(const_cast<unsigned char*>(sector), static_cast<int>(length), false, false);
    int valid = 0;
    unsigned long long highestCluster = 0;
    // Requires both a zero result and exactly one valid verdict. The highest cluster found is
    // discarded, and `state` carries over to the next sector's test.
    return fdt.IsExFatDir(valid, state, highestCluster) == 0 && valid == 1;
}

int CDRFileParserExfatFdt::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < static_cast<int>(kTestedBytes)) return PARSER_CONFIDENCE_NONE;
    // The parse tests this sector again from a fresh state.
    int state = 0;
    return AcceptsFirstSector(data, kTestedBytes, state) ? m_kind.rating : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserExfatFdt::StartParse()
{
    // Holding the limit already marks the parse complete, so the next check finishes without
    // reading further.
    if (m_dirBytes.size() >= m_kind.maxBytes) m_nParserStat |= PARSER_STAT_COMPLETE;
    if (m_nParserStat & PARSER_STAT_ENDED) return Finish(0);
    IDRShareMemory* window = OpenParse(PARSER_STAT_END);
    if (!window) {
        // With no window, records are still built if the open ended the parse.
        if (m_nParserStat & PARSER_STAT_ENDED) MakeFileInfos();
        return m_nParserStat;
    }
    const int sectorSize = WindowSectorSize(*window);
    // A window without a sector size ends the run: complete if bytes were gathered, else a plain
    // end.
    if (sectorSize == 0) return Finish(m_dirBytes.empty() ? PARSER_STAT_END : PARSER_STAT_COMPLETE);
    TakeWindowOffset(true);
    const unsigned long long sector = static_cast<unsigned long long>(sectorSize);
    tagWindowBytes bytes;
    if (!NeedBytesAtOffset(*window, sector, bytes)) return m_nParserStat;
    m_bReadPlanned = false;
    const unsigned long long accepted = AcceptSectors(*window, bytes, sector);
    const unsigned char* from = bytes.buffer + bytes.position;
    // The vector grows geometrically: no copy of everything per sector.
    m_dirBytes.insert(m_dirBytes.end(), from, from + accepted);
    // Moves the offset past the accepted sectors, so the next window starts where the directory
    // stopped.
    m_nCurOffset += accepted;
    if (m_dirBytes.empty()) return Finish(PARSER_STAT_END);
    // Stopping short of the window's end, or reaching the limit, completes the directory.
    if (accepted < bytes.remaining || m_dirBytes.size() >= m_kind.maxBytes) return Finish(PARSER_STAT_COMPLETE);
    // Every sector to the window's end continued the directory: go on with the next window.
    ClearParserBuffer();
    m_nParserStat |= PARSER_STAT_NEED_DATA;
    return m_nParserStat;
}

unsigned long long CDRFileParserExfatFdt::AcceptSectors(IDRShareMemory& window, const tagWindowBytes& bytes,
                                                        unsigned long long sectorSize)
{
    const unsigned char* at = bytes.buffer + bytes.position;
    unsigned long long accepted = 0;
    // The first-sector test applies only while nothing has been gathered. Later windows continue
    // with the block test on their very first sector.
    if (m_dirBytes.empty()) {
        if (!AcceptsFirstSector(at, sectorSize, m_testState)) return 0;
        accepted = sectorSize;
    }
    // Loops while a whole sector remains and the cap still has room. Example: 2048 bytes remaining
    // and 512-byte sectors, with the first sector accepted, means offsets 512, 1024 and 1536 are
    // tested next.
    while (bytes.remaining - accepted >= sectorSize && m_dirBytes.size() + accepted + sectorSize <= m_kind.maxBytes) {
        // A sector where another parser starts is that parser's.
        if (window.GetHaveParser(bytes.position + accepted)) break;
        if (!PassesDirectoryTest(at + accepted, sectorSize, m_testState)) break;
        accepted += sectorSize;
    }
    return accepted;
}

int CDRFileParserExfatFdt::Finish(int addStatus)
{
    m_nParserStat |= addStatus;
    MakeFileInfos();
    ClearParserBuffer();
    return m_nParserStat;
}

void CDRFileParserExfatFdt::MakeFileInfos()
{
    // Without gathered bytes no record is made.
    if (m_dirBytes.empty()) return;
    DR_FILE_INFORMATION info{};
    m_dirRecord->GetFileInfo(&info, sizeof(info));
    info.FileSize = m_dirBytes.size();
    info.FilePosition = m_nNodePosition;
    SetInfoFlag(info.Flags, DRInfoFlag::FilePositionType, m_kind.positionType);
    m_dirRecord->SetFileInfo(&info, sizeof(info));
    m_dirRecord->SetIsUnknownName(1);
    const std::string name = "DIR " + std::to_string(m_nNodePosition);
    m_dirRecord->SetFileName(name.c_str(), static_cast<int>(name.size()));
    // The folder record is listed only when the kind asks for it; the entry records are made
    // either way.
    if (m_kind.folderListed) m_vecFileInfos.push_back(CDRRefPtr<IDRUnknown>(m_dirRecord));
    ListEntries();
    // Freeing the bytes makes any later call return at once, so records are never made twice.
    ClearBuffer();
}

void CDRFileParserExfatFdt::ListEntries()
{
    CDRExFatFdt fdt(m_dirBytes.data(), static_cast<int>(m_dirBytes.size()), false, false);
    const unsigned long long entries = m_dirBytes.size() / CDRExfatEntryView::kSize;
    // Each call to GetExFatFDT reports how many entries it used, and the index advances by that
    // count. A non-positive result ends the listing.
    for (unsigned long long index = 0; index < entries;) {
        CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeUndecided));
        if (!record) return;
        const int used = fdt.GetExFatFDT(static_cast<int>(index), record.Get());
        if (used <= 0) return;
        // Links each entry's record to this block's node position.
        record->SetParentPosition(m_nNodePosition);
        m_vecFileInfos.push_back(CDRRefPtr<IDRUnknown>(record));
        index += static_cast<unsigned long long>(used);
    }
}

int CDRFileParserExfatFdt::GetBuffer(unsigned char*& out)
{
    if (m_dirBytes.empty()) {
        out = nullptr;
        return -1;
    }
    out = m_dirBytes.data();
    return static_cast<int>(m_dirBytes.size());
}

int CDRFileParserExfatFdt::ClearBuffer()
{
    // Swapping with an empty vector releases the capacity, which clear alone keeps.
    std::vector<uint8_t>().swap(m_dirBytes);
    return 0;
}

int CDRFileParserExfatFdt::GetNodeGroupType(IDRFileNode* previous)
{
    if (!previous) {
        if (m_groupType == FILE_NODE_GROUP_TYPE_NONE) m_groupType = FILE_NODE_GROUP_TYPE_TABLE;
        return m_groupType;
    }
    // Example: previous at 0x200000 and this node at 0x204000 give a gap of 16384, eight steps of
    // 2048, so they chain.
    const unsigned long long gap = m_nNodePosition - previous->GetNodePosition();
    const bool chained = IsDirectoryType(previous->GetNodeType()) && gap % kClusterStep == 0;
    if (m_groupType == FILE_NODE_GROUP_TYPE_NONE) {
        if (!chained) return FILE_NODE_GROUP_TYPE_SINGLE;
        // The first chained neighbour decides the group. Asking it with no neighbour makes it fix
        // table if it had no group yet.
        m_groupType = previous->GetNodeGroupType(nullptr);
        return m_groupType;
    }
    const bool inGroup = m_groupType >= FILE_NODE_GROUP_TYPE_RUN && m_groupType <= kLastChainedGroup;
    // An established group holds only for the chained kinds, a 2048-byte step, and a gap within
    // the previous node's reach.
    return inGroup && chained && gap <= previous->GetMaxDistance() ? m_groupType : FILE_NODE_GROUP_TYPE_SINGLE;
}

bool CDRFileParserExfatFdt::CanBeInsertAfter(IDRFileNode* previous, unsigned long long bootOffset)
{
    if (!previous) return false;
    const unsigned long long before = previous->GetNodePosition();
    // A boot sector between the two nodes separates volumes, so a block after it never follows a
    // node before it.
    if (before < bootOffset && m_nNodePosition > bootOffset) return false;
    // A sub-folder's block follows the root directory as it follows another
    // block: without that no volume's folders ever share the root's group.
    if (!IsDirectoryType(previous->GetNodeType())) return false;
    const unsigned long long gap = m_nNodePosition - before;
    return gap % kClusterStep == 0 && gap <= previous->GetMaxDistance();
}

extern "C" IDRFileParser* CreateFileParserExfatFdt(void* para)
{
    return CreateStructureParser<CDRFileParserExfatFdt>(para);
}

// Reports how many counted parsers are alive at the moment of the call.
extern "C" int GetExFatNodes() { return g_exFatNodes.load(std::memory_order_relaxed); }

}  // namespace NORV
