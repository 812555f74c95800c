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

constexpr uint8_t kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kHeaderBytes = 512;
// Version 3 files have 512-byte sectors, version 4 files 4096-byte ones.
constexpr uint16_t kShift512 = 9;
constexpr uint16_t kShift4096 = 12;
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
constexpr tagStreamKind kStreamKinds[] = {
    {"WordDocument", Kind("doc")}, {"Workbook", Kind("xls")},     {"PowerPoint", Kind("ppt")},
    {"ProjInfo", Kind("suo")},     {"VisioDocument", Kind("vsd")}, {"Objects", Kind("pub")},
};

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

bool IsRootEntry(const uint8_t* entry)
{
    return NameContains(entry, kNameBytes / 2, "Root Entry");
}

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
    return std::memcmp(data, kSignature, sizeof(kSignature)) == 0 ? PARSER_CONFIDENCE_CERTAIN
                                                                  : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserDoc::Step(const uint8_t* bytes, size_t remaining, int bytesPerSector)
{
    if (m_fileSize == 0) return InFirstSector(bytesPerSector) ? HeaderStep(bytes, remaining) : PARSER_STAT_END;
    if (m_fileSize > kMaxWalk) return EndAtBound();
    if (remaining < m_sectorBytes) return PARSER_STAT_END;
    const unsigned long long sector = m_fileSize / m_sectorBytes - 1;
    if (AllZero(bytes, m_sectorBytes)) {
        if (++m_zeroSectors >= kEmptyRunEnd) return EndAtBound();
    } else {
        m_zeroSectors = 0;
    }
    ReadFatSector(bytes, sector);
    ReadDirectorySector(bytes, sector);
    m_fileSize += m_sectorBytes;
    m_nCurLength = m_sectorBytes;
    if (!EndKnown()) return kGoOn;
    m_fileSize = (m_sectorsInUse + 1) * m_sectorBytes;
    return PARSER_STAT_COMPLETE;
}

int CDRFileParserDoc::HeaderStep(const uint8_t* bytes, size_t remaining)
{
    const ByteSpan header(bytes, remaining);
    if (!header.Fits(0, kHeaderBytes) || std::memcmp(bytes, kSignature, sizeof(kSignature)) != 0) {
        return PARSER_STAT_END;
    }
    const uint16_t shift = ReadLe16(header, 0x1E);
    if (shift != kShift512 && shift != kShift4096) return PARSER_STAT_END;
    m_sectorBytes = 1u << shift;
    m_fatSectorCount = ReadLe32(header, 0x2C);
    if (m_fatSectorCount == 0 || remaining < m_sectorBytes) return PARSER_STAT_END;
    m_dirSector = ReadLe32(header, 0x30);
    for (size_t i = 0; i < kHeaderFatSectors; ++i) m_fatSectors[i] = ReadLe32(header, 0x4C + 4 * i);
    // Each FAT sector maps a sector's worth of 32-bit entries.
    m_headerSize = static_cast<unsigned long long>(m_fatSectorCount) * (m_sectorBytes / 4) * m_sectorBytes +
                   m_sectorBytes;
    m_fileSize = m_sectorBytes;
    m_nCurLength = m_sectorBytes;
    return kGoOn;
}

void CDRFileParserDoc::ReadFatSector(const uint8_t* bytes, unsigned long long sector)
{
    const size_t listed = std::min<size_t>(m_fatSectorCount, kHeaderFatSectors);
    const ByteSpan fat(bytes, m_sectorBytes);
    const size_t perSector = m_sectorBytes / 4;
    for (size_t ordinal = 0; ordinal < listed; ++ordinal) {
        if (m_fatSectors[ordinal] != sector) continue;
        ++m_fatSectorsSeen;
        for (size_t i = perSector; i-- > 0;) {
            if (ReadLe32(fat, 4 * i) == kFreeSector) continue;
            m_sectorsInUse = std::max<unsigned long long>(m_sectorsInUse, ordinal * perSector + i + 1);
            break;
        }
    }
}

void CDRFileParserDoc::ReadDirectorySector(const uint8_t* bytes, unsigned long long sector)
{
    if (sector == m_dirSector && IsRootEntry(bytes)) m_inDirectory = true;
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
    return m_fatSectorCount <= kHeaderFatSectors && m_fatSectorsSeen >= m_fatSectorCount &&
           m_fileSize >= (m_sectorsInUse + 1) * m_sectorBytes;
}

int CDRFileParserDoc::EndAtBound()
{
    m_fileSize = m_headerSize;
    return PARSER_STAT_COMPLETE;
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

extern "C" IDRFileParser* CreateFileParserDoc(void* para)
{
    return CreateContentFileParser<CDRFileParserDoc>(para);
}

}  // namespace NORV
