/*
 * Checks the parser registry, which files rows of type, file-system code, create function, tag,
 * tag offset, priority and base type, and finds matching rows for a block of data. Lookups go
 * through buckets keyed on a tag's leading bytes, and the tests pin the order of results, the
 * rules for short data, 1- and 2-byte tags and tags cut off by the data's end, and the longest-tag
 * pick. They also cover alias rows that only record a base, re-registration in place, the refusal
 * of rows that cannot be filed, and the cutting of tags and clamping of priorities. Type-name
 * packing, the interface lookup, the single process-wide instance and two threads looking up at
 * once are checked last.
 */
#include "FileParser/CDRFileParserMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileSystem/IDRFileSystem.h"
#include "ParserTagRows.h"
#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

namespace NORV {
namespace {

using Registry = CDRRefPtr<CDRFileParserMgr>;

// Two distinct create functions, so a test can tell which row's function came back; they are only
// compared by address here.
IDRFileParser* CreateA(void*) { return nullptr; }
IDRFileParser* CreateB(void*) { return nullptr; }

// Each case gets a fresh, empty registry, so rows never carry over between cases.
Registry MakeRegistry() { return Registry::Adopt(new CDRFileParserMgr()); }

unsigned long long Type(const char* name, unsigned char variant = 0) { return MakeFileTypeId(name, variant); }

// A row that names itself as base, with the create function A.
void Register(CDRFileParserMgr& registry, const char* name, unsigned offset, const std::string& tag,
              unsigned long long code = kFileSystemUnknown, FileParserCreateFunc create = CreateA)
{
    // No library, priority 0, and the row's own type as its base, which makes it a full row rather
    // than an alias.
    registry.RegisterFileParser(nullptr, 0, Type(name), code, create, offset, tag.data(), static_cast<int>(tag.size()),
                                FILE_PARSER_PRIORITY_0, Type(name));
}

// len bytes: zeros with each given tag at its offset.
std::string Sector(std::initializer_list<std::pair<unsigned, std::string>> tags, size_t len = 512)
{
    // Zero-filled, so bytes a tag does not cover are 0, which the 1- and 2-byte tag rules depend
    // on.
    std::string data(len, '\0');
    for (const auto& tag : tags) data.replace(tag.first, tag.second.size(), tag.second);
    return data;
}

std::vector<unsigned long long> Matches(IDRFileParserMgr& registry, const std::string& data)
{
    // Room for 256 results; creates and codes are not asked for.
    unsigned long long types[256];
    const int count = registry.GetAllParserFileType(reinterpret_cast<const unsigned char*>(data.data()),
                                                    static_cast<int>(data.size()), nullptr, types, nullptr, 256);
    // The call returns the count of all matches, which may exceed the array, so the copy is cut to
    // 256.
    return std::vector<unsigned long long>(types, types + std::min(count, 256));
}

std::vector<unsigned long long> Types(std::initializer_list<const char*> names)
{
    std::vector<unsigned long long> types;
    for (const char* name : names) types.push_back(Type(name));
    return types;
}

const std::string kZip("PK\x03\x04", 4);
// Eight bytes that begin with the zip tag; the explicit lengths keep the zero bytes inside.
const std::string kDocx("PK\x03\x04\x14\x00\x06\x00", 8);

struct tagLookUpCase {
    const char* why;
    std::vector<std::pair<const char*, std::pair<unsigned, std::string>>> rows;  // name, offset, tag
    std::string data;
    std::vector<unsigned long long> expected;
};

TEST(CDRFileParserMgr, GetAllParserFileTypeFindsTheBucketsOfTheDataBytes)
{
    const std::string mz("MZ");
    // MZ followed by 90 00, a longer tag sharing the first two bytes of mz.
    const std::string mz90("MZ\x90\x00", 4);
    // clang-format off
    const tagLookUpCase cases[] = {
        {"fewer than 4 bytes match nothing", {{"ab", {0, "AB"}}}, std::string("AB\0", 3), {}},
        {"4 bytes: a tag needs 5 bytes from its offset", {{"ab", {0, "AB"}}}, std::string("AB\0\0", 4), {}},
        {"5 bytes are enough", {{"ab", {0, "AB"}}}, std::string("AB\0\0\0", 5), Types({"ab"})},
        {"a longer and a shorter tag of one bucket, in registration order",
         {{"zip", {0, kZip}}, {"docx", {0, kDocx}}},
         Sector({{0, kDocx}}),
         Types({"zip", "docx"})},
        {"the same, registered the other way round",
         {{"docx", {0, kDocx}}, {"zip", {0, kZip}}},
         Sector({{0, kDocx}}),
         Types({"docx", "zip"})},
        {"a 2-byte tag is found under key 0", {{"exe", {0, mz}}}, Sector({{0, "MZ\x90"}}), Types({"exe"})},
        {"a longer tag with the same first bytes hides the 2-byte one",
         {{"exe", {0, mz}}, {"mz90", {0, mz90}}},
         Sector({{0, mz90}}),
         Types({"mz90"})},
        {"the 2-byte tag is still found where no longer tag has the third byte",
         {{"exe", {0, mz}}, {"mz90", {0, mz90}}},
         Sector({{0, "MZA"}}),
         Types({"exe"})},
        {"a 1-byte tag at offset 0 is found through the first byte alone",
         {{"one", {0, "Q"}}},
         Sector({{0, "QX"}}),
         Types({"one"})},
        {"a 1-byte tag at another offset needs a zero after it",
         {{"one", {5, "Q"}}},
         Sector({{5, "QX"}}),
         {}},
        {"a 1-byte tag at another offset with a zero after it", {{"one", {5, "Q"}}}, Sector({{5, "Q"}}),
         Types({"one"})},
        {"a tag at offset 40 is missed in 44 bytes", {{"emf", {40, " EMF"}}}, Sector({{40, " EMF"}}, 44), {}},
        {"a tag at offset 40 is found in 45 bytes", {{"emf", {40, " EMF"}}}, Sector({{40, " EMF"}}, 45),
         Types({"emf"})},
        {"a tag cut by the end of the data matches on its first 5 bytes",
         {{"docx", {0, kDocx}}},
         kDocx.substr(0, 5),
         Types({"docx"})},
        {"a cut tag still has to match the bytes there are",
         {{"docx", {0, kDocx}}},
         std::string("PK\x03\x04\x15", 5),
         {}},
        {"a tag cut at another offset",
         {{"bt", {24, std::string("\x02\x00\x00\x00\x0E\x00", 6)}}},
         Sector({{24, std::string("\x02\x00\x00\x00\x0E", 5)}}, 29),
         Types({"bt"})},
        {"offset 0 first, then the other offsets in the order first registered",
         {{"late", {32, "NXSB"}}, {"early", {3, "NTFS"}}, {"zero", {0, "MZ"}}},
         Sector({{0, "MZ"}, {3, "NTFS"}, {32, "NXSB"}}),
         Types({"zero", "late", "early"})},
    };
    // clang-format on
    for (const tagLookUpCase& c : cases) {
        SCOPED_TRACE(c.why);
        Registry registry = MakeRegistry();
        // Rows are registered in the listed order, which decides the order of matches within a
        // bucket and among offsets.
        for (const auto& row : c.rows) Register(*registry, row.first, row.second.first, row.second.second);
        // Each case compares the whole ordered list, so order matters as much as membership.
        EXPECT_EQ(Matches(*registry, c.data), c.expected);
    }
}

TEST(CDRFileParserMgr, GetAllParserFileTypeCountsMatchesBeyondItsArrays)
{
    Registry registry = MakeRegistry();
    // The same offset and leading bytes as docx, with different codes and create functions so the
    // test can tell the two apart.
    Register(*registry, "zip", 0, kZip, 254, CreateA);
    Register(*registry, "docx", 0, kDocx, 7, CreateB);
    const std::string data = Sector({{0, kDocx}});
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data.data());
    FileParserCreateFunc creates[2] = {nullptr, nullptr};
    // 99 marks the slots past max, showing the call writes no further.
    unsigned long long types[2] = {0, 99};
    unsigned long long codes[2] = {0, 99};
    // With max 1 only the first match, zip, is written, yet the count of 2 covers docx as well.
    EXPECT_EQ(registry->GetAllParserFileType(bytes, 512, creates, types, codes, 1), 2);
    EXPECT_EQ(types[0], Type("zip"));
    EXPECT_EQ(creates[0], &CreateA);
    EXPECT_EQ(codes[0], 254u);
    EXPECT_EQ(types[1], 99u) << "nothing is written past max";
    EXPECT_EQ(codes[1], 99u);
    // A max of 0 still counts the matches.
    EXPECT_EQ(registry->GetAllParserFileType(bytes, 512, creates, types, codes, 0), 2);
    // Null data finds nothing.
    EXPECT_EQ(registry->GetAllParserFileType(nullptr, 512, creates, types, codes, 2), 0);
}

// Rows of the registration table and the candidates each sector yields, in
// the order the scanner tries them.
TEST(CDRFileParserMgr, TheRegistrationTableYieldsItsBucketsInOrder)
{
    Registry registry = MakeRegistry();
    // Every row of the real table, all with CreateA; only their types are compared.
    RegisterParserTagRows(*registry, CreateA);
    const std::string pk0304("PK\x03\x04", 4);
    struct Case {
        const char* why;
        std::string data;
        std::vector<unsigned long long> expected;
    };
    // clang-format off
    const Case cases[] = {
        {"docx before zip", Sector({{0, kDocx}}), {Type("docx"), Type("zip")}},
        {"docx #1 before zip", Sector({{0, pk0304 + std::string("\x0A\x00\x00\x00", 4)}}),
         {Type("docx", 1), Type("zip")}},
        {"a zip tag alone", Sector({{0, pk0304 + "xx"}}), {Type("zip")}},
        {"zip #2", Sector({{0, std::string("PK\x05\x06", 4)}}), {Type("zip", 2)}},
        {"FWS", Sector({{0, "FWS"}}), {Type("swf", 1)}},
        {"IIRO", Sector({{0, "IIRO"}}), {Type("orf", 1)}},
        {"IIRS", Sector({{0, "IIRS"}}), {Type("orf")}},
        {"the exFAT FAT", Sector({{0, std::string("\xF8\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)}}), {Type("ExFATFAT")}},
        {"the FAT32 FAT", Sector({{0, std::string("\xF8\xFF\xFF\x0F\xFF\xFF\xFF\xFF", 8)}}), {Type("FAT32FAT")}},
        {"NTFS at 3", Sector({{3, "NTFS"}}), {Type("ntfs")}},
        {"EXFAT at 3", Sector({{3, "EXFAT"}}), {Type("ExFAT")}},
        {"MSDOS at 3", Sector({{3, "MSDOS"}}), {Type("FAT32")}},
        {"a B-tree node of the bucket 02 00 at 24", Sector({{24, std::string("\x02\x00\x00\x40\x0B\x00", 6)}}),
         {Type("BTNODE", 2)}},
        {"every offset in the order first registered: 3, 56, 32, 24, 40, 8, 96",
         Sector({{0, "MZ"},
                 {3, "MSDOS"},
                 {8, "AIFFC"},
                 {24, std::string("\x0B\x00\x00\x40", 4)},
                 {32, "NXSB"},
                 {40, " EMF"},
                 {56, std::string("\x1C\x00\x1D\x00\x1E\x00\x1F\x00", 8)},
                 {96, "MAUI"}}),
         {Type("exe"), Type("FAT32"), Type("char"), Type("APFSNX"), Type("OBJMAP"), Type("emf"), Type("aif"),
          Type("qbw")}},
        {"offsets 4 and 6 after 24", Sector({{4, "ftyp"}, {24, std::string("\x0B\x00\x00\x40", 4)}}),
         {Type("OBJMAP"), Type("mp4")}},
        {"zeros", Sector({}), {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each sector yields exactly the listed types in this order, and zeros yield none.
        EXPECT_EQ(Matches(*registry, c.data), c.expected);
    }
}

// Every row is found by a sector holding its tag, also where another row's
// longer tag begins with the same bytes: no row of the table is hidden.
TEST(CDRFileParserMgr, NoRowOfTheRegistrationTableIsHidden)
{
    Registry registry = MakeRegistry();
    RegisterParserTagRows(*registry, CreateA);
    const tagFILE_PARSER_TABLE rows = ParserTagRows();
    for (const tagParserTagRow& row : rows) {
        SCOPED_TRACE(row.typeName);
        // The row's tag as stored, written at its own offset.
        const std::string tag = TagBytes(row);
        std::vector<std::string> sectors = {Sector({{row.tagOffset, tag}})};
        for (const tagParserTagRow& other : rows) {
            const std::string longer = TagBytes(other);
            // Another row at the same offset whose tag starts with this one's is exactly the case
            // where bucket keys could hide the shorter tag.
            if (other.tagOffset == row.tagOffset && longer.size() > tag.size() &&
                longer.compare(0, tag.size(), tag) == 0) {
                sectors.push_back(Sector({{row.tagOffset, longer}}));
            }
        }
        for (const std::string& sector : sectors) {
            const std::vector<unsigned long long> found = Matches(*registry, sector);
            // The row must be among the matches, though not necessarily first.
            EXPECT_NE(std::find(found.begin(), found.end(), TypeOf(row)), found.end());
        }
    }
}

TEST(CDRFileParserMgr, GetParserFileTypePicksTheLongestTag)
{
    Registry registry = MakeRegistry();
    Register(*registry, "zip", 0, kZip, 254, CreateA);
    Register(*registry, "docx", 0, kDocx, 7, CreateB);
    // A tag equal to docx's, registered later.
    Register(*registry, "same", 0, kDocx, 12, CreateA);
    Register(*registry, "ntfs", 3, "NTFS", 7, CreateB);
    Register(*registry, "exe", 0, "MZ", 254, CreateA);
    struct Case {
        const char* why;
        std::string data;
        unsigned long long type;
        FileParserCreateFunc create;
        unsigned long long code;
    };
    // clang-format off
    const Case cases[] = {
        {"the longer tag; the first of two equal ones", Sector({{0, kDocx}}), Type("docx"), CreateB, 7},
        {"the shorter tag alone", Sector({{0, kZip + "xy"}}), Type("zip"), CreateA, 254},
        {"a tag at another offset", Sector({{3, "NTFS"}}), Type("ntfs"), CreateB, 7},
        {"offset 0 wins over a longer tag elsewhere", Sector({{0, kZip}, {3, std::string("\x04NTFS", 5)}}),
         Type("zip"), CreateA, 254},
        // Without the fallbacks of GetAllParserFileType a 2-byte tag is only
        // in the bucket of a zero third byte.
        {"a 2-byte tag with a zero third byte", Sector({{0, "MZ"}}), Type("exe"), CreateA, 254},
        {"a 2-byte tag before another third byte", Sector({{0, "MZ\x90"}}), 0, nullptr, 5},
        {"no match", Sector({{0, "nothing"}}), 0, nullptr, 5},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FileParserCreateFunc create = nullptr;
        // 5 marks the code as unwritten: on no match it stays 5, while create ends up null.
        unsigned long long code = 5;
        EXPECT_EQ(registry->GetParserFileType(reinterpret_cast<const unsigned char*>(c.data.data()),
                                              static_cast<int>(c.data.size()), create, code),
                  c.type);
        EXPECT_EQ(create, c.create);
        EXPECT_EQ(code, c.code);
    }
}

TEST(CDRFileParserMgr, AliasRowsRecordOnlyTheirBase)
{
    Registry registry = MakeRegistry();
    Register(*registry, "zip", 0, kZip);
    // Jar's base is docx here and zip in the next call.
    registry->RegisterFileParser(nullptr, 0, Type("jar"), 254, CreateA, 0, "JAR!", 4, FILE_PARSER_PRIORITY_0,
                                 Type("docx"));
    registry->RegisterFileParser(nullptr, 0, Type("jar"), 254, CreateA, 0, "JAR!", 4, FILE_PARSER_PRIORITY_0,
                                 Type("zip"));
    EXPECT_EQ(registry->GetRelateFileType(Type("jar")), Type("zip")) << "the last base wins";
    EXPECT_EQ(registry->GetRelateFileType(Type("zip")), Type("zip"));
    // A row whose base is another type is not filed as a parser of its own, so it has no record
    // and its tag never matches.
    EXPECT_EQ(registry->GetParserFunc(Type("jar")), nullptr);
    EXPECT_TRUE(Matches(*registry, Sector({{0, "JAR!"}})).empty());
}

TEST(CDRFileParserMgr, RegisteringATypeAgainReplacesItsRecordInPlace)
{
    Registry registry = MakeRegistry();
    Register(*registry, "t", 0, "AB12", 254, CreateA);
    Register(*registry, "t", 0, "AB1X", 7, CreateB);
    const _FILE_PARSER_FUNC_* record = registry->GetParserFunc(Type("t"));
    ASSERT_NE(record, nullptr);
    // The record's tag, create function and code are all those of the second call.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record->szTag), 4), "AB1X");
    EXPECT_EQ(record->pfnCreate, &CreateB);
    EXPECT_EQ(record->nFileSystemType, 7u);
    // The replaced record stays in the bucket it was first filed under, which AB1X still reaches
    // through the shared AB1.
    EXPECT_EQ(Matches(*registry, Sector({{0, "AB1X"}})), Types({"t"})) << "still in the bucket of AB1";
    // AB12 reaches that bucket but no longer matches the stored tag.
    EXPECT_TRUE(Matches(*registry, Sector({{0, "AB12"}})).empty());
}

TEST(CDRFileParserMgr, RegistrationRefusesRowsItCannotFile)
{
    struct Case {
        const char* why;
        const char* libPath;
        int useLib;
        unsigned long long type;
        unsigned long long offset;
        int tagLen;
        bool filed;
        bool based;
    };
    const Case cases[] = {
        {"type 0", nullptr, 0, 0, 0, 4, false, false},
        {"type all ones", nullptr, 0, ~0ull, 0, 4, false, false},
        {"a parser from a library is never loaded", "/tmp/lib.so", 1, Type("lib"), 0, 4, false, true},
        {"a library path without its flag is not used", "/tmp/lib.so", 0, Type("lib"), 0, 4, true, true},
        {"offset 1024", nullptr, 0, Type("far"), 1024, 4, false, true},
        {"an offset that only its low 32 bits would bring in", nullptr, 0, Type("far"), (1ull << 32) + 3, 4, false,
         true},
        {"offset 1023", nullptr, 0, Type("far"), 1023, 4, true, true},
        {"an empty tag", nullptr, 0, Type("none"), 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Registry registry = MakeRegistry();
        // Every case uses the same tag bytes; tagLen picks how many count, 0 giving an empty tag.
        registry->RegisterFileParser(c.libPath, c.useLib, c.type, 254, CreateA, c.offset, "TAGS", c.tagLen,
                                     FILE_PARSER_PRIORITY_0, c.type);
        // Filed means a parser record exists for the type.
        EXPECT_EQ(registry->GetParserFunc(c.type) != nullptr, c.filed);
        // Type 0 is left out of the base check, since an unknown type could also answer 0.
        EXPECT_EQ(c.type != 0 && registry->GetRelateFileType(c.type) == c.type, c.based);
    }
}

TEST(CDRFileParserMgr, RegistrationCutsTheTagAndClampsThePriority)
{
    Registry registry = MakeRegistry();
    const std::string tag(70, 'T');
    // A tag of 70 bytes and a priority of 7, both out of range, with base 0.
    registry->RegisterFileParser(nullptr, 0, Type("long"), 254, CreateA, 0, tag.data(), 70,
                                 static_cast<eFILEPARSERPRIORITY>(7), 0);
    registry->RegisterFileParser(nullptr, 0, Type("low"), 254, CreateA, 0, "LOW!", 4,
                                 static_cast<eFILEPARSERPRIORITY>(-2), 0);
    const _FILE_PARSER_FUNC_* record = registry->GetParserFunc(Type("long"));
    ASSERT_NE(record, nullptr);
    // The tag is cut to kMaxParserTagLength and the priority clamped to 3, while -2 becomes 0.
    EXPECT_EQ(record->nTagLen, kMaxParserTagLength);
    EXPECT_EQ(record->nPriority, 3);
    EXPECT_EQ(registry->GetParserFunc(Type("low"))->nPriority, 0);
    EXPECT_EQ(registry->GetRelateFileType(Type("long")), 0u) << "a base of 0 is not recorded";
}

TEST(CDRFileParserMgr, IsFileTypeMatchTagComparesWithTheBaseType)
{
    Registry registry = MakeRegistry();
    Register(*registry, "zip", 0, kZip);
    Register(*registry, "exe", 0, "MZ");
    // An alias with no create function and no tag, whose base is zip.
    registry->RegisterFileParser(nullptr, 0, Type("jar"), 254, nullptr, 0, nullptr, 0, FILE_PARSER_PRIORITY_0,
                                 Type("zip"));
    // Base 0, so this row records no base.
    registry->RegisterFileParser(nullptr, 0, Type("bare"), 254, CreateA, 0, "BARE", 4, FILE_PARSER_PRIORITY_0, 0);
    const std::string zip = Sector({{0, kZip}});
    struct Case {
        const char* why;
        const std::string* data;
        int len;
        unsigned long long type;
        int expected;
    };
    const std::string exe = Sector({{0, "MZ"}});
    const std::string none = Sector({{0, "none"}});
    const Case cases[] = {
        {"an alias of the matching type", &zip, 512, Type("jar"), 1},
        {"the matching type itself", &zip, 512, Type("zip"), 1},
        {"another type matches", &exe, 512, Type("jar"), 0},
        {"nothing matches", &none, 512, Type("jar"), -1},
        {"a type without a base", &zip, 512, Type("bare"), -1},
        {"an unknown type", &zip, 512, Type("what"), -1},
        {"type 0", &zip, 512, 0, -1},
        {"no length", &zip, 0, Type("jar"), -1},
        {"no data", nullptr, 512, Type("jar"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const unsigned char* data = c.data ? reinterpret_cast<const unsigned char*>(c.data->data()) : nullptr;
        // 1 when the data matches the type's base, 0 when another type matches, and -1 for no
        // match, no base, an unknown or zero type, zero length or null data.
        EXPECT_EQ(registry->IsFileTypeMatchTag(data, c.len, c.type), c.expected);
    }
}

TEST(CDRFileParserMgr, TypeNamesPackAndUnpack)
{
    Registry registry = MakeRegistry();
    // The first letter goes into the lowest byte: 'd' is 0x64 and 'x' 0x78.
    EXPECT_EQ(registry->GetTypeFromExtName("docx", 4), 0x78636F64ull);
    EXPECT_EQ(registry->GetTypeFromExtName("FAT32FDT", 8), MakeFileTypeId("FAT32FD")) << "at most 7 bytes";
    EXPECT_EQ(registry->GetTypeFromExtName("jpg", 40), Type("jpg")) << "nothing after the terminator";
    // A negative length gives 0, while a null name gives all ones.
    EXPECT_EQ(registry->GetTypeFromExtName("jpg", -1), 0u);
    EXPECT_EQ(registry->GetTypeFromExtName(nullptr, 3), ~0ull);

    char out[16];
    EXPECT_EQ(registry->GetFileExtName(Type("jpg"), nullptr, 16), -1);
    // A buffer of 7 is refused even for a three-letter name, while 8 is accepted below.
    EXPECT_EQ(registry->GetFileExtName(Type("jpg"), out, 7), -1);
    EXPECT_EQ(registry->GetFileExtName(Type("ExFDT", 1), out, 16), 5);
    EXPECT_STREQ(out, "ExFDT") << "the variant is no part of the name";
    // The x bytes show where the call stops writing.
    std::memset(out, 'x', sizeof(out));
    EXPECT_EQ(registry->GetFileExtName(Type("FAT32FAT"), out, 8), 8);
    // All eight letters fill the buffer of 8, so the returned 8 leaves out any terminator.
    EXPECT_EQ(std::string(out, 9), "FAT32FATx") << "no room for a terminator";
}

TEST(CDRFileParserMgr, AnswersItsNamesAndIsOneProcessWideObject)
{
    Registry registry = MakeRegistry();
    IDRFileParserMgr* self = registry.Get();
    EXPECT_EQ(self->GetInterface(kIDRFileParserMgrInterface), static_cast<void*>(self));
    // Cleared first, so the code read below comes from the failed lookup alone.
    GetTarskException()->Clear();
    EXPECT_EQ(self->GetInterface("IDRFileParserInterface"), nullptr);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrGeneral);
    // The call is accepted and answers 0 in this test.
    EXPECT_EQ(self->AddFileTypeScanSuccess(Type("jpg")), 0);

    CDRRefPtr<IDRFileParserMgr> first = CDRRefPtr<IDRFileParserMgr>::Adopt(GetFileParserMgr());
    CDRRefPtr<IDRFileParserMgr> second = CDRRefPtr<IDRFileParserMgr>::Adopt(GetFileParserMgr());
    ASSERT_TRUE(first);
    // Both calls give the same object, each adopted into its own reference.
    EXPECT_EQ(first.Get(), second.Get());
}

// The scanner's parser thread and a file system's type check look up at the
// same time: each call must see only its own matches.
TEST(CDRFileParserMgr, TwoThreadsLookUpAtOnce)
{
    Registry registry = MakeRegistry();
    RegisterParserTagRows(*registry, CreateA);
    std::vector<std::string> sectors;
    for (const tagParserTagRow& row : ParserTagRows()) sectors.push_back(Sector({{row.tagOffset, TagBytes(row)}}));
    sectors.push_back(Sector({{0, kDocx}}));
    sectors.push_back(Sector({}));
    std::vector<std::vector<unsigned long long>> expected;
    // The expected matches are taken from one thread before the two threads start.
    for (const std::string& sector : sectors) expected.push_back(Matches(*registry, sector));

    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    const auto lookUp = [&](size_t first) {
        // Each thread counts in and waits for the other, so the lookups overlap from the start.
        ready.fetch_add(1);
        while (ready.load() < 2) std::this_thread::yield();
        for (int round = 0; round < 200; ++round) {
            for (size_t i = 0; i < sectors.size(); ++i) {
                // The second thread starts halfway through the list, so the two threads look up
                // different sectors at the same moment.
                const size_t k = (first + i) % sectors.size();
                if (Matches(*registry, sectors[k]) != expected[k]) wrong.fetch_add(1);
            }
        }
    };
    std::thread parserThread(lookUp, 0);
    std::thread typeCheck(lookUp, sectors.size() / 2);
    parserThread.join();
    typeCheck.join();
    // Any lookup that gave other matches than the single-threaded one is counted here.
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace NORV
