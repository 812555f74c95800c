/*
 * Unit tests of the file record behind IDRFileInfo: each test builds records with CreateFileInfo
 * or CreateFileInfoFromAll, holds them in CDRRefPtr, and checks them through the interface or,
 * after a dynamic_cast, through CDRFileInfo. They pin the bit width of each packed field, the
 * 64-byte exchange form that GetFileInfo writes and SetFileInfo reads, the choice between a UTF-8
 * and a wide stored name, and the size answers of the name and custom-data getters. Other tests
 * cover wrappers that share one DR_FILE_INFO_ALL node, the copy count, the totals GetFileInfoNum
 * reports, and setters running on several threads. A test that raises the copy count lowers it to
 * one again before its Record is released.
 */
#include "FileInfo/CDRFileInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

namespace NORV {
namespace {

using Record = CDRRefPtr<IDRFileInfo>;

// Wraps the pointer CreateFileInfo returns with Adopt, so the test's Record is the owner that
// releases it at the end of scope.
Record NewRecord(int type) { return Record::Adopt(CreateFileInfo(type)); }

// Requires a record that is a CDRFileInfo, which is what the factories here are expected to
// return; it reaches members the tests call only on the concrete class, such as GetSelfFileName
// and GetFileNameW.
CDRFileInfo& Concrete(const Record& record) { return *dynamic_cast<CDRFileInfo*>(record.Get()); }

// The name in its UTF-8 form, whichever form it is stored in; a name stored wide gives only what
// was decoded.
std::string NameOf(const Record& record) { return Concrete(record).GetSelfFileName(); }

// IsFolder is judged from a table keyed by the file type, and the folder column is an int because
// IsFolder returns one.
TEST(CDRFileInfoTest, IsFolderFollowsTheTypeTable)
{
    struct Case {
        int type;
        int folder;
    };
    // clang-format off
    const Case kCases[] = {
        {0, 1}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {20, 0}, {21, 0}, {22, 0},
        {130, 0},  // low 7 bits: type 2
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        Record record = NewRecord(c.type);
        // The type is kept in 7 bits, so 130 is stored as 130 & 0x7F = 2, and the table then
        // answers as it does for type 2.
        EXPECT_EQ(record->GetFileType(), static_cast<unsigned>(c.type) & 0x7F);
        EXPECT_EQ(record->IsFolder(), c.folder);
    }
}

// A new record marks its 48-bit index and positions as none with 2^48-1 = 281474976710655, while
// the 64-bit IDs use all ones; name code type 1 is the UTF-8 form, as NameCases shows.
TEST(CDRFileInfoTest, NewRecordHasTheDefaults)
{
    Record record = NewRecord(1);
    EXPECT_EQ(record->GetFileIndex(), 281474976710655ull);
    EXPECT_EQ(record->GetFilePosition(), 281474976710655ull);
    EXPECT_EQ(record->GetParentPosition(), 281474976710655ull);
    EXPECT_EQ(record->GetFileID(), ~0ull);
    EXPECT_EQ(record->GetParentID(), ~0ull);
    EXPECT_EQ(record->GetFileNameCodeType(), 1u);
    EXPECT_EQ(record->GetFileSize(), 0u);
    EXPECT_EQ(record->GetFileNameSize(), 0u);
    EXPECT_EQ(record->GetCustomSize(), 0);
    // Every record gets a nonzero copy ID, and CopyFileInfo gives a copy a different one.
    EXPECT_NE(record->GetCopyID(), 0u);
    EXPECT_EQ(record->IsFileStatReady(), 0);
}

// A setter keeps only as many low bits as its field has; the times alone are full 64-bit fields.
TEST(CDRFileInfoTest, FortyEightBitFieldsKeepTheirLowBits)
{
    Record record = NewRecord(1);
    // 2^50+5 keeps its low 48 bits, which are 5; the same rule turns ~0 into 2^48-1 for the index.
    record->SetFileSize((1ull << 50) + 5);
    record->SetFilePosition((1ull << 48) + 7);
    record->SetFileIndex(~0ull);
    // The attribute keeps 8 bits (0x1FF gives 0xFF), the type 7 (0xFF gives 0x7F) and the name
    // code type 4 (0x12 gives 2).
    record->SetFileAttr(0x1FF);
    record->SetFileType(0xFF);
    record->SetFileNameCodeType(0x12);
    record->SetModifyTime(~0ull);
    EXPECT_EQ(record->GetFileSize(), 5u);
    EXPECT_EQ(record->GetFilePosition(), 7u);
    EXPECT_EQ(record->GetFileIndex(), 281474976710655ull);
    EXPECT_EQ(record->GetFileAttr(), 0xFFu);
    EXPECT_EQ(record->GetFileType(), 0x7Fu);
    EXPECT_EQ(record->GetFileNameCodeType(), 2u);
    EXPECT_EQ(record->GetModifyTime(), ~0ull);
}

// The two deleted flags read any nonzero value as set, while the rename, unknown-name and check
// marks keep only bit 0, so 3 sets them and 2 clears them.
TEST(CDRFileInfoTest, FlagSettersTakeNonZeroOrTheLowestBit)
{
    Record record = NewRecord(1);
    record->SetIsFileDeleted(2);  // not 0: set
    EXPECT_EQ(record->GetIsFileDeleted(), 1u);
    record->SetIsOriginDeleted(4);
    EXPECT_EQ(record->GetIsOriginDeleted(), 1u);
    record->SetIsReNamed(3);
    EXPECT_EQ(record->IsReNamed(), 1);
    record->SetIsUnknownName(2);  // lowest bit 0: clear
    EXPECT_EQ(record->IsUnknownName(), 0);

    using Setter = void (IDRFileInfo::*)(int);
    using Getter = int (IDRFileInfo::*)();
    // Pairs each check mark's setter with its getter through member pointers, so one loop checks
    // all six.
    struct Mark {
        const char* name;
        Setter set;
        Getter get;
    };
    const Mark kMarks[] = {
        {"self checked", &IDRFileInfo::SetIsFileStatSelfChecked, &IDRFileInfo::IsFileStatSelfChecked},
        {"children all", &IDRFileInfo::SetIsFileStatChildrenAllChecked, &IDRFileInfo::IsFileStatChildrenAllChecked},
        {"children party", &IDRFileInfo::SetIsFileStatChildrenPartyChecked,
         &IDRFileInfo::IsFileStatChildrenPartyChecked},
        {"ready", &IDRFileInfo::SetIsFileStatReady, &IDRFileInfo::IsFileStatReady},
        {"changging", &IDRFileInfo::SetIsFileStatChangging, &IDRFileInfo::IsFileStatChangging},
        {"changed", &IDRFileInfo::SetIsFileStatChanged, &IDRFileInfo::IsFileStatChanged},
    };
    // Each pass sets one mark, checks that it alone is on, then clears it by setting 2, so the
    // next pass starts with every mark at 0.
    for (const Mark& mark : kMarks) {
        SCOPED_TRACE(mark.name);
        // The member pointers are applied with ->* to a plain IDRFileInfo pointer taken from the
        // Record.
        IDRFileInfo* r = record.Get();
        (r->*mark.set)(1);
        EXPECT_EQ((r->*mark.get)(), 1);
        // A mark that shared a bit with another would show here as a 1 in the other mark's getter.
        for (const Mark& other : kMarks) {
            if (&other != &mark) {
                EXPECT_EQ((r->*other.get)(), 0) << other.name;
            }
        }
        (r->*mark.set)(2);  // lowest bit 0
        EXPECT_EQ((r->*mark.get)(), 0);
    }
}

// A record with every exchange field set, and its 64 bytes.
Record MakeExchangeRecord()
{
    // Type 21 is one of the non-folder types in the table above; it lands in bits 57-63 of the
    // flags word.
    Record record = NewRecord(21);
    record->SetFileIndex(0x0000123456789ABCull);
    record->SetFileSize(0x0000000100000001ull);
    record->SetFilePosition(0x0000000000000800ull);
    record->SetParentPosition(0x00000000000000FFull);
    record->SetModifyTime(0x01D9000000000001ull);
    record->SetCreateTime(0x01D9000000000002ull);
    record->SetAccessTime(0x01D9000000000003ull);
    record->SetIsFileDeleted(1);
    record->SetFilePositionType(1);
    record->SetFileAttr(0x20);
    // The share count becomes 2; whoever uses this record must call DecCopy once before its
    // release.
    record->AddCopy();  // CopyCount 2
    const char name[] = "abc";
    // The size argument 0 is ignored; the length comes from the string.
    record->SetFileName(name, 0);
    const unsigned char custom[5] = {1, 2, 3, 4, 5};
    // Five custom bytes set CustomSize to 5 in bits 16-25.
    record->SetCustomData(custom, 5);
    return record;
}

// clang-format off
const unsigned char kExchangeGolden[64] = {
    0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00,  // FileIndex
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // FileSize
    0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // FilePosition
    0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ParentPosition
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD9, 0x01,  // ModifyTime
    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD9, 0x01,  // CreateTime
    0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD9, 0x01,  // AccessTime
    // CopyCount 2, code type 1 (bits 12-15), CustomSize 5 (bits 16-25),
    // IsFileDeleted (bit 28), position type 1, attribute 0x20, name size 3,
    // file type 21 (bits 57-63).
    0x02, 0x10, 0x05, 0x10, 0x01, 0x20, 0x03, 0x2A,
};
// clang-format on

TEST(CDRFileInfoTest, ExchangeFormMatchesTheGoldenBytes)
{
    Record record = MakeExchangeRecord();
    unsigned char bytes[64];
    std::memset(bytes, 0, sizeof(bytes));
    // The buffer is zeroed first because GetFileInfo leaves flag bit 11 as the buffer had it, and
    // the golden bytes expect that bit to be 0.
    ASSERT_EQ(record->GetFileInfo(bytes, 64), 0);
    EXPECT_EQ(0, std::memcmp(bytes, kExchangeGolden, 64));
    record->DecCopy();  // back to one share before release
}

// Starts from a new type-0 record and changes one field per case, so each case lists only the
// bytes that field touches; a wrong shift or width would spill into a neighbouring byte and fail
// the compare of the whole buffer.
TEST(CDRFileInfoTest, EachFieldLandsOnItsOwnBitsOfTheExchangeForm)
{
    // A new record of type 0: the 48-bit "none" values, code type 1, one share.
    // clang-format off
    const unsigned char kNewRecord[64] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,  // FileIndex
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // FileSize
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,  // FilePosition
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,  // ParentPosition
        0, 0, 0, 0, 0, 0, 0, 0,                          // ModifyTime
        0, 0, 0, 0, 0, 0, 0, 0,                          // CreateTime
        0, 0, 0, 0, 0, 0, 0, 0,                          // AccessTime
        0x01, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // flags
    };
    // clang-format on
    struct Change {
        // Offset into the 64 bytes, 56 to 63 for the flags word.
        size_t offset;
        unsigned char value;
    };
    struct Case {
        const char* why;
        // Null for a field with no setter: the expected bytes are then fed in through SetFileInfo.
        void (*change)(IDRFileInfo&);
        // Copy count 2047 = 0x7FF puts 0xFF in byte 56 and 0x07 in byte 57, which already holds
        // code type 1 as 0x10, so byte 57 reads 0x17.
        std::vector<Change> bytes;  // what differs from the new record
    };
    // clang-format off
    const Case kCases[] = {
        {"copy count 2047 (bits 0-10)", [](IDRFileInfo& r) { for (int i = 0; i < 2046; ++i) r.AddCopy(); },
         {{56, 0xFF}, {57, 0x17}}},
        {"code type 2 (bits 12-15)", [](IDRFileInfo& r) { r.SetFileNameCodeType(2); }, {{57, 0x20}}},
        {"custom size 1023 (bits 16-25)",
         [](IDRFileInfo& r) {
             // 1023 is the widest CustomSize, 0x3FF: byte 58 becomes 0xFF and the low two bits of
             // byte 59 become 0x03.
             const std::vector<unsigned char> data(1023, 1);
             r.SetCustomData(data.data(), 1023);
         },
         {{58, 0xFF}, {59, 0x03}}},
        {"reserved flag A (bit 26)", nullptr, {{59, 0x04}}},
        {"origin deleted (bit 27)", [](IDRFileInfo& r) { r.SetIsOriginDeleted(1); }, {{59, 0x08}}},
        {"deleted (bit 28)", [](IDRFileInfo& r) { r.SetIsFileDeleted(1); }, {{59, 0x10}}},
        {"unknown name (bit 29)", [](IDRFileInfo& r) { r.SetIsUnknownName(1); }, {{59, 0x20}}},
        {"reserved flag B (bit 30)", nullptr, {{59, 0x40}}},
        {"position type (byte 60)", [](IDRFileInfo& r) { r.SetFilePositionType(0xA5); }, {{60, 0xA5}}},
        {"attribute (byte 61)", [](IDRFileInfo& r) { r.SetFileAttr(0x5A); }, {{61, 0x5A}}},
        {"name size 300 (bits 48-56)", [](IDRFileInfo& r) { r.SetFileName(std::string(300, 'n').c_str(), 0); },
         {{62, 0x2C}, {63, 0x01}}},
        {"file type 127 (bits 57-63)", [](IDRFileInfo& r) { r.SetFileType(127); }, {{63, 0xFE}}},
        {"renamed is not carried", [](IDRFileInfo& r) { r.SetIsReNamed(1); }, {}},
        {"check marks are not carried", [](IDRFileInfo& r) { r.SetIsFileStatChanged(1); }, {}},
        {"times, all 64 bits", [](IDRFileInfo& r) { r.SetAccessTime(0x8877665544332211ull); },
         {{48, 0x11}, {49, 0x22}, {50, 0x33}, {51, 0x44}, {52, 0x55}, {53, 0x66}, {54, 0x77}, {55, 0x88}}},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Record record = NewRecord(0);
        std::vector<unsigned char> expected(kNewRecord, kNewRecord + 64);
        // Name size 300 = 0x12C spans bits 48-56: byte 62 gets 0x2C and bit 56, the low bit of
        // byte 63, gets 1.
        for (const Change& change : c.bytes) expected[change.offset] = change.value;
        if (c.change) {
            // File type 127 shifted to bits 57-63 gives 0xFE in byte 63, leaving bit 56 clear.
            c.change(*record);
        } else {
            // The reserved flags have no setter: they arrive through the exchange form.
            ASSERT_EQ(record->SetFileInfo(expected.data(), 64), 0);
        }
        std::vector<unsigned char> bytes(64, 0);
        ASSERT_EQ(record->GetFileInfo(bytes.data(), 64), 0);
        EXPECT_EQ(bytes, expected);
        // Cases that raised the copy count, such as 2047, are walked back with DecCopy until bits
        // 0-10 read 1, reading the exchange form again after each step.
        while (GetInfoFlag(ReadLe64(ByteSpan(bytes.data(), 64), 56), DRInfoFlag::CopyCount) > 1) {
            record->DecCopy();  // back to one share for the release
            record->GetFileInfo(bytes.data(), 64);
        }
    }
}

// A buffer under 64 bytes gets the needed size, 64, back and is left untouched; a null buffer gets
// -1, and SetFileInfo answers in the same way.
TEST(CDRFileInfoTest, ExchangeFormSizeChecksAndTheUnusedBit)
{
    Record record = MakeExchangeRecord();
    unsigned char bytes[64];
    std::memset(bytes, 0xEE, sizeof(bytes));
    EXPECT_EQ(record->GetFileInfo(bytes, 63), 64);
    EXPECT_TRUE(std::all_of(bytes, bytes + 64, [](unsigned char b) { return b == 0xEE; }));
    EXPECT_EQ(record->GetFileInfo(nullptr, 64), -1);
    EXPECT_EQ(record->SetFileInfo(nullptr, 64), -1);
    // Size 10 is too small, so nothing is read from the 0xEE bytes and only the needed size comes
    // back.
    EXPECT_EQ(record->SetFileInfo(bytes, 10), 64);

    // Bit 11 stays as the caller's buffer had it.
    ASSERT_EQ(record->GetFileInfo(bytes, 64), 0);
    // The 0xEE fill has bit 3 of byte 57 set, which is flag bit 11, and GetFileInfo left it on;
    // clearing it and writing the form again leaves it off, so the record never writes that bit.
    EXPECT_EQ(bytes[57] & 0x08, 0x08);
    bytes[57] &= ~0x08;
    ASSERT_EQ(record->GetFileInfo(bytes, 64), 0);
    EXPECT_EQ(bytes[57] & 0x08, 0);
    // Balances the AddCopy in MakeExchangeRecord.
    record->DecCopy();
}

// The fields come from the bytes, but Busy, the copy count and both sizes stay the record's own:
// the sizes follow the name and custom data the record holds, and SetFileInfo brings neither of
// them.
TEST(CDRFileInfoTest, SetFileInfoTakesTheFieldsButNotBusyCountsOrSizes)
{
    Record record = NewRecord(0);
    unsigned char bytes[64];
    std::memcpy(bytes, kExchangeGolden, 64);
    bytes[59] |= 0x80;  // Busy
    bytes[56] = 0xFF;   // CopyCount 255: not taken over
    bytes[62] = 0xFF;   // FileNameSize low byte: not taken over
    ASSERT_EQ(record->SetFileInfo(bytes, 64), 0);

    EXPECT_EQ(record->GetFileIndex(), 0x0000123456789ABCull);
    EXPECT_EQ(record->GetFileSize(), 0x0000000100000001ull);
    EXPECT_EQ(record->GetFilePosition(), 0x800u);
    EXPECT_EQ(record->GetParentPosition(), 0xFFu);
    EXPECT_EQ(record->GetModifyTime(), 0x01D9000000000001ull);
    EXPECT_EQ(record->GetCreateTime(), 0x01D9000000000002ull);
    EXPECT_EQ(record->GetAccessTime(), 0x01D9000000000003ull);
    EXPECT_EQ(record->GetIsFileDeleted(), 1u);
    EXPECT_EQ(record->GetFilePositionType(), 1u);
    EXPECT_EQ(record->GetFileAttr(), 0x20u);
    EXPECT_EQ(record->GetFileType(), 21u);
    EXPECT_EQ(record->GetFileNameSize(), 0u);
    EXPECT_EQ(record->GetCustomSize(), 0);

    unsigned char out[64] = {};
    ASSERT_EQ(record->GetFileInfo(out, 64), 0);
    EXPECT_EQ(out[59] & 0x80, 0) << "Busy stays clear";
    EXPECT_EQ(out[56], 1) << "CopyCount stays 1";
    // The 48-bit fields ignore bits 48-63 on input.
    std::memset(bytes, 0xFF, 8);
    ASSERT_EQ(record->SetFileInfo(bytes, 64), 0);
    EXPECT_EQ(record->GetFileIndex(), 281474976710655ull);
}

// Reserved flags A and B have no setters, yet a round trip through SetFileInfo and GetFileInfo
// keeps them.
TEST(CDRFileInfoTest, ReservedFlagsTravelThroughTheExchangeForm)
{
    Record record = NewRecord(1);
    unsigned char bytes[64] = {};
    ASSERT_EQ(record->GetFileInfo(bytes, 64), 0);
    bytes[59] |= 0x04 | 0x40;  // ReservedFlagA (bit 26), ReservedFlagB (bit 30)
    ASSERT_EQ(record->SetFileInfo(bytes, 64), 0);
    unsigned char out[64] = {};
    ASSERT_EQ(record->GetFileInfo(out, 64), 0);
    // 0x44 in byte 59 is bits 26 and 30 of the flags word.
    EXPECT_EQ(out[59] & 0x44, 0x44);
}

// GetFileName returns 0 when it copies, the needed size when the buffer is too small, leaving the
// buffer untouched, and -1 for a null buffer; with no name stored it returns 0 and writes nothing.
TEST(CDRFileInfoTest, GetFileNameAnswersBySize)
{
    Record record = NewRecord(1);
    char buffer[16];
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(record->GetFileName(buffer, 16), 0) << "no name";
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(record->GetFileName(nullptr, 16), -1);

    ASSERT_EQ(record->SetFileName("report.txt", 0), 0);
    // 'report.txt' is 10 bytes plus a terminator, so 11 are needed and size 5 is refused.
    EXPECT_EQ(record->GetFileName(buffer, 5), 11);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(record->GetFileName(buffer, 10), 0);
    EXPECT_EQ(std::string(buffer, 11), std::string("report.txtx"));
    // Size 11 holds the name and its terminator.
    EXPECT_EQ(record->GetFileName(buffer, 11), 0);
    EXPECT_STREQ(buffer, "report.txt");
}

// GetFileInfoNum's byte total follows the name buffer: it grows by 3 for 'abc', stays the same
// when 'xyz' of the same length replaces it, and moves to 5 for 'hello'.
TEST(CDRFileInfoTest, SetFileNameReusesABufferOfTheSameLength)
{
    Record record = NewRecord(1);
    unsigned long long bytes0 = 0;
    GetFileInfoNum(&bytes0);
    EXPECT_EQ(record->SetFileName("abc", 100), 0) << "size is ignored";
    EXPECT_EQ(record->GetFileNameSize(), 3u);
    unsigned long long bytes1 = 0;
    GetFileInfoNum(&bytes1);
    EXPECT_EQ(bytes1 - bytes0, 3u);
    EXPECT_EQ(record->SetFileName("xyz", 0), 0);
    EXPECT_EQ(record->GetFileNameSize(), 3u);
    GetFileInfoNum(&bytes1);
    EXPECT_EQ(bytes1 - bytes0, 3u) << "the buffer was reused";
    EXPECT_EQ(record->SetFileName("hello", 0), 0);
    EXPECT_EQ(record->GetFileNameSize(), 5u);
    GetFileInfoNum(&bytes1);
    EXPECT_EQ(bytes1 - bytes0, 5u);
    EXPECT_EQ(NameOf(record), "hello");
    // A null name returns -1 and keeps the old name.
    EXPECT_EQ(record->SetFileName(nullptr, 0), -1);
    EXPECT_EQ(NameOf(record), "hello");
}

// One row of the name tests: the input bytes, the form chosen (1 for UTF-8, 2 for wide), the
// stored size and both decodings.
struct NameCase {
    const char* why;
    std::string name;         // what SetFileName gets
    unsigned codeType;        // stored form
    // Bytes held in the stored form; for code 2 that is wide characters times sizeof(wchar_t), and
    // the cases expect 4, so two characters give 8.
    unsigned long long size;  // GetFileNameSize
    std::string utf8;         // GetSelfFileName
    std::wstring wide;        // GetSelfFileNameW
};

// The stored form is the shorter one: the UTF-8 bytes as given, or the wide form of what decoded
// before the first bad byte. 'long invalid' is 43 UTF-8 bytes against 2 wide characters, 8 bytes,
// so it is kept wide; 'short invalid' is 3 bytes against 8 and stays UTF-8.
std::vector<NameCase> NameCases()
{
    // 40 bytes of padding make the UTF-8 form longer than the wide one.
    const std::string tail(40, 'z');
    // clang-format off
    return {
        {"ascii", "photo.jpg", 1, 9, "photo.jpg", L"photo.jpg"},
        {"two-byte", "caf\xC3\xA9", 1, 5, "caf\xC3\xA9", L"caf\u00E9"},
        {"three-byte", "\xE6\x96\x87.txt", 1, 7, "\xE6\x96\x87.txt", L"\u6587.txt"},
        {"four-byte", "\xF0\x9F\x98\x80.png", 1, 8, "\xF0\x9F\x98\x80.png", std::wstring(1, wchar_t(0x1F600)) + L".png"},
        // Decoding stops at the bad byte; the short name is kept as it came.
        {"short invalid", "ab\xFF", 1, 3, "ab\xFF", L"ab"},
        // The wide form of what decoded before the bad byte is shorter: kept wide.
        {"long invalid", "ab\xFF" + tail, 2, 8, "ab", L"ab"},
        {"cut four-byte", "ab\xF0\x9F", 1, 4, "ab\xF0\x9F", L"ab"},
        // A four-byte character is one wide character, and comes back whole.
        {"four-byte kept wide", "\xF0\x9F\x98\x80\xFF" + tail, 2, 4, "\xF0\x9F\x98\x80",
         std::wstring(1, wchar_t(0x1F600))},
        {"empty", "", 1, 0, "", L""},
    };
    // clang-format on
}

// For a name stored wide, both decodings give only the prefix before the bad byte; the rest of the
// input is not kept.
TEST(CDRFileInfoTest, NamesAreStoredInTheShorterForm)
{
    for (const NameCase& c : NameCases()) {
        SCOPED_TRACE(c.why);
        Record record = NewRecord(1);
        ASSERT_EQ(record->SetFileName(c.name.c_str(), 0), 0);
        EXPECT_EQ(record->GetFileNameCodeType(), c.codeType);
        EXPECT_EQ(record->GetFileNameSize(), c.size);
        EXPECT_EQ(Concrete(record).GetSelfFileName(), c.utf8);
        EXPECT_EQ(Concrete(record).GetSelfFileNameW(), c.wide);
    }
}

// A wide name is handed out as wchar_t bytes: 'ab' and a terminator are 3 wide characters, 12
// bytes, so size 7 is refused with 12.
TEST(CDRFileInfoTest, WideNamesAreDeliveredAsWideCharacters)
{
    Record record = NewRecord(1);
    ASSERT_EQ(record->SetFileName(("ab\xFF" + std::string(40, 'z')).c_str(), 0), 0);
    ASSERT_EQ(record->GetFileNameCodeType(), 2u);
    unsigned char buffer[12];
    std::memset(buffer, 0x55, sizeof(buffer));
    EXPECT_EQ(record->GetFileName(buffer, 7), 12) << "two characters and a terminator";
    EXPECT_EQ(buffer[0], 0x55);
    EXPECT_EQ(record->GetFileName(buffer, 8), 0);
    EXPECT_EQ(buffer[8], 0x55) << "no room for the terminator";
    EXPECT_EQ(record->GetFileName(buffer, 12), 0);
    wchar_t wide[3];
    std::memcpy(wide, buffer, sizeof(wide));
    EXPECT_EQ(std::wstring(wide), L"ab");

    wchar_t out[8];
    // GetFileNameW measures in bytes too: 7 gets 12 back, and 32 is sizeof(out) with 4-byte wide
    // characters.
    EXPECT_EQ(Concrete(record).GetFileNameW(out, 7), 12);
    EXPECT_EQ(Concrete(record).GetFileNameW(out, 32), 0);
    EXPECT_EQ(std::wstring(out), L"ab");
}

TEST(CDRFileInfoTest, ABufferReusedByTheOtherFormHoldsNoStaleCharacters)
{
    Record record = NewRecord(1);
    // 12 UTF-8 bytes, then a wide name whose buffer is also 12 bytes long.
    ASSERT_EQ(record->SetFileName("abcdefghijkl", 0), 0);
    ASSERT_EQ(record->SetFileName(("xy\xFF" + std::string(20, 'q')).c_str(), 0), 0);
    ASSERT_EQ(record->GetFileNameCodeType(), 2u);
    // Reading exactly 'xy' shows that none of the earlier 'abcdefghijkl' bytes left in the reused
    // buffer are read as wide characters.
    EXPECT_EQ(Concrete(record).GetSelfFileNameW(), L"xy");
}

// The exchange form has 9 bits for the name size and 10 for the custom size, but the record keeps
// the real lengths: 604 bytes of name and 4000 of custom data come back whole.
TEST(CDRFileInfoTest, NamesAndCustomDataPastTheOldFieldWidthsAreKeptWhole)
{
    Record record = NewRecord(1);
    std::string longName;
    for (int i = 0; i < 300; ++i) longName += "\xC3\xA9";  // 600 bytes
    longName += ".txt";
    ASSERT_EQ(record->SetFileName(longName.c_str(), 0), 0);
    EXPECT_EQ(record->GetFileNameSize(), 604u);
    EXPECT_EQ(NameOf(record), longName);

    std::vector<unsigned char> extents(4000);
    for (size_t i = 0; i < extents.size(); ++i) extents[i] = static_cast<unsigned char>(i * 7);
    ASSERT_EQ(record->SetCustomData(extents.data(), 4000), 0);
    EXPECT_EQ(record->GetCustomSize(), 4000);
    std::vector<unsigned char> back(4000);
    ASSERT_EQ(record->GetCustomData(back.data(), 4000), 0);
    EXPECT_EQ(back, extents);

    // The exchange form shows the widest value its fields hold.
    unsigned char bytes[64] = {};
    ASSERT_EQ(record->GetFileInfo(bytes, 64), 0);
    uint64_t flags = 0;
    // Assembles bytes 56-63 little-endian into the flags word that GetInfoFlag reads.
    for (int b = 7; b >= 0; --b) flags = (flags << 8) | bytes[56 + b];
    // 604 and 4000 are capped at the field maxima, 511 = 2^9-1 and 1023 = 2^10-1.
    EXPECT_EQ(GetInfoFlag(flags, DRInfoFlag::FileNameSize), 511u);
    EXPECT_EQ(GetInfoFlag(flags, DRInfoFlag::CustomSize), 1023u);
    // SetFileInfo takes no sizes from the bytes, so the capped values cannot shrink the record.
    ASSERT_EQ(record->SetFileInfo(bytes, 64), 0);
    EXPECT_EQ(record->GetFileNameSize(), 604u) << "a round trip keeps the real sizes";
    EXPECT_EQ(record->GetCustomSize(), 4000);

    // CopyFileInfo brings the full name and custom data, not the capped sizes of the exchange
    // form.
    Record copy = NewRecord(0);
    copy->CopyFileInfo(record.Get());
    EXPECT_EQ(NameOf(copy), longName);
    EXPECT_EQ(copy->GetCustomSize(), 4000);
    EXPECT_TRUE(copy->IsSameName(record.Get()));
}

// SetCustomData refuses a zero size or null data with -1; GetCustomData copies nothing and returns
// 0 when no data is stored, returns the needed size for a short buffer, and -1 for null.
TEST(CDRFileInfoTest, CustomDataAnswersBySize)
{
    Record record = NewRecord(1);
    const unsigned char data[4] = {9, 8, 7, 6};
    unsigned char out[4] = {};
    EXPECT_EQ(record->SetCustomData(data, 0), -1);
    EXPECT_EQ(record->SetCustomData(nullptr, 4), -1);
    EXPECT_EQ(record->GetCustomData(out, 4), 0) << "nothing stored: nothing copied";
    ASSERT_EQ(record->SetCustomData(data, 4), 0);
    EXPECT_EQ(record->GetCustomData(out, 3), 4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(record->GetCustomData(nullptr, 4), -1);
    const unsigned char other[4] = {1, 1, 1, 1};
    ASSERT_EQ(record->SetCustomData(other, 4), 0);  // same size: in place
    ASSERT_EQ(record->GetCustomData(out, 4), 0);
    EXPECT_EQ(out[3], 1);
    // A smaller size replaces the data, and CustomSize follows it down to 2.
    ASSERT_EQ(record->SetCustomData(data, 2), 0);
    EXPECT_EQ(record->GetCustomSize(), 2);
}

// Two records without names compare equal, and a null record never matches.
TEST(CDRFileInfoTest, IsSameNameIsExactAndCaseSensitive)
{
    Record a = NewRecord(1);
    Record b = NewRecord(1);
    EXPECT_TRUE(a->IsSameName(b.Get())) << "two empty names";
    EXPECT_FALSE(a->IsSameName(nullptr));
    a->SetFileName("Photo.JPG", 0);
    b->SetFileName("photo.jpg", 0);
    EXPECT_FALSE(a->IsSameName(b.Get()));
    b->SetFileName("Photo.JPG", 0);
    EXPECT_TRUE(a->IsSameName(b.Get()));
    // A name stored wide compares by its UTF-8 form.
    const std::string bad = "ab\xFF" + std::string(40, 'z');
    a->SetFileName(bad.c_str(), 0);
    b->SetFileName("ab", 0);
    // 'ab\xFF' plus 40 z is stored wide as 'ab', whose UTF-8 form equals the plain 'ab', so the
    // match holds in both directions.
    EXPECT_TRUE(a->IsSameName(b.Get()));
    EXPECT_TRUE(b->IsSameName(a.Get()));
}

// The copy gets its own copy ID but the same exchange bytes, plus the rename mark and record
// digest that the exchange form does not carry, and a name and custom data of its own, so changing
// the copy leaves the original as it was.
TEST(CDRFileInfoTest, CopyFileInfoGivesARecordItsOwnEqualInformation)
{
    Record original = MakeExchangeRecord();
    // Drops the extra share from MakeExchangeRecord first, so both records show copy count 1 and
    // their exchange bytes can match.
    original->DecCopy();
    original->SetIsReNamed(1);
    original->SetRecordDigest({0x1122334455667788ull, 0x100200ull, 32});
    Record copy = NewRecord(0);
    copy->CopyFileInfo(original.Get());
    EXPECT_NE(copy->GetCopyID(), original->GetCopyID());
    unsigned char a[64] = {}, b[64] = {};
    ASSERT_EQ(original->GetFileInfo(a, 64), 0);
    ASSERT_EQ(copy->GetFileInfo(b, 64), 0);
    EXPECT_EQ(0, std::memcmp(a, b, 64));
    EXPECT_EQ(copy->IsReNamed(), 1);
    // The record the scan read for the file still judges the copy.
    EXPECT_EQ(copy->GetRecordDigest().hash, 0x1122334455667788ull);
    EXPECT_EQ(copy->GetRecordDigest().offsetBytes, 0x100200ull);
    EXPECT_EQ(copy->GetRecordDigest().lengthBytes, 32u);
    EXPECT_EQ(NameOf(copy), "abc");
    unsigned char custom[5] = {};
    ASSERT_EQ(copy->GetCustomData(custom, 5), 0);
    EXPECT_EQ(custom[4], 5);

    copy->SetFileName("changed", 0);
    copy->SetFileSize(1);
    EXPECT_EQ(NameOf(original), "abc");
    EXPECT_EQ(original->GetFileSize(), 0x0000000100000001ull);

    // A copy of itself stays equal.
    copy->CopyFileInfo(copy.Get());
    // Copying from itself or from null leaves the record unchanged.
    EXPECT_EQ(NameOf(copy), "changed");
    EXPECT_EQ(copy->GetFileSize(), 1u);
    copy->CopyFileInfo(nullptr);
    EXPECT_EQ(NameOf(copy), "changed");
}

// GetAllFileInfo returns the node behind a record and CreateFileInfoFromAll wraps that same node,
// so a mark set through one wrapper shows through the other, and the node outlives the first
// wrapper's reset; a null node gives a null wrapper.
TEST(CDRFileInfoTest, WrappersOfOneNodeShareIt)
{
    Record first = NewRecord(1);
    first->SetFileName("shared", 0);
    DR_FILE_INFO_ALL* node = first->GetAllFileInfo(0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(CreateFileInfoFromAll(0, nullptr), nullptr);
    Record second = Record::Adopt(CreateFileInfoFromAll(0, node));
    second->SetIsFileStatReady(1);
    EXPECT_EQ(first->IsFileStatReady(), 1);
    EXPECT_EQ(NameOf(second), "shared");
    first.Reset();
    EXPECT_EQ(NameOf(second), "shared");
}

// GetAllFileInfo(1) keeps the node alive after its only wrapper is gone; the test then calls
// GetAllFileInfo(0) on a new wrapper and expects that wrapper's reset to free the node.
TEST(CDRFileInfoTest, AHeldNodeOutlivesItsWrappersUntilLetGo)
{
    DR_FILE_INFO_ALL* node = nullptr;
    {
        Record record = NewRecord(1);
        record->SetFileName("kept", 0);
        node = record->GetAllFileInfo(1);
    }
    // Still alive: held by the store.
    Record again = Record::Adopt(CreateFileInfoFromAll(0, node));
    EXPECT_EQ(NameOf(again), "kept");
    again->GetAllFileInfo(0);
    again.Reset();  // the last wrapper frees it; LeakSanitizer checks that it did
}

// A share count held in 16 bits would overflow at 65536; this test expects the node to stay
// readable after 69999 of 70000 wrappers are released in shuffled order.
TEST(CDRFileInfoTest, MoreWrappersThanSeventeenBitsReleasedInAnyOrder)
{
    Record first = NewRecord(1);
    first->SetFileName("many", 0);
    DR_FILE_INFO_ALL* node = first->GetAllFileInfo(0);
    std::vector<Record> wrappers;
    const int kWrappers = 70000;  // past 65536
    wrappers.reserve(kWrappers);
    for (int i = 0; i < kWrappers; ++i) wrappers.push_back(Record::Adopt(CreateFileInfoFromAll(0, node)));
    first.Reset();
    // A fixed seed gives the same release order on every run.
    std::mt19937 random(7);
    std::shuffle(wrappers.begin(), wrappers.end(), random);
    for (int i = 0; i < kWrappers - 1; ++i) wrappers[i].Reset();
    EXPECT_EQ(NameOf(wrappers.back()), "many");
    wrappers.back().Reset();
}

// The copy count itself goes past 2047, while the exchange form's 11 bits show 2047 at most; 1
// plus 2048 AddCopy calls is 2049, so 2048 DecCopy calls bring it back to 1.
TEST(CDRFileInfoTest, CopyCountIsFullWidth)
{
    Record record = NewRecord(1);
    for (int i = 0; i < 2047; ++i) record->AddCopy();
    record->AddCopy();  // 2049: no wrap to 0
    unsigned char bytes[64] = {};
    ASSERT_EQ(record->GetFileInfo(bytes, 64), 0);
    // Byte 56 and the low 3 bits of byte 57 are bits 0-10, the copy count.
    EXPECT_EQ(bytes[56] | ((bytes[57] & 0x07) << 8), 2047) << "capped in the exchange form";
    for (int i = 0; i < 2048; ++i) record->DecCopy();
    ASSERT_EQ(record->GetFileInfo(bytes, 64), 0);
    EXPECT_EQ(bytes[56], 1);
    // From 1 the first call reaches 0, and the next one leaves it there.
    record->DecCopy();
    record->DecCopy();  // stays at 0 without freeing anything
    record->AddCopy();  // back to one share for the release
}

// GetInterface returns the record itself for its own name and the unknown name, its IDRReference
// base for the reference name, and null for any other name, leaving a general error whose message
// quotes the name asked for.
TEST(CDRFileInfoTest, GetInterfaceAnswersItsNames)
{
    Record record = NewRecord(1);
    IDRFileInfo* self = record.Get();
    EXPECT_EQ(self->GetInterface("IDRFileInfoInterface"), static_cast<void*>(self));
    EXPECT_EQ(self->GetInterface("IDRUnknownInterface"), static_cast<void*>(self));
    EXPECT_EQ(self->GetInterface("IDRReferenceInterface"),
              static_cast<void*>(static_cast<IDRReference*>(&Concrete(record))));
    EXPECT_EQ(self->GetInterface("IDRDeviceInterface"), nullptr);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrGeneral);
    EXPECT_STREQ(GetTarskException()->GetExceptionMsg(), "get interface name=\"IDRDeviceInterface\" not found");
}

// GetFileInfoNum returns the number of live records and writes the total bytes of their names; a
// second wrapper of the same node counts as a record but adds no name bytes.
TEST(CDRFileInfoTest, GetFileInfoNumCountsLiveRecordsAndTheirNameBytes)
{
    unsigned long long bytesBefore = 0;
    const long long before = GetFileInfoNum(&bytesBefore);
    {
        Record a = NewRecord(1);
        ASSERT_EQ(a->SetFileName("seven.b", 0), 0);
        Record b = Record::Adopt(CreateFileInfoFromAll(0, a->GetAllFileInfo(0)));
        unsigned long long bytes = 0;
        EXPECT_EQ(GetFileInfoNum(&bytes), before + 2);
        EXPECT_EQ(bytes, bytesBefore + 7) << "both records share one name";
    }
    unsigned long long bytesAfter = 0;
    EXPECT_EQ(GetFileInfoNum(&bytesAfter), before);
    EXPECT_EQ(bytesAfter, bytesBefore) << "the freed name's bytes are given back";
}

// Four threads rename, read, flip the deleted flag and set the size on one record; the reader must
// see only one of the two whole names, and each thread's last write must remain.
TEST(CDRFileInfoTest, NamesAndFieldsChangeSafelyOnSeveralThreads)
{
    Record record = NewRecord(1);
    record->SetFileName("first-name", 0);
    const std::string names[2] = {"first-name", "\xF0\x9F\x98\x80-second-name"};
    constexpr int kRounds = 2000;
    std::thread renamer([&] {
        for (int i = 0; i < kRounds; ++i) record->SetFileName(names[i % 2].c_str(), 0);
    });
    std::thread reader([&] {
        for (int i = 0; i < kRounds; ++i) {
            const std::string name = Concrete(record).GetSelfFileName();
            EXPECT_TRUE(name == names[0] || name == names[1]) << name;
        }
    });
    // Fields that share one word with the busy flag and with each other.
    std::thread marker([&] {
        for (int i = 0; i < kRounds; ++i) record->SetIsFileDeleted(i % 2);
        // Ends on 1, so the final flag is known whatever the interleaving.
        record->SetIsFileDeleted(1);
    });
    std::thread sizer([&] {
        for (int i = 0; i < kRounds; ++i) record->SetFileSize(i);
    });
    renamer.join();
    reader.join();
    marker.join();
    sizer.join();
    EXPECT_EQ(record->GetIsFileDeleted(), 1u);
    // kRounds-1 is the last size the sizer thread set.
    EXPECT_EQ(record->GetFileSize(), static_cast<unsigned long long>(kRounds - 1));
    // The last rename, at i = 1999, picks names[1], which is valid UTF-8, so the stored form is
    // code type 1.
    EXPECT_EQ(record->GetFileNameCodeType(), 1u);
}

}  // namespace
}  // namespace NORV
