/*
 * Checks the table of file parser rows and the registry that RegisterFileParserTable builds from
 * it. The row checks need no registry: each type id must be unique, each row needs a factory and a
 * tag that fits in one sector, and each factory must make a parser of its row's kind. The
 * remaining tests write tags into zero-filled sectors and ask the registry which types match and
 * in what order. They also check how aliases lead back to their base type and whether
 * InitFileParser fills the process-wide registry.
 */
#include "FileParser/CDRFileParserTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParserMgr.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {
namespace {

using Registry = CDRRefPtr<CDRFileParserMgr>;

constexpr size_t kSectorBytes = 512;
// Capacity of the type and factory arrays that Matches hands to the registry.
constexpr int kMaxMatches = 64;

Registry TableRegistry()
{
    // Adopt takes over the reference that new gives, so the returned pointer holds the only one.
    Registry registry = Registry::Adopt(new CDRFileParserMgr());
    RegisterFileParserTable(*registry);
    return registry;
}

// kSectorBytes bytes: zeros with each given tag at its offset.
std::string Sector(std::initializer_list<std::pair<unsigned, std::string>> tags)
{
    std::string data(kSectorBytes, '\0');
    // A later tag overwrites an earlier one where their bytes overlap.
    for (const auto& tag : tags) data.replace(tag.first, tag.second.size(), tag.second);
    return data;
}

struct tagMatch {
    unsigned long long type;
    FileParserCreateFunc create;
    // Lets std::find look for one type id paired with one exact factory, not just the id.
    bool operator==(const tagMatch& other) const { return type == other.type && create == other.create; }
};

std::vector<tagMatch> Matches(IDRFileParserMgr& registry, const std::string& data)
{
    unsigned long long types[kMaxMatches];
    FileParserCreateFunc creates[kMaxMatches];
    // The count is clamped to kMaxMatches, so the copy loop never reads past the arrays whatever
    // count the registry returns.
    const int count =
        std::min(registry.GetAllParserFileType(reinterpret_cast<const unsigned char*>(data.data()),
                                               static_cast<int>(data.size()), creates, types, nullptr, kMaxMatches),
                 kMaxMatches);
    std::vector<tagMatch> matches;
    for (int i = 0; i < count; ++i) matches.push_back({types[i], creates[i]});
    return matches;
}

std::vector<unsigned long long> TypesOf(const std::vector<tagMatch>& matches)
{
    std::vector<unsigned long long> types;
    for (const tagMatch& m : matches) types.push_back(m.type);
    return types;
}

unsigned long long Type(const char* name, unsigned char variant = 0) { return MakeFileTypeId(name, variant); }

TEST(CDRFileParserTable, EveryRowIsWellFormed)
{
    std::set<unsigned long long> types;
    for (const tagFILE_PARSER_ROW& row : FileParserTable()) {
        SCOPED_TRACE(std::string(row.typeName) + " #" + std::to_string(row.variant));
        // set::insert reports false for an id already seen, which flags a second row with the same
        // type id.
        EXPECT_TRUE(types.insert(row.TypeId()).second) << "one tag per type id";
        EXPECT_NE(row.create, nullptr);
        EXPECT_GE(row.tag.size(), 1u);
        EXPECT_LE(row.tag.size(), static_cast<size_t>(kMaxParserTagLength));
        EXPECT_LE(row.tagOffset + row.tag.size(), kSectorBytes) << "the tag fits in one sector at its offset";
        EXPECT_EQ(row.kind == FILE_PARSER_TYPE_FILE, row.fileSystemType == kFileSystemUnknown)
            << "content rows carry code 254, structure rows their file system's";
    }
}

TEST(CDRFileParserTable, EveryFactoryMakesAParserOfItsRowsKind)
{
    for (const tagFILE_PARSER_ROW& row : FileParserTable()) {
        SCOPED_TRACE(std::string(row.typeName) + " #" + std::to_string(row.variant));
        // Every factory gets the same parameters, with the row's own type id among them, and must
        // return a parser whose kind matches the row.
        tagFILE_PARSER_PARA para{4096, row.TypeId(), nullptr, nullptr, nullptr};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(row.create(&para));
        ASSERT_TRUE(parser);
        EXPECT_EQ(parser->GetParserType(), row.kind);
    }
}

// The registry hands the scan the row's own factory at the row's offset,
// also where a longer tag of another row begins with the same bytes.
TEST(CDRFileParserTable, EveryRowIsFoundAtItsOffsetWithItsFactory)
{
    Registry registry = TableRegistry();
    for (const tagFILE_PARSER_ROW& row : FileParserTable()) {
        SCOPED_TRACE(std::string(row.typeName) + " #" + std::to_string(row.variant));
        // The row's tag alone at its offset in an otherwise zero sector; the match must carry this
        // row's factory, not only its type id.
        const std::vector<tagMatch> found = Matches(*registry, Sector({{row.tagOffset, std::string(row.tag)}}));
        EXPECT_NE(std::find(found.begin(), found.end(), tagMatch{row.TypeId(), row.create}), found.end());
    }
}

TEST(CDRFileParserTable, NonZeroOffsetsInTheOrderFirstRegistered)
{
    std::vector<unsigned> offsets;
    for (const tagFILE_PARSER_ROW& row : FileParserTable()) {
        // Collects each nonzero offset once, at the first row in table order that uses it.
        if (row.tagOffset != 0 && std::find(offsets.begin(), offsets.end(), row.tagOffset) == offsets.end()) {
            offsets.push_back(row.tagOffset);
        }
    }
    // 82: the FAT32 label row sits beside its boot row.
    EXPECT_EQ(offsets, (std::vector<unsigned>{3, 56, 32, 82, 24, 4, 40, 8, 6, 96}));

    Registry registry = TableRegistry();
    // A tag at 3 would overlap the one at 4; the rows at 3 are checked with the buckets.
    const std::string sector = Sector({{0, "MZ"},
                                       {4, "ftyp"},
                                       {8, "AIFC"},
                                       {24, std::string("\x0B\x00\x00\x40", 4)},
                                       {32, "NXSB"},
                                       {40, " EMF"},
                                       {56, std::string("\x1C\x00\x1D\x00\x1E\x00\x1F\x00", 8)},
                                       {82, "FAT32   "},
                                       {96, "MAUI"}});
    // Offset 0 comes first (MZ gives exe), then the offsets follow the order above: char at 56,
    // APFSNX at 32, FAT32 #1 at 82, OBJMAP at 24, mp4 at 4, emf at 40, aif #1 at 8 and qbw at 96;
    // offsets 3 and 6 hold no tag here and add nothing.
    EXPECT_EQ(TypesOf(Matches(*registry, sector)),
              (std::vector<unsigned long long>{Type("exe"), Type("char"), Type("APFSNX"), Type("FAT32", 1),
                                               Type("OBJMAP"), Type("mp4"), Type("emf"), Type("aif", 1), Type("qbw")}));
}

TEST(CDRFileParserTable, CandidatesOfOneSectorInTheOrderTheScanTriesThem)
{
    Registry registry = TableRegistry();
    const std::string pk("PK\x03\x04", 4);
    struct Case {
        const char* why;
        std::string data;
        std::vector<unsigned long long> expected;
    };
    // clang-format off
    const Case cases[] = {
        {"an Office document before the archive", Sector({{0, pk + std::string("\x14\x00\x06\x00", 4)}}),
         {Type("docx"), Type("zip")}},
        {"docx #1 before zip", Sector({{0, pk + std::string("\x0A\x00\x00\x00", 4)}}), {Type("docx", 1), Type("zip")}},
        {"a document with data descriptors", Sector({{0, pk + std::string("\x14\x00\x08\x08", 4)}}),
         {Type("docx", 2), Type("zip")}},
        {"docx #3", Sector({{0, pk + std::string("\x14\x00\x08\x00", 4)}}), {Type("docx", 3), Type("zip")}},
        {"an archive's end record", Sector({{0, "PK\x05\x06"}}), {Type("zip", 2)}},
        {"FWS", Sector({{0, "FWS"}}), {Type("swf", 1)}},
        {"IIRO", Sector({{0, "IIRO"}}), {Type("orf", 1)}},
        {"NTFS at 3", Sector({{3, "NTFS"}}), {Type("ntfs")}},
        {"EXFAT at 3", Sector({{3, "EXFAT"}}), {Type("ExFAT")}},
        {"MSDOS at 3 and the FAT32 label", Sector({{3, "MSDOS5.0"}, {82, "FAT32   "}}),
         {Type("FAT32"), Type("FAT32", 1)}},
        {"a FAT32 FAT with an end-of-chain 0F FF FF FF", Sector({{0, std::string("\xF8\xFF\xFF\x0F\xFF\xFF\xFF\x0F", 8)}}),
         {Type("FAT32FAT")}},
        {"the exFAT FAT", Sector({{0, std::string("\xF8\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)}}), {Type("ExFATFAT")}},
        {"an exFAT file entry", Sector({{0, "\x85\x02"}}), {Type("ExFDT", 1)}},
        {"an exFAT root's bitmap entry", Sector({{0, "\x83\x01"}, {32, "\x81"}}), {Type("exroot")}},
        {"ID3 v2.2", Sector({{0, "ID3\x02"}}), {Type("mp3", 1)}},
        {"ID3 v2.4", Sector({{0, "ID3\x04"}}), {Type("mp3", 2)}},
        {"RealAudio 3", Sector({{0, ".ra\xFD"}}), {Type("ra", 1)}},
        {"AIFF", Sector({{0, "FORM"}, {8, "AIFF"}}), {Type("aif")}},
        {"B-tree leaf of the bucket 03 00", Sector({{24, std::string("\x03\x00\x00\x40\x0C\x00", 6)}}),
         {Type("BTNODE", 5)}},
        {"zeros", Sector({}), {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The list must match exactly: a more specific type comes before the plain zip match;
        // where two offsets both match, as 3 and 82 for FAT32, the earlier registered offset comes
        // first; and a zero sector matches nothing.
        EXPECT_EQ(TypesOf(Matches(*registry, c.data)), c.expected);
    }
}

TEST(CDRFileParserTable, AliasesNameTheirBase)
{
    Registry registry = TableRegistry();
    size_t aliasCount = 0;
    for (const tagFILE_PARSER_ROW& row : FileParserTable()) {
        tagFILE_TYPE_ALIAS aliases[32];
        // Up to 32 aliases of this row; each must lead back to the row's type id, own no factory,
        // and still match the row's own tag.
        const size_t count = FileTypeAliases(row, aliases, 32);
        aliasCount += count;
        const std::string sector = Sector({{row.tagOffset, std::string(row.tag)}});
        for (size_t k = 0; k < count; ++k) {
            SCOPED_TRACE(std::string(row.typeName) + " alias " + std::to_string(k));
            EXPECT_EQ(registry->GetRelateFileType(aliases[k].type), row.TypeId());
            EXPECT_EQ(registry->GetParserFunc(aliases[k].type), nullptr) << "an alias files nothing";
            EXPECT_EQ(registry->IsFileTypeMatchTag(reinterpret_cast<const unsigned char*>(sector.data()),
                                                   static_cast<int>(sector.size()), aliases[k].type),
                      1);
        }
    }
    // The table must have at least one alias somewhere, so the loop above checked something.
    EXPECT_GT(aliasCount, 0u);
    struct Case {
        unsigned long long alias;
        unsigned long long base;
    };
    // Pairs where the alias's name or variant differs from its base, as xlsx #1 leading to docx #1
    // or vbx to exe.
    const Case named[] = {{Type("jar"), Type("zip")},        {Type("rm", 1), Type("rif")},
                          {Type("rm"), Type("ra")},          {Type("xlsx", 1), Type("docx", 1)},
                          {Type("emmx", 2), Type("zip", 2)}, {Type("vbx"), Type("exe")}};
    for (const Case& c : named) EXPECT_EQ(registry->GetRelateFileType(c.alias), c.base);
}

TEST(CDRFileParserTable, InitFileParserFillsTheProcessRegistry)
{
    // InitFileParser registers the table in the registry that GetFileParserMgr returns; the
    // returned reference is adopted so it is given back when the test ends.
    InitFileParser();
    CDRRefPtr<IDRFileParserMgr> registry = CDRRefPtr<IDRFileParserMgr>::Adopt(GetFileParserMgr());
    ASSERT_TRUE(registry);
    // One NTFS tag at offset 3 is enough to show that the table reached that registry.
    EXPECT_EQ(TypesOf(Matches(*registry, Sector({{3, "NTFS"}}))), (std::vector<unsigned long long>{Type("ntfs")}));
}

}  // namespace
}  // namespace NORV
