/*
 * Parses a compound file held behind the base class's data window and renames the carved record
 * after its contents. InitInstance checks the header, then loads the master table, the sector
 * allocation table and the directory, and after those the short table and the mini stream. Each of
 * these depends on the ones loaded before it. GetDocumentStartSID, GetSatChains and GetStream then
 * turn a directory entry into a sector chain and the chain into bytes. RenameFile chains these
 * steps: it reads the summary property set for times, title and subject, and falls back to the
 * Excel, Word or PowerPoint text readers when both strings are empty.
 */
#include "ProductAdapter/CComDocFileFormat.h"

#include <algorithm>
#include <cstring>

#include "ByteSpan.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "ProductAdapter/CPowerPoint.h"
#include "ProductAdapter/DRRenameText.h"

namespace NORV {

namespace {

// The first eight bytes of every accepted header must equal these.
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr unsigned int kMinHeaderBytes = 512;
// Tables, streams and whole files are held in memory: 32 MiB each at most.
constexpr int64_t kMaxBytes = 0x2000000;
// Ceiling on the bytes that extra master sectors may add beyond the header's own entries; a header
// asking for this much or more is refused.
constexpr int64_t kMaxMasterExtraBytes = 33554001;
// Longest chain, in sectors, that GetSatChains builds or that any caller may request.
constexpr int kMaxChainSectors = 0x800000;

// Header fields (offsets in the header).
constexpr size_t kSectorShiftOffset = 30;
constexpr size_t kShortSectorShiftOffset = 32;
constexpr size_t kSectorTableSectorsOffset = 44;
constexpr size_t kFirstDirectorySectorOffset = 48;
constexpr size_t kMiniStreamCutoffOffset = 56;
constexpr size_t kFirstShortTableSectorOffset = 60;
constexpr size_t kFirstMasterSectorOffset = 68;
constexpr size_t kMasterSectorsOffset = 72;
// The header itself holds the first 109 master entries, 4 bytes each, starting at byte 76;
// LoadMasterTable copies them before any extra master sector.
constexpr size_t kHeaderMasterOffset = 76;
constexpr size_t kHeaderMasterBytes = 109 * 4;
// Sectors of 128 bytes up to 64 KiB: smaller ones cannot hold a directory
// entry, larger ones only serve to make a hostile header plan huge reads.
constexpr unsigned int kMinSectorShift = 7;
constexpr unsigned int kMaxSectorShift = 16;
// Short sectors of at least 32 bytes; ReadHeaderFields also keeps them no larger than normal
// sectors.
constexpr unsigned int kMinShortSectorShift = 5;

// Directory entries.
constexpr size_t kEntryBytes = 128;
// Each 128-byte entry begins with a name of 32 UTF-16 units (64 bytes), and holds its start sector
// at 116 and its stream size at 120.
constexpr int kEntryNameUnits = 32;
constexpr size_t kEntryStartOffset = 116;
constexpr size_t kEntrySizeOffset = 120;

// Property set.
constexpr size_t kSectionCountOffset = 24;
// The section table starts at byte 44; the 4 bytes there and every 20 bytes after give a section's
// offset in the stream.
constexpr size_t kSectionTableOffset = 44;
constexpr size_t kSectionEntryBytes = 20;
// Property times at or below this value count as unset and leave the record's times unchanged.
constexpr unsigned long long kMinPropertyTime = 10000000;

// Limits below this are rename limits, for which CharsAllowed subtracts what the text already
// holds.
constexpr int kNarrowTextLimit = 260;

// Indexed by COMDOCUMENT_OFFSET_TYPE. Entry 0 is never compared, because GetDocumentStartSID
// answers the first-directory case from the header alone.
const char* const kEntryNames[] = {
    "",         "WordDocument", "SummaryInformation", "DocumentSummaryInformation", "PowerPoint Document",
    "Workbook", "ProjInfo",     "Root Entry"};

// Bounds-checked little-endian reads of a byte buffer.
bool Has(const std::vector<uint8_t>& bytes, uint64_t offset, uint64_t count)
{
    // Checks offset first so that size - offset cannot wrap, and then compares count with what is
    // left, so no addition can overflow.
    return offset <= bytes.size() && count <= bytes.size() - offset;
}
uint16_t Le16(const std::vector<uint8_t>& bytes, uint64_t offset) { return ReadLe16(ByteSpan(bytes), offset); }
uint32_t Le32(const std::vector<uint8_t>& bytes, uint64_t offset) { return ReadLe32(ByteSpan(bytes), offset); }

// Entry names may begin with a control character ("\x05SummaryInformation").
std::string EntryName(const std::vector<uint8_t>& directory, size_t offset)
{
    unsigned short units[kEntryNameUnits];
    for (int k = 0; k < kEntryNameUnits; ++k) units[k] = Le16(directory, offset + 2 * k);
    // Converts all 32 units; the leading control characters are stripped afterwards so that such
    // names match the plain entries in kEntryNames.
    std::string name = WordUtf16toUtf8(units, kEntryNameUnits);
    size_t skip = 0;
    while (skip < name.size() && static_cast<unsigned char>(name[skip]) < 0x20) ++skip;
    return name.substr(skip);
}

// The characters a string may contribute: what is left below a narrow
// (rename) limit, else the whole limit.
int64_t CharsAllowed(int limit, const std::string& text)
{
    // Example: limit 30 with 12 bytes collected allows 18 more; the result goes negative once the
    // text passes the limit, and callers clamp it or stop.
    if (limit < kNarrowTextLimit) return static_cast<int64_t>(limit) - static_cast<int64_t>(text.size());
    return limit;
}

std::string Utf16Text(const uint8_t* bytes, int64_t units)
{
    // A negative count gives an empty buffer and so an empty string; the units are read as
    // little-endian byte pairs.
    std::vector<unsigned short> buffer(static_cast<size_t>(std::max<int64_t>(units, 0)));
    for (size_t k = 0; k < buffer.size(); ++k)
        buffer[k] = static_cast<unsigned short>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
    return WordUtf16toUtf8(buffer.data(), static_cast<int>(buffer.size()));
}

// Disk times are UTC; the record shows them in the machine's own zone.
unsigned long long ToLocalTicks(unsigned long long fileTime)
{
    // The seconds since 1970 only choose which local offset applies at that moment; the offset is
    // then added to the original ticks.
    const long long seconds = (static_cast<long long>(fileTime) - static_cast<long long>(kTicks1601To1970)) /
                              static_cast<long long>(kTicksPerSecond);
    return fileTime + static_cast<unsigned long long>(GetLocalUtcOffsetTicks(seconds));
}

// Word text blocks hold either UTF-16 or 8-bit text; look at byte pairs.
bool BlockIsUtf16(const uint8_t* block, size_t length)
{
    // A byte with its high bit set means UTF-16. "H\0i" (a letter, a zero, a nonzero byte) also
    // means UTF-16. A zero pair before any such sign means 8-bit. Example: "Hi\0\0" reads pair
    // (H,i), then the zero pair, so it is 8-bit.
    for (size_t k = 0; k + 1 < length; k += 2) {
        const uint8_t a = block[k];
        const uint8_t b = block[k + 1];
        if ((a & 0x80) || (b & 0x80)) return true;
        if (a != 0 && b == 0 && k + 2 < length && block[k + 2] != 0) return true;
        if (a == 0 && b == 0) return false;
    }
    return false;
}

// Up to maxBytes bytes of 8-bit text as UTF-8, ending at the first zero.
std::string NarrowText(const uint8_t* bytes, int64_t maxBytes)
{
    if (maxBytes <= 0) return std::string();
    // Also capped at 32 MiB, so the length always fits the int that GetStrEnCode takes.
    return GetStrEnCode(bytes, static_cast<int>(std::min<int64_t>(maxBytes, kMaxBytes)));
}

}  // namespace

// ---- Header and tables ----

unsigned int CComDocFileFormat::HeaderBytes() const
{
    // The header fills the whole first sector (4096 bytes in version 4).
    return std::max<unsigned int>(kMinHeaderBytes, static_cast<unsigned int>(m_sectorBytes));
}

// Whole sectors after the header within the data size. Example: 5120 bytes with 512-byte sectors
// gives (5120-512)/512 = 9; a data size of 0 gives 0, which makes every sector read fail.
int64_t CComDocFileFormat::SectorCount() const
{
    const int64_t dataBytes = GetDataSize();
    if (dataBytes <= static_cast<int64_t>(HeaderBytes())) return 0;
    return (dataBytes - HeaderBytes()) / m_sectorBytes;
}

// Whole short sectors in the loaded mini stream; 0 when none was loaded, so short chains are then
// refused.
int64_t CComDocFileFormat::ShortSectorCount() const
{
    return static_cast<int64_t>(m_miniStream.size()) / m_shortSectorBytes;
}

// Sector 0 begins right after the header. Example: with 4096-byte sectors, sector 2 sits at 4096 +
// 2*4096 = 12288.
uint64_t CComDocFileFormat::SectorOffset(int sector) const
{
    return HeaderBytes() + static_cast<uint64_t>(sector) * static_cast<uint64_t>(m_sectorBytes);
}

// Reads only sectors that fit wholly within the data size; a short delivery from the window fails
// rather than copying partial bytes. A temporary buffer from GetBuffer is freed once it has been
// copied.
bool CComDocFileFormat::ReadSector(int sector, uint8_t* out)
{
    if (sector < 0 || sector >= SectorCount()) return false;
    int available = 0;
    unsigned char* data = nullptr;
    if (GetBuffer(static_cast<unsigned int>(SectorOffset(sector)), m_sectorBytes, available, data) != 0) return false;
    if (available < m_sectorBytes) return false;
    std::memcpy(out, data, static_cast<size_t>(m_sectorBytes));
    if (IsTmpBufferNeedFree(data, static_cast<unsigned long>(m_sectorBytes))) delete[] data;
    return true;
}

// Restores the default sizes along with clearing the tables, so that SectorCount and HeaderBytes
// use 512-byte sectors until a new header is parsed.
void CComDocFileFormat::Uninit()
{
    m_header.clear();
    m_masterTable.clear();
    m_directory.clear();
    m_sectorTable.clear();
    m_shortTable.clear();
    m_miniStream.clear();
    m_sectorBytes = 512;
    m_shortSectorBytes = 64;
    m_miniStreamCutoff = 4096;
}

// Refuses a header that points into m_header, because Uninit clears that buffer before the copy is
// made. Length counts the whole image, so a data size of 0 is refused as well.
int CComDocFileFormat::InitInstance(const unsigned char* header, int length)
{
    if (header == nullptr || (!m_header.empty() && header == m_header.data())) return -1;
    if (length < static_cast<int>(kMinHeaderBytes) || length > kMaxBytes) return -1;
    if (std::memcmp(header, kSignature, sizeof(kSignature)) != 0) return -1;
    // Clears the tables of any earlier document so that the loaders start from an empty state.
    Uninit();
    m_header.assign(header, header + kMinHeaderBytes);
    // The directory needs the sector table, which needs the master table, which needs the header
    // fields. The short table and the mini stream are optional, so their failure still leaves a
    // usable object.
    if (ReadHeaderFields() && LoadMasterTable() && LoadSectorTable() && LoadDirectory()) {
        LoadShortTable();
        LoadMiniStream();
        return 0;
    }
    Uninit();
    return -1;
}

bool CComDocFileFormat::ReadHeaderFields()
{
    // Both shifts are powers of two. Example: shift 9 and short shift 6 give 512-byte sectors and
    // 64-byte short sectors.
    const unsigned int shift = Le16(m_header, kSectorShiftOffset);
    const unsigned int shortShift = Le16(m_header, kShortSectorShiftOffset);
    const uint32_t cutoff = Le32(m_header, kMiniStreamCutoffOffset);
    if (shift < kMinSectorShift || shift > kMaxSectorShift) return false;
    if (shortShift < kMinShortSectorShift || shortShift > shift) return false;
    if (cutoff <= 511 || cutoff > static_cast<uint32_t>(kMaxBytes)) return false;
    m_sectorBytes = 1 << shift;
    m_shortSectorBytes = 1 << shortShift;
    m_miniStreamCutoff = static_cast<int>(cutoff);
    return true;
}

bool CComDocFileFormat::LoadMasterTable()
{
    const uint32_t masterSectors = Le32(m_header, kMasterSectorsOffset);
    // The last 4 bytes of each extra master sector give the next one. Example: 512-byte sectors
    // hold 508 bytes, or 127 entries.
    const uint64_t perSector = static_cast<uint64_t>(m_sectorBytes) - 4;
    if (static_cast<uint64_t>(masterSectors) * perSector >= static_cast<uint64_t>(kMaxMasterExtraBytes)) return false;
    // No table has more sectors than the file: a larger count is not planned for.
    const uint64_t readable = std::min<uint64_t>(masterSectors, static_cast<uint64_t>(SectorCount()));
    // Unread entries stay 0xFF, which reads as -1 and ends any chain or sector lookup that uses
    // them.
    m_masterTable.assign(kHeaderMasterBytes + readable * perSector, 0xFF);
    std::memcpy(m_masterTable.data(), m_header.data() + kHeaderMasterOffset, kHeaderMasterBytes);
    std::vector<uint8_t> sector(static_cast<size_t>(m_sectorBytes));
    int next = static_cast<int>(Le32(m_header, kFirstMasterSectorOffset));
    // At most that count of sectors, so a looping chain ends too.
    for (uint64_t k = 0; k < readable; ++k) {
        // A sector that cannot be read ends the walk, but the table loaded so far is kept.
        if (!ReadSector(next, sector.data())) break;
        std::memcpy(m_masterTable.data() + kHeaderMasterBytes + k * perSector, sector.data(), perSector);
        next = static_cast<int>(Le32(sector, perSector));
    }
    return true;
}

bool CComDocFileFormat::LoadSectorTable()
{
    const uint64_t entries = m_masterTable.size() / 4;
    // Each master entry names one table sector. Example: a count of 3 with 512-byte sectors gives
    // a 1536-byte table of 384 entries.
    const uint64_t sectors = std::min<uint64_t>(entries, Le32(m_header, kSectorTableSectorsOffset));
    const uint64_t tableBytes = sectors * static_cast<uint64_t>(m_sectorBytes);
    if (tableBytes > static_cast<uint64_t>(kMaxBytes)) return false;
    const uint64_t readable = std::min<uint64_t>(sectors, static_cast<uint64_t>(SectorCount()));
    m_sectorTable.assign(readable * static_cast<uint64_t>(m_sectorBytes), 0xFF);
    for (uint64_t k = 0; k < readable; ++k) {
        const int sector = static_cast<int>(Le32(m_masterTable, 4 * k));
        // A failed read leaves the remaining table bytes at 0xFF, so lookups there end their
        // chains.
        if (!ReadSector(sector, m_sectorTable.data() + k * static_cast<uint64_t>(m_sectorBytes))) break;
    }
    return true;
}

bool CComDocFileFormat::LoadDirectory()
{
    std::vector<int> chain;
    const int start = static_cast<int>(Le32(m_header, kFirstDirectorySectorOffset));
    // A count of 0 asks for the whole directory chain, however long.
    if (GetSatChains(false, start, chain, 0) != 0) return false;
    std::vector<uint8_t> directory;
    if (GetStream(directory, false, chain) <= 0) return false;
    m_directory = std::move(directory);
    return true;
}

void CComDocFileFormat::LoadShortTable()
{
    std::vector<int> chain;
    const int start = static_cast<int>(Le32(m_header, kFirstShortTableSectorOffset));
    if (GetSatChains(false, start, chain, 0) != 0) return;
    std::vector<uint8_t> table;
    if (GetStream(table, false, chain) > 0) m_shortTable = std::move(table);
}

void CComDocFileFormat::LoadMiniStream()
{
    int64_t sizeBytes = 0;
    // The root entry's stream in the normal table holds the mini stream; this needs the directory,
    // so it runs after LoadDirectory.
    const int start = GetDocumentStartSID(COMDOC_ROOT_ENTRY, sizeBytes);
    if (start < 0 || start >= SectorCount()) return;
    // Rounded up to whole sectors. Example: 1000 bytes in 512-byte sectors gives 2. A size of 0
    // gives a count of 0, which takes the whole chain.
    const int64_t sectors = sizeBytes > 0 ? (sizeBytes + m_sectorBytes - 1) / m_sectorBytes : 0;
    if (sectors > kMaxChainSectors) return;
    std::vector<int> chain;
    if (GetSatChains(false, start, chain, static_cast<int>(sectors)) != 0) return;
    std::vector<uint8_t> stream;
    if (GetStream(stream, false, chain) > 0) m_miniStream = std::move(stream);
}

// ---- Chains, streams and the directory ----

int CComDocFileFormat::GetSatChains(bool isShort, int start, std::vector<int>& chain, int count)
{
    const std::vector<uint8_t>& table = isShort ? m_shortTable : m_sectorTable;
    const int64_t limit = isShort ? ShortSectorCount() : SectorCount();
    if (start < 0 || start >= limit || table.empty()) return -1;
    const int64_t entries = static_cast<int64_t>(table.size() / 4);
    // A table value read as a negative int32, or one not below the sector count, ends the chain,
    // and so does a sector past the table's end.
    auto nextOf = [&](int64_t sector) -> int64_t {
        if (sector >= entries) return -1;
        const int32_t next = static_cast<int32_t>(Le32(table, 4 * sector));
        return next < limit ? next : -1;
    };
    if (count == 0) {
        // A chain that comes back to a sector it passed ends there.
        std::vector<bool> visited(static_cast<size_t>(limit), false);
        int64_t length = 0;
        // Example: a chain 3→5→3 stops at the second visit to 3, giving a length of 2 and the
        // chain [3, 5].
        for (int64_t sector = start; sector >= 0 && !visited[sector] && length < entries; sector = nextOf(sector)) {
            visited[sector] = true;
            ++length;
        }
        count = static_cast<int>(std::min<int64_t>(length, kMaxChainSectors + 1));
    }
    if (count <= 0 || count > limit || count > kMaxChainSectors) return -1;
    chain.assign(static_cast<size_t>(count), -1);
    int64_t sector = start;
    // When the requested count exceeds the actual chain, the tail keeps -1, which GetStream turns
    // into zero bytes.
    for (int k = 0; k < count && sector >= 0; ++k) {
        chain[k] = static_cast<int>(sector);
        sector = nextOf(sector);
    }
    return 0;
}

int64_t CComDocFileFormat::GetStream(std::vector<uint8_t>& out, bool isShort, const std::vector<int>& chain)
{
    const int64_t blockBytes = isShort ? m_shortSectorBytes : m_sectorBytes;
    const int64_t totalBytes = static_cast<int64_t>(chain.size()) * blockBytes;
    // Short streams read from the mini stream, so they need it loaded.
    if (chain.empty() || totalBytes > kMaxBytes || (isShort && m_miniStream.empty())) return -1;
    out.assign(static_cast<size_t>(totalBytes), 0);
    for (size_t k = 0; k < chain.size(); ++k) {
        uint8_t* slot = out.data() + k * blockBytes;
        if (isShort) {
            if (chain[k] >= 0 && chain[k] < ShortSectorCount())
                std::memcpy(slot, m_miniStream.data() + chain[k] * blockBytes, static_cast<size_t>(blockBytes));
        } else if (chain[k] >= 0 && chain[k] < SectorCount()) {
            // The first unreadable sector stops the copy; it and every later slot stay zero, and
            // the full length is still returned.
            if (!ReadSector(chain[k], slot)) break;
        }
    }
    return totalBytes;
}

int CComDocFileFormat::GetDocumentStartSID(COMDOCUMENT_OFFSET_TYPE type, int64_t& sizeBytes) const
{
    if (m_header.size() < kMinHeaderBytes) return -1;
    if (type == COMDOC_FIRST_DIRECTORY_SECTOR) {
        sizeBytes = 0;
        return static_cast<int>(Le32(m_header, kFirstDirectorySectorOffset));
    }
    if (type < COMDOC_FIRST_DIRECTORY_SECTOR || type > COMDOC_ROOT_ENTRY || m_directory.empty()) return -1;
    // Scans the entries in order, and the first whose stripped name matches wins.
    for (size_t entry = 0; Has(m_directory, entry, kEntryBytes); entry += kEntryBytes) {
        if (EntryName(m_directory, entry) != kEntryNames[type]) continue;
        sizeBytes = Le32(m_directory, entry + kEntrySizeOffset);
        return static_cast<int>(Le32(m_directory, entry + kEntryStartOffset));
    }
    return -1;
}

bool CComDocFileFormat::ReadNamedStream(COMDOCUMENT_OFFSET_TYPE type, std::vector<uint8_t>& out, int& blockBytes)
{
    int64_t sizeBytes = 0;
    const int start = GetDocumentStartSID(type, sizeBytes);
    if (start < 0) return false;
    // A stream below the cutoff is short. Example: a size of 3000 with cutoff 4096 and an
    // 8192-byte mini stream uses 64-byte blocks, so 47 of them.
    const bool isShort = sizeBytes < m_miniStreamCutoff && sizeBytes < static_cast<int64_t>(m_miniStream.size()) &&
                         !m_miniStream.empty();
    blockBytes = isShort ? m_shortSectorBytes : m_sectorBytes;
    const int64_t blocks = (sizeBytes + blockBytes - 1) / blockBytes;
    if (blocks > kMaxChainSectors) return false;
    std::vector<int> chain;
    if (GetSatChains(isShort, start, chain, static_cast<int>(blocks)) != 0) return false;
    // Requires at least one block of bytes; a size of 0 takes the whole chain and is not cut
    // afterwards.
    if (GetStream(out, isShort, chain) < blockBytes) return false;
    if (sizeBytes > 0 && sizeBytes < static_cast<int64_t>(out.size())) out.resize(static_cast<size_t>(sizeBytes));
    return true;
}

// ---- Property set ----

namespace {

// One property value at offset: its type, then its payload.
void ReadProperty(const std::vector<uint8_t>& stream, uint32_t id, uint64_t at, COM_DOCUMENT_SUMMARY_INFORMATION& info)
{
    // Payload bytes by id: 2 for the code page, 8 for the four times (ids 10 to 13), and 4
    // otherwise, which covers a string's count field.
    const uint64_t payload = id == 1 ? 2 : (id >= 10 && id <= 13 ? 8 : 4);
    if (!Has(stream, at, 4 + payload)) return;
    const uint32_t type = Le32(stream, at);
    const uint64_t value = at + 4;
    if (type == 2 && id == 1) {
        info.codePage = Le16(stream, value);
    } else if (type == 3 && (id == 14 || id == 15 || id == 16 || id == 19)) {
        // Indexed by id - 14: ids 14, 15, 16 and 19 reach the non-null slots.
        uint32_t* fields[] = {&info.pageCount, &info.wordCount, &info.charCount, nullptr, nullptr, &info.security};
        *fields[id - 14] = Le32(stream, value);
    } else if (type == 19 && id == 0x80000000u) {
        info.locale = Le32(stream, value);
    } else if (type == 64 && id >= 10 && id <= 13) {
        uint64_t* times[] = {&info.editingTime, &info.lastPrinted, &info.created, &info.lastSaved};
        *times[id - 10] = ReadLe64(ByteSpan(stream), value);
    } else if ((type == 30 || type == 31) && ((id >= 2 && id <= 9) || id == 18)) {
        std::string* strings[] = {&info.title,    &info.subject,      &info.author,     &info.keywords,
                                  &info.comments, &info.templateName, &info.lastAuthor, &info.revisionNumber};
        std::string* target = id == 18 ? &info.applicationName : strings[id - 2];
        // Type 30 counts bytes and type 31 counts UTF-16 units. Example: a count of 5 of type 31
        // takes 10 bytes, or 5 units, cut to what is left in the stream.
        const uint64_t count = Le32(stream, value);
        const uint64_t left = stream.size() - (value + 4);
        uint64_t bytes = std::min<uint64_t>(type == 31 ? count * 2 : count, left);
        const uint8_t* text = stream.data() + value + 4;
        if (type == 30) {
            bytes &= ~1ull;
            *target = NarrowText(text, static_cast<int64_t>(bytes));
        } else {
            *target = Utf16Text(text, static_cast<int64_t>(bytes / 2));
        }
    }
}

bool AnyString(const COM_DOCUMENT_SUMMARY_INFORMATION& info)
{
    for (const std::string* s : {&info.title, &info.subject, &info.author, &info.keywords, &info.comments,
                                 &info.templateName, &info.lastAuthor, &info.revisionNumber, &info.applicationName})
        if (!s->empty()) return true;
    return false;
}

}  // namespace

int CComDocFileFormat::ReadDocumentSummary(COM_DOCUMENT_SUMMARY_INFORMATION* info)
{
    std::vector<uint8_t> stream;
    int blockBytes = 0;
    if (info == nullptr || !ReadNamedStream(COMDOC_SUMMARY_INFORMATION, stream, blockBytes)) return -1;
    if (!Has(stream, kSectionCountOffset, 4)) return -1;
    const uint64_t sections = Le32(stream, kSectionCountOffset);
    // Stops after the first section that fills any string; a caller's info that already holds a
    // string reads no sections.
    for (uint64_t s = 0; s < sections && !AnyString(*info); ++s) {
        const uint64_t entry = kSectionTableOffset + s * kSectionEntryBytes;
        if (!Has(stream, entry, 4)) return -1;
        const uint64_t section = Le32(stream, entry);
        // Each section holds its property count at +4 and then pairs of (id, offset) from +8, with
        // offsets relative to the section's start.
        if (!Has(stream, section, 8)) continue;
        const uint64_t properties = Le32(stream, section + 4);
        for (uint64_t p = 0; p < properties && Has(stream, section + 8 + 8 * p, 8); ++p) {
            const uint32_t id = Le32(stream, section + 8 + 8 * p);
            ReadProperty(stream, id, section + Le32(stream, section + 12 + 8 * p), *info);
        }
    }
    return 0;
}

// ---- Document text ----

int CComDocFileFormat::ReadTxtFromExcel2003(std::string& text, unsigned int& /*count*/)
{
    std::vector<uint8_t> stream;
    int blockBytes = 0;
    // The first byte of the stream must be 9; records are walked by their 16-bit type and 16-bit
    // length, the next one starting 4 + length bytes on.
    if (!ReadNamedStream(COMDOC_WORKBOOK, stream, blockBytes) || stream[0] != 9) return 0;
    const uint64_t end = stream.size();
    for (uint64_t record = 0; Has(stream, record, 4);) {
        const uint16_t type = Le16(stream, record);
        // A record whose low type byte is 0x0A ends the walk without text.
        if ((type & 0xFF) == 0x0A) return 0;
        if (((type & 0xFF) == 0xFC || (type & 0xFF) == 0xD7) && end - record > 8) {
            if (!Has(stream, record + 4, 8)) return 1;
            // The two 32-bit counts at +4 and +8 are added to give the number of strings to read.
            uint64_t strings = static_cast<uint64_t>(Le32(stream, record + 4)) + Le32(stream, record + 8);
            for (uint64_t at = record + 12;
                 static_cast<int64_t>(text.size()) < m_textLimit && strings > 0 && Has(stream, at, 3); --strings) {
                const uint64_t chars = Le16(stream, at);
                const uint8_t options = stream[at + 2];
                uint64_t headerBytes = 3;
                uint64_t runs = 0;
                uint64_t extension = 0;
                // Option bit 0x08 adds a 16-bit run count, 0x04 a 32-bit extension size, and 0x01
                // selects 2-byte characters. Example: 3 characters with options 0x09 and r runs
                // advance 5 + 6 + 4r bytes.
                if (options & 0x08) {
                    if (!Has(stream, at, 5)) break;
                    runs = Le16(stream, at + 3);
                    headerBytes = 5;
                }
                if (options & 0x04) {
                    if (!Has(stream, at + headerBytes, 4)) break;
                    extension = Le32(stream, at + headerBytes);
                    headerBytes += 4;
                }
                const uint64_t charBytes = (options & 0x01) ? 2 : 1;
                // A string running past the stream's end ends the loop; the function still answers
                // 1.
                if (!Has(stream, at + headerBytes, chars * charBytes)) break;
                const int64_t allowed = CharsAllowed(m_textLimit, text);
                const int64_t taken = std::min<int64_t>(static_cast<int64_t>(chars), std::max<int64_t>(allowed, 0));
                const uint8_t* characters = stream.data() + at + headerBytes;
                text += charBytes == 2 ? Utf16Text(characters, taken) : NarrowText(characters, taken);
                at += headerBytes + chars * charBytes + 4 * runs + extension;
            }
            return 1;
        }
        record += 4 + static_cast<uint64_t>(Le16(stream, record + 2));
    }
    return 0;
}

int CComDocFileFormat::ReadTxtFromWord2003(std::string& text, unsigned int& /*count*/)
{
    std::vector<uint8_t> stream;
    int blockBytes = 0;
    if (!ReadNamedStream(COMDOC_WORD_DOCUMENT, stream, blockBytes) || stream.size() < 166) return 0;
    // The fields at 0, 32 and 62 must hold these values, or the stream is not read.
    if (Le16(stream, 0) != 0xA5EC || (Le16(stream, 32) & 0x7FFF) != 14 || (Le16(stream, 62) & 0x3FFF) != 22) return 0;
    // Held to 16 bits; the 16-bit value found there decides where the version is read.
    const uint64_t afterBlob = static_cast<uint16_t>(154 + 8 * Le16(stream, 152));
    if (!Has(stream, afterBlob, 2)) return 0;
    uint16_t version = Le16(stream, 2);
    if (Le16(stream, afterBlob) & 0x7FFF) {
        if (!Has(stream, afterBlob + 2, 2)) return 0;
        version = Le16(stream, afterBlob + 2);
    } else if (version != 193) {
        return 0;
    }
    // Only these versions are read.
    if (version != 193 && version != 217 && version != 257 && version != 268 && version != 274) return 0;
    const uint64_t length = stream.size();
    const uint64_t block = static_cast<uint64_t>(blockBytes);
    const uint64_t textStart = Le32(stream, 24);
    const uint64_t textEnd = Le32(stream, 28);
    // The text starts at the offset in the field at 24; the field at 28 decides how many blocks
    // are read, and every block must lie wholly within the stream.
    if (length < block || textStart > length - block || textEnd > length) return 0;
    // Blocks as large as the stream's sectors, read whole.
    std::vector<uint8_t> buffer(block + 2);
    const uint64_t blocks = (textEnd + block - 1) / block;
    uint64_t at = textStart;
    for (uint64_t k = 0; k < blocks && at <= length - block && static_cast<int64_t>(text.size()) < m_textLimit;
         ++k, at += block) {
        std::fill(buffer.begin(), buffer.end(), 0);
        std::memcpy(buffer.data(), stream.data() + at, block);
        const int64_t allowed = CharsAllowed(m_textLimit, text);
        // Each block adds at most the allowed count, as units for UTF-16 and bytes for 8-bit text.
        if (allowed <= 0) break;
        if (BlockIsUtf16(buffer.data(), block))
            text += Utf16Text(buffer.data(), std::min<int64_t>(allowed, static_cast<int64_t>(block / 2)));
        else
            text += NarrowText(buffer.data(), std::min<int64_t>(allowed, static_cast<int64_t>(block)));
    }
    return 0;
}

bool CComDocFileFormat::ReadTxtFromPowerPoint2003(std::string& text, unsigned int& count)
{
    std::vector<uint8_t> stream;
    int blockBytes = 0;
    if (!ReadNamedStream(COMDOC_POWERPOINT_DOCUMENT, stream, blockBytes)) return false;
    CPowerPoint slides;
    slides.SetCharLimit(m_textLimit);
    // The parser collects the slide text up to the limit; its UTF-8 length becomes count.
    slides.ParserContainer(stream.data(), static_cast<unsigned int>(stream.size()), PPT_PARSER_COLLECT);
    count = static_cast<unsigned int>(slides.GetUtf8Text(text));
    return true;
}

// ---- Renaming ----

void CComDocFileFormat::RenameFile(int limit)
{
    IDRFileInfo* record = GetRecord();
    // Records over 32 MiB are skipped, matching the in-memory ceiling on tables and streams.
    if (record == nullptr || record->GetFileSize() > static_cast<unsigned long long>(kMaxBytes)) return;
    const std::string name = GetRecordName();
    const unsigned long long extension =
        GetFileExtName(name.c_str(), static_cast<unsigned short>(std::min<size_t>(name.size(), 0xFFFF)));
    if (extension == kNoFileTypeName || extension == kInvalidFileTypeId) return;
    // Stored for every reader; CharsAllowed then treats a limit below 260 as a rename length.
    m_textLimit = limit;
    int available = 0;
    unsigned char* header = nullptr;
    // Later reads through GetBuffer may refill the window, so the header is copied out, and a
    // temporary buffer freed, before InitInstance loads the tables.
    if (GetBuffer(0, kMinHeaderBytes, available, header) != 0 || available < static_cast<int>(kMinHeaderBytes)) return;
    const std::vector<uint8_t> headerCopy(header, header + kMinHeaderBytes);
    if (IsTmpBufferNeedFree(header, kMinHeaderBytes)) delete[] header;
    if (InitInstance(headerCopy.data(), GetDataSize()) != 0) return;

    COM_DOCUMENT_SUMMARY_INFORMATION info;
    ReadDocumentSummary(&info);
    // Disk times are UTC and are stored in local time; values at or below kMinPropertyTime are
    // left out.
    if (info.created > kMinPropertyTime) record->SetCreateTime(ToLocalTicks(info.created));
    if (info.lastSaved > kMinPropertyTime) record->SetModifyTime(ToLocalTicks(info.lastSaved));

    std::string text = info.title;
    // The subject is added only while the title is shorter than the limit.
    if (static_cast<int64_t>(text.size()) < limit) text += info.subject;
    unsigned int count = 0;
    // The body readers run only when both title and subject are empty, chosen by the record's
    // extension.
    if (text.empty()) {
        if (extension == MakeFileTypeId("xls") || extension == MakeFileTypeId("xla"))
            ReadTxtFromExcel2003(text, count);
        else if (extension == MakeFileTypeId("doc") || extension == MakeFileTypeId("dot"))
            ReadTxtFromWord2003(text, count);
        else if (extension == MakeFileTypeId("ppt") || extension == MakeFileTypeId("pps"))
            ReadTxtFromPowerPoint2003(text, count);
    }
    // A text of one byte or less leaves the name unchanged.
    if (text.size() <= 1) return;
    // CutUtf8 cuts the text to 30, which is joined straight to the old name with no separator.
    const std::string renamed = CutUtf8(text, 30) + name;
    record->SetFileName(renamed.c_str(), static_cast<int>(renamed.size()));
}

// A new handler on the heap; its lifetime follows the reference counting of CBaseFileFormat.
IRenameFile* CreateComDocumentRename() { return new CComDocFileFormat(); }

}  // namespace NORV
