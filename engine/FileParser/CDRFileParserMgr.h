// The parser registry. Records are filed in buckets of their tag's first
// bytes: tags at offset 0 by their bytes 0, 1 and 2, tags at other offsets
// by their offset and bytes 0 and 1. The look-up runs at every sector of a
// scan, so the buckets are reached through flat tables indexed by the data
// bytes, the matches go straight into the caller's arrays and nothing is
// allocated or shared per call: look-ups may run on several threads at once.
// Registration happens before scanning, on one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Common/CDRReference.h"
#include "FileParser/IDRFileParserMgr.h"

namespace NORV {

class CDRFileParserMgr : public IDRFileParserMgr, public CDRReference {
public:
    CDRFileParserMgr();

    // "IDRReferenceInterface", "IDRUnknownInterface" and "IDRFileParserMgrInterface".
    void* GetInterface(const char* name) override;
    void RegisterFileParser(const char* libPath, int useLib, unsigned long long fileType,
                            unsigned long long fileSystemType, FileParserCreateFunc create,
                            unsigned long long tagOffset, const char* tag, int tagLen, eFILEPARSERPRIORITY priority,
                            unsigned long long baseType) override;
    unsigned long long GetParserFileType(const unsigned char* data, int len, FileParserCreateFunc& create,
                                         unsigned long long& fileSystemType) override;
    int IsFileTypeMatchTag(const unsigned char* data, int len, unsigned long long fileType) override;
    int GetAllParserFileType(const unsigned char* data, int len, FileParserCreateFunc* create,
                             unsigned long long* fileTypes, unsigned long long* fileSystemTypes, int max) override;
    int AddFileTypeScanSuccess(unsigned long long) override { return 0; }
    int GetFileExtName(tagFILE_TYPE_RAW fileType, char* out, int outLen) override;
    unsigned long long GetTypeFromExtName(const char* name, int len) override;

    // Files a copy of record, unless its offset is above 1023 or its tag empty.
    void RegisterFileParserFunc(unsigned long long fileType, const _FILE_PARSER_FUNC_& record);
    // Both ignored when either is 0 or all ones; the last base of a type wins.
    void RegisterRelateFileType(unsigned long long fileType, unsigned long long baseType);
    // The type's base, 0 when it has none.
    unsigned long long GetRelateFileType(unsigned long long fileType) const;
    // The record filed for the type, or null.
    const _FILE_PARSER_FUNC_* GetParserFunc(unsigned long long fileType) const;
    // The tag length when the record's tag matches data at offset, also when
    // the data ends inside the tag after at least 2 compared bytes; 0 when it
    // does not match; -1 for bad input or fewer than 5 bytes from offset on.
    static int IsTagRight(const _FILE_PARSER_FUNC_* record, const unsigned char* data, int len, unsigned int offset);

private:
    // Indexes into the tables below; 0 is "none" in each.
    using MapId = uint16_t;
    using ListId = uint16_t;
    using KeyMap = std::array<ListId, 256>;  // a tag byte -> the list of its records
    using OffsetRow = std::array<MapId, 256>;
    // A registered non-zero offset with its row, kept together so that the
    // look-up walks one array.
    struct tagOffsetEntry {
        unsigned int offset;
        OffsetRow maps;
    };
    static constexpr size_t kMaxTableIds = UINT16_MAX;

    // The list for (map, key), made when missing; 0 when the tables are full.
    ListId ListFor(MapId& map, unsigned char key);
    const std::vector<uint32_t>& List(MapId map, unsigned char key) const { return m_lists[m_maps[map][key]]; }
    MapId Offset0Map(unsigned char b0, unsigned char b1) const { return m_offset0[b0 | (b1 << 8)]; }
    // The list that GetAllParserFileType reads at offset 0.
    const std::vector<uint32_t>& Offset0Candidates(const unsigned char* data) const
    {
        MapId map = Offset0Map(data[0], data[1]);
        if (map == 0) map = Offset0Map(data[0], 0);
        // Only one list is read: where a longer tag has a list for the third
        // byte, the shorter tags with the same first bytes are not candidates.
        const ListId list = m_maps[map][data[2]];
        return m_lists[list != 0 ? list : m_maps[map][0]];
    }
    // The list of the bucket that data selects at a registered non-zero
    // offset; null when data does not reach 4 bytes past the offset.
    const std::vector<uint32_t>* OffsetCandidates(const tagOffsetEntry& entry, const unsigned char* data, int len) const
    {
        if (len < static_cast<long long>(entry.offset) + 4) return nullptr;
        const MapId map = entry.maps[data[entry.offset]];
        return map == 0 ? nullptr : &List(map, data[entry.offset + 1]);
    }

    std::vector<_FILE_PARSER_FUNC_> m_records;   // in filing order
    std::vector<std::vector<uint32_t>> m_lists;  // record indexes, in filing order
    std::vector<KeyMap> m_maps;
    // Offset 0: the map of tag bytes 0 and 1 (byte 1 is 0 for a 1-byte tag),
    // keyed by byte 2 (0 for tags of 1 or 2 bytes).
    std::vector<MapId> m_offset0;
    // Offsets 1 to 1023, in the order first filed: a row per offset, indexed
    // by tag byte 0, whose maps are keyed by byte 1 (0 for a 1-byte tag).
    std::vector<tagOffsetEntry> m_regPosition;
    std::array<uint32_t, kMaxParserTagOffset + 1> m_regPositionOf{};  // index + 1; 0 for none
    std::unordered_map<unsigned long long, uint32_t> m_typeRecord;
    std::unordered_map<unsigned long long, unsigned long long> m_baseType;
};

}  // namespace NORV
