#include "FileParser/CDRFileParserDoc.h"

#include <algorithm>
#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadLe16;
using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr size_t kEntryBytes = 128;
constexpr size_t kNameBytes = 64;
constexpr uint8_t kMaxObjectType = 5;
constexpr int kEmptyRunEnd = 8;

constexpr unsigned long long Kind(const char (&letters)[4])
{
    return static_cast<unsigned long long>(static_cast<uint8_t>(letters[0])) |
           static_cast<unsigned long long>(static_cast<uint8_t>(letters[1])) << 8 |
           static_cast<unsigned long long>(static_cast<uint8_t>(letters[2])) << 16;
}

struct tagStreamKind {
    const char* name;
    unsigned long long kind;
};

// Tested in this order on each entry.
// clang-format off
constexpr tagStreamKind kStreamKinds[] = {
    {"WordDocument", Kind("doc")}, {"Workbook", Kind("xls")},     {"PowerPoint", Kind("ppt")},
    {"ProjInfo", Kind("suo")},     {"VisioDocument", Kind("vsd")}, {"Objects", Kind("pub")},
};
// clang-format on

// Whether the UTF-16LE name holds the ASCII text.
bool NameContains(const uint8_t* name, size_t units, const char* text)
{
    const size_t length = std::strlen(text);
    for (size_t start = 0; start + length <= units; ++start) {
        size_t k = 0;
        while (k < length && name[2 * (start + k)] == static_cast<uint8_t>(text[k]) && name[2 * (start + k) + 1] == 0) {
            ++k;
        }
        if (k == length) return true;
    }
    return false;
}

// The kind an entry's name tells, 0 for none; `valid` says whether the 128
// bytes can be a directory entry at all.
unsigned long long EntryKind(ByteSpan entry, bool& valid)
{
    const uint16_t nameBytes = ReadLe16(entry, kNameBytes);
    const uint8_t objectType = entry.data[kNameBytes + 2];
    valid = nameBytes <= kNameBytes && nameBytes % 2 == 0 && objectType <= kMaxObjectType;
    if (!valid || nameBytes == 0) return 0;
    const size_t units = nameBytes / 2 - 1;  // without the terminating NUL
    for (const tagStreamKind& stream : kStreamKinds) {
        if (NameContains(entry.data, units, stream.name)) return stream.kind;
    }
    return 0;
}

bool IsRootEntry(const uint8_t* entry) { return NameContains(entry, kNameBytes / 2, "Root Entry"); }

bool AllZero(const uint8_t* bytes, size_t length)
{
    for (size_t at = 0; at + 8 <= length; at += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + at, sizeof(word));
        if (word != 0) return false;
    }
    return true;
}

}  // namespace

CDRFileParserDoc::CDRFileParserDoc(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserDoc::~CDRFileParserDoc()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

int CDRFileParserDoc::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    return CDRCompoundHeaderView::HasSignature(ByteSpan(data, static_cast<size_t>(len))) ? PARSER_CONFIDENCE_CERTAIN
                                                                                         : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserDoc::Step(const uint8_t* bytes, size_t remaining, int bytesPerSector)
{
    if (m_fileSize == 0) return InFirstSector(bytesPerSector) ? HeaderStep(bytes, remaining) : PARSER_STAT_END;
    if (m_fileSize > kMaxWalk || remaining < m_sectorBytes) return PARSER_STAT_END;
    // Below kMaxWalk: the sector number fits.
    const uint32_t sector = static_cast<uint32_t>(m_fileSize / m_sectorBytes - 1);
    const bool empty = AllZero(bytes, m_sectorBytes);
    m_zeroSectors = empty ? m_zeroSectors + 1 : 0;
    // Empty space behind a file cut short, unless its tables lie further on.
    if (m_zeroSectors >= kEmptyRunEnd && !ListedAhead(sector)) return PARSER_STAT_END;
    int ended = ReadDifatSector(bytes, sector);
    if (ended == kGoOn) ended = ReadFatSector(bytes, sector, empty);
    if (ended != kGoOn) return ended;
    ReadDirectorySector(bytes, sector);
    m_fileSize += m_sectorBytes;
    m_nCurLength = m_sectorBytes;
    if (!EndKnown()) return kGoOn;
    m_fileSize = (m_sectorsInUse + 1) * m_sectorBytes;
    // A file whose directory was not where the header puts it is damaged.
    return m_directorySeen && m_dirSector < m_sectorsInUse ? PARSER_STAT_COMPLETE : PARSER_STAT_END;
}

int CDRFileParserDoc::HeaderStep(const uint8_t* bytes, size_t remaining)
{
    const std::optional<CDRCompoundHeaderView> header = CDRCompoundHeaderView::From(ByteSpan(bytes, remaining));
    if (!header || remaining < header->SectorBytes()) return PARSER_STAT_END;
    m_sectorBytes = header->SectorBytes();
    m_fatSectorCount = header->FatSectorCount();
    m_dirSector = header->DirectorySector();
    m_nextDifatSector = header->FirstDifatSector();
    m_fatSectors.reserve(header->HeaderFatSectors());
    for (uint32_t ordinal = 0; ordinal < header->HeaderFatSectors(); ++ordinal) {
        ListFatSector(header->FatSector(ordinal));
    }
    std::sort(m_fatSectors.begin(), m_fatSectors.end());
    m_fileSize = m_sectorBytes;
    m_nCurLength = m_sectorBytes;
    return kGoOn;
}

void CDRFileParserDoc::ListFatSector(uint32_t sector)
{
    m_fatSectors.push_back({sector, static_cast<uint32_t>(m_fatSectors.size())});
    m_lastFatSector = std::max(m_lastFatSector, sector);
}

bool CDRFileParserDoc::ListedAhead(uint32_t sector) const
{
    return m_lastFatSector > sector || (m_fatSectors.size() < m_fatSectorCount && m_nextDifatSector > sector &&
                                        m_nextDifatSector < CDRCompoundHeaderView::MaxSectors(m_sectorBytes));
}

int CDRFileParserDoc::ReadDifatSector(const uint8_t* bytes, uint32_t sector)
{
    if (sector != m_nextDifatSector || m_fatSectors.size() >= m_fatSectorCount) return kGoOn;
    const ByteSpan difat(bytes, m_sectorBytes);
    // The last entry chains to the next DIFAT sector.
    const uint32_t listed = m_sectorBytes / 4 - 1;
    for (uint32_t i = 0; i < listed && m_fatSectors.size() < m_fatSectorCount; ++i) {
        const uint32_t fat = ReadLe32(difat, 4 * size_t{i});
        // The walk cannot go back to a FAT sector it has passed, nor reach
        // one past its bound: the end would never be known.
        if (fat <= sector || fat >= CDRCompoundHeaderView::MaxSectors(m_sectorBytes)) return PARSER_STAT_END;
        ListFatSector(fat);
    }
    m_nextDifatSector = ReadLe32(difat, 4 * size_t{listed});
    std::sort(m_fatSectors.begin(), m_fatSectors.end());
    return kGoOn;
}

int CDRFileParserDoc::ReadFatSector(const uint8_t* bytes, uint32_t sector, bool empty)
{
    const auto listed = std::equal_range(m_fatSectors.begin(), m_fatSectors.end(), tagFatSector{sector, 0});
    if (listed.first == listed.second) return kGoOn;
    // No two sectors chain to the same one: a FAT sector of zeros is empty space.
    if (empty) return PARSER_STAT_END;
    const ByteSpan fat(bytes, m_sectorBytes);
    const size_t perSector = m_sectorBytes / 4;
    for (auto entry = listed.first; entry != listed.second; ++entry) {
        ++m_fatSectorsSeen;
        for (size_t i = perSector; i-- > 0;) {
            if (ReadLe32(fat, 4 * i) == kFreeSector) continue;
            m_sectorsInUse = std::max<unsigned long long>(m_sectorsInUse, entry->ordinal * perSector + i + 1);
            break;
        }
    }
    return kGoOn;
}

void CDRFileParserDoc::ReadDirectorySector(const uint8_t* bytes, uint32_t sector)
{
    if (sector == m_dirSector && IsRootEntry(bytes)) m_inDirectory = m_directorySeen = true;
    // A directory block met away from its place still names the kind.
    const bool stray = !m_inDirectory && m_extension == 0 && m_strayExtension == 0 && IsRootEntry(bytes);
    if (!m_inDirectory && !stray) return;
    for (size_t at = 0; at + kEntryBytes <= m_sectorBytes; at += kEntryBytes) {
        bool valid = false;
        const unsigned long long kind = EntryKind(ByteSpan(bytes + at, kEntryBytes), valid);
        if (!valid) {
            // The directory's sectors end where entries stop making sense.
            m_inDirectory = false;
            return;
        }
        unsigned long long& found = stray ? m_strayExtension : m_extension;
        if (found == 0) found = kind;
    }
}

bool CDRFileParserDoc::EndKnown() const
{
    // Past the last sector in use every directory sector has been read too.
    return m_fatSectorsSeen >= m_fatSectorCount && m_fileSize >= (m_sectorsInUse + 1) * m_sectorBytes;
}

const char* CDRFileParserDoc::NamePattern() const
{
    switch (m_extension ? m_extension : m_strayExtension) {
    case Kind("doc"): return "%llu.doc";
    case Kind("xls"): return "%llu.xls";
    case Kind("ppt"): return "%llu.ppt";
    case Kind("suo"): return "%llu.suo";
    default: return "%llu.na";
    }
}

extern "C" IDRFileParser* CreateFileParserDoc(void* para) { return CreateContentFileParser<CDRFileParserDoc>(para); }

}  // namespace NORV
