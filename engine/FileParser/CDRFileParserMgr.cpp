/*
 * Keeps the table of file parsers and answers, for a sector of raw data, which parsers' tags match
 * it. RegisterFileParser checks and normalizes a registration and records an alias's base type. It
 * hands each new type to RegisterFileParserFunc, which appends the record and files its index in
 * the bucket of its tag's offset and first bytes, made on demand by ListFor. GetAllParserFileType
 * and GetParserFileType read only the buckets that the data bytes select, and check each candidate
 * with IsTagRight; IsFileTypeMatchTag builds on the former through the base-type map. The
 * extension helpers pack up to eight name bytes into a type value, first byte lowest.
 */
#include "FileParser/CDRFileParserMgr.h"

#include <algorithm>
#include <cstring>

#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

constexpr unsigned long long kNoType = 0;
constexpr unsigned long long kBadType = ~0ull;
// Matches that IsFileTypeMatchTag looks at.
constexpr int kMaxTypeMatches = 256;
// Bytes ahead of the data to fetch: eight 512-byte sectors, about a
// memory latency's worth of look-ups.
constexpr int kPrefetchDistance = 4096;
constexpr int kCacheLine = 64;

// Both 0 and all ones stand for no type, so the entry points turn either away before touching the
// tables.
bool IsType(unsigned long long type) { return type != kNoType && type != kBadType; }

}  // namespace

CDRFileParserMgr::CDRFileParserMgr()
{
    // Index 0 of every table is the empty "none" entry, so that a look-up
    // reads through it without testing.
    m_lists.emplace_back();
    m_maps.push_back(KeyMap{});
    // One map id per pair of first tag bytes at offset 0 (256 times 256 slots), indexed by byte 0
    // plus 256 times byte 1; 0 means no map yet.
    m_offset0.assign(256 * 256, 0);
}

void* CDRFileParserMgr::GetInterface(const char* name)
{
    IDRFileParserMgr* self = this;
    return FindInterface(name, this, self, {{kIDRFileParserMgrInterface, self}});
}

void CDRFileParserMgr::RegisterFileParser(const char* libPath, int useLib, unsigned long long fileType,
                                          unsigned long long fileSystemType, FileParserCreateFunc create,
                                          unsigned long long tagOffset, const char* tag, int tagLen,
                                          eFILEPARSERPRIORITY priority, unsigned long long baseType)
{
    if (!IsType(fileType)) return;
    // A valid base is always recorded, but the row goes on to file a parser only when the base
    // names the type itself. A type registered with base 0 therefore has no base, and
    // IsFileTypeMatchTag answers -1 for it.
    if (IsType(baseType)) {
        RegisterRelateFileType(fileType, baseType);
        if (baseType != fileType) return;  // an alias row files nothing
    }
    // No code is loaded from a path: such a row ends as one whose library
    // cannot be opened.
    if (libPath && useLib != 0) return;
    if (tagOffset > kMaxParserTagOffset) return;
    _FILE_PARSER_FUNC_ record{};
    record.nFileType = fileType;
    record.nFileSystemType = fileSystemType;
    record.nTagOffset = static_cast<unsigned int>(tagOffset);
    // Priorities outside 0 to 3 are pulled to the nearer end.
    record.nPriority = std::clamp(static_cast<int>(priority), 0, 3);
    record.pfnCreate = create;
    // A null tag gives length 0, and RegisterFileParserFunc files no record without a tag; a
    // longer tag is cut to kMaxParserTagLength.
    record.nTagLen = tag ? std::clamp(tagLen, 0, kMaxParserTagLength) : 0;
    if (record.nTagLen > 0) std::memcpy(record.szTag, tag, static_cast<size_t>(record.nTagLen));
    const auto filed = m_typeRecord.find(fileType);
    if (filed != m_typeRecord.end()) {
        // Replaced in place: the record keeps the bucket of its first filing.
        m_records[filed->second] = record;
        return;
    }
    RegisterFileParserFunc(fileType, record);
}

CDRFileParserMgr::ListId CDRFileParserMgr::ListFor(MapId& map, unsigned char key)
{
    // Map id 0 means the slot has no map yet: one is appended and its id is written back through
    // the reference, so the caller's table slot now names it.
    if (map == 0) {
        // Ids are 16-bit: past id 65535 nothing is appended and 0 is returned.
        if (m_maps.size() > kMaxTableIds) return 0;
        m_maps.push_back(KeyMap{});
        map = static_cast<MapId>(m_maps.size() - 1);
    }
    ListId& list = m_maps[map][key];
    if (list == 0) {
        if (m_lists.size() > kMaxTableIds) return 0;
        m_lists.emplace_back();
        list = static_cast<ListId>(m_lists.size() - 1);
    }
    return list;
}

void CDRFileParserMgr::RegisterFileParserFunc(unsigned long long fileType, const _FILE_PARSER_FUNC_& record)
{
    if (record.nTagOffset > kMaxParserTagOffset || record.nTagLen < 1) return;
    TarskBased::Guarded(TARSK_HERE, false, [&] {
        // Missing tag bytes count as 0, which is why the look-ups fall back to key 0 for short
        // tags.
        const unsigned char b0 = record.szTag[0];
        const unsigned char b1 = record.nTagLen >= 2 ? record.szTag[1] : 0;
        const unsigned char b2 = record.nTagLen >= 3 ? record.szTag[2] : 0;
        ListId list = 0;
        if (record.nTagOffset == 0) {
            // Bytes 0x41, 0x42, 0x43 at offset 0 go to slot 0x4241 of m_offset0, and byte 0x43
            // picks the list in that map.
            list = ListFor(m_offset0[b0 | (b1 << 8)], b2);
        } else {
            // Each non-zero offset gets one row, appended when it is first filed; the stored
            // position plus 1 lets 0 mean none.
            uint32_t& entry = m_regPositionOf[record.nTagOffset];
            if (entry == 0) {
                m_regPosition.push_back({record.nTagOffset, OffsetRow{}});
                entry = static_cast<uint32_t>(m_regPosition.size());
            }
            list = ListFor(m_regPosition[entry - 1].maps[b0], b1);
        }
        // With the tables full there is no bucket, and the record is not filed.
        if (list == 0) TARSK_THROW(TarskBased::kErrGeneral, "parser registry full");
        // Room is reserved first, so the vector appends below cannot run out of space halfway and
        // leave a record without its list entry.
        m_records.reserve(m_records.size() + 1);
        m_lists[list].reserve(m_lists[list].size() + 1);
        m_typeRecord.reserve(m_typeRecord.size() + 1);
        m_records.push_back(record);
        const uint32_t index = static_cast<uint32_t>(m_records.size() - 1);
        m_lists[list].push_back(index);
        // emplace keeps an existing entry: a type filed twice through this function keeps pointing
        // at its first record, while the second record still sits in its list.
        m_typeRecord.emplace(fileType, index);
        return true;
    });
}

void CDRFileParserMgr::RegisterRelateFileType(unsigned long long fileType, unsigned long long baseType)
{
    if (!IsType(fileType) || !IsType(baseType)) return;
    TarskBased::Guarded(TARSK_HERE, false, [&] {
        m_baseType[fileType] = baseType;
        return true;
    });
}

unsigned long long CDRFileParserMgr::GetRelateFileType(unsigned long long fileType) const
{
    const auto found = m_baseType.find(fileType);
    return found == m_baseType.end() ? kNoType : found->second;
}

const _FILE_PARSER_FUNC_* CDRFileParserMgr::GetParserFunc(unsigned long long fileType) const
{
    const auto found = m_typeRecord.find(fileType);
    // The pointer refers into m_records and stays valid only until a later registration appends to
    // it.
    return found == m_typeRecord.end() ? nullptr : &m_records[found->second];
}

int CDRFileParserMgr::IsTagRight(const _FILE_PARSER_FUNC_* record, const unsigned char* data, int len,
                                 unsigned int offset)
{
    if (!record || !data || record->nTagLen <= 0) return -1;
    // The sum is taken in long long, so a large offset cannot wrap past len.
    if (static_cast<long long>(offset) + 4 >= len) return -1;
    // A tag that runs past the end of the data is compared as far as the
    // data goes: the sector before a window's end may hold its first bytes.
    const int compared = std::min(record->nTagLen, len - static_cast<int>(offset));
    if (std::memcmp(record->szTag, data + offset, static_cast<size_t>(compared)) != 0) return 0;
    // A partial compare counts as the whole tag once at least 2 bytes matched: a 10-byte tag with
    // 6 bytes left compares 6 and returns 10.
    return compared == record->nTagLen || compared >= 2 ? record->nTagLen : 0;
}

int CDRFileParserMgr::GetAllParserFileType(const unsigned char* data, int len, FileParserCreateFunc* create,
                                           unsigned long long* fileTypes, unsigned long long* fileSystemTypes, int max)
{
    if (!data || len < 4) return 0;
    // The scanner asks sector after sector: fetch the tag bytes of a sector
    // a few ahead, so that they are in the cache when it gets there.
    if (len > kPrefetchDistance + kCacheLine) {
        __builtin_prefetch(data + kPrefetchDistance);
        __builtin_prefetch(data + kPrefetchDistance + kCacheLine);
    }
    int count = 0;
    const auto take = [&](const std::vector<uint32_t>& list, unsigned int offset) {
        for (uint32_t index : list) {
            const _FILE_PARSER_FUNC_& record = m_records[index];
            if (IsTagRight(&record, data, len, offset) <= 0) continue;
            // count keeps growing past max, so the return can exceed the arrays' room; only the
            // first max matches are written, and a caller reads at most min(count, max).
            if (count < max) {
                if (fileTypes) fileTypes[count] = record.nFileType;
                if (create) create[count] = record.pfnCreate;
                if (fileSystemTypes) fileSystemTypes[count] = record.nFileSystemType;
            }
            ++count;
        }
    };
    // Offset 0 first, then each registered offset in the order it was first filed, which fixes the
    // order of the returned matches.
    take(Offset0Candidates(data), 0);
    for (const tagOffsetEntry& entry : m_regPosition) {
        if (const std::vector<uint32_t>* list = OffsetCandidates(entry, data, len)) take(*list, entry.offset);
    }
    return count;
}

unsigned long long CDRFileParserMgr::GetParserFileType(const unsigned char* data, int len, FileParserCreateFunc& create,
                                                       unsigned long long& fileSystemType)
{
    if (!data || len < 4) return kNoType;
    // best holds the longest tag length seen; because the test is strictly greater, among equal
    // lengths the first candidate in filing order wins.
    int best = 0;
    const _FILE_PARSER_FUNC_* winner = nullptr;
    const auto consider = [&](const std::vector<uint32_t>& list, unsigned int offset) {
        for (uint32_t index : list) {
            const int result = IsTagRight(&m_records[index], data, len, offset);
            if (result > best) {
                best = result;
                winner = &m_records[index];
            }
        }
    };
    // The offset-0 bucket of the first three bytes, without the fallbacks of
    // GetAllParserFileType.
    consider(List(Offset0Map(data[0], data[1]), data[2]), 0);
    // A tag longer than 8 bytes found at one offset ends the search.
    for (auto entry = m_regPosition.begin(); best < 1 && entry != m_regPosition.end(); ++entry) {
        if (const std::vector<uint32_t>* list = OffsetCandidates(*entry, data, len)) consider(*list, entry->offset);
        if (best > 8) break;
    }
    if (!winner) return kNoType;
    create = winner->pfnCreate;
    fileSystemType = winner->nFileSystemType;
    return winner->nFileType;
}

int CDRFileParserMgr::IsFileTypeMatchTag(const unsigned char* data, int len, unsigned long long fileType)
{
    if (!IsType(fileType) || len <= 0 || !data) return -1;
    // The match is made on the type's base: an alias is confirmed when the data matches its base's
    // tag.
    const unsigned long long base = GetRelateFileType(fileType);
    if (!IsType(base)) return -1;
    unsigned long long types[kMaxTypeMatches];
    const int count = GetAllParserFileType(data, len, nullptr, types, nullptr, kMaxTypeMatches);
    if (count == 0) return -1;
    // count may exceed the 256 filled entries, so only those are searched.
    const unsigned long long* end = types + std::min(count, kMaxTypeMatches);
    return std::find(static_cast<const unsigned long long*>(types), end, base) != end ? 1 : 0;
}

int CDRFileParserMgr::GetFileExtName(tagFILE_TYPE_RAW fileType, char* out, int outLen)
{
    if (!out || outLen < 8) return -1;
    int length = 0;
    // Bytes are read from the lowest up and stop at the first zero: low bytes 0x61, 0x62, 0x00
    // give "ab" and length 2.
    while (length < 8 && ((fileType >> (8 * length)) & 0xFF) != 0) {
        out[length] = static_cast<char>((fileType >> (8 * length)) & 0xFF);
        ++length;
    }
    // outLen is at least 8, so only an 8-byte name with outLen 8 is left without a terminator.
    if (length < outLen) out[length] = '\0';
    return length;
}

unsigned long long CDRFileParserMgr::GetTypeFromExtName(const char* name, int len)
{
    if (!name) return kBadType;
    // Bytes after a terminator are not the name's.
    const size_t length = strnlen(name, static_cast<size_t>(std::clamp(len, 0, 7)));
    unsigned long long type = 0;
    for (size_t k = 0; k < length; ++k) {
        type |= static_cast<unsigned long long>(static_cast<unsigned char>(name[k])) << (8 * k);
    }
    return type;
}

extern "C" IDRFileParserMgr* GetFileParserMgr()
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileParserMgr*>(nullptr), []() -> IDRFileParserMgr* {
        // Made once, on first use from any thread, and kept until the process ends.
        static CDRFileParserMgr* const instance = new CDRFileParserMgr();
        // Every call adds one reference, owned by the caller that receives the pointer.
        instance->AddRef();
        return instance;
    });
}

}  // namespace NORV
