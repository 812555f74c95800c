/*
 * Checks the text helpers of DRUtility one table at a time: UTF-16 units to UTF-8, ASCII-only case
 * changes, readable size text, disk numbers parsed from device names, and file system detection
 * from a boot sector. Each row carries its own reason or input, which goes to SCOPED_TRACE so a
 * failing row is named in the output.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DataRecoveryCommon/DRUtility.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {
namespace {

TEST(DRUtilityText, Utf16UnitsToUtf8)
{
    struct Case {
        const char* why;
        std::vector<unsigned short> units;
        // The number of units the converter may read. Zero or a negative count gives empty text,
        // and a zero unit stops it sooner.
        int count;
        std::string expected;
    };
    // clang-format off
    const Case kCases[] = {
        {"ends at the first zero unit", {'a', 'b', 0, 'c'}, 4, "ab"},
        {"count limits the units", {'a', 'b', 'c'}, 2, "ab"},
        {"two-byte character", {0x00E9}, 1, "\xC3\xA9"},
        {"surrogate pair is one character", {0xD83D, 0xDE00}, 2, "\xF0\x9F\x98\x80"},
        {"lone high surrogate", {0xD800, 'a'}, 2, "\xED\xA0\x80" "a"},
        {"pair cut by the count", {0xD83D, 0xDE00}, 1, "\xED\xA0\xBD"},
        {"count 0", {'a'}, 0, ""},
        {"negative count", {'a'}, -3, ""},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(WordUtf16toUtf8(c.units.data(), c.count), c.expected);
    }
    // A null unit pointer gives empty text even with a positive count.
    EXPECT_EQ(WordUtf16toUtf8(nullptr, 4), "");
}

TEST(DRUtilityText, CaseOfAsciiLettersOnly)
{
    // The two bytes after z are not ASCII, and the narrow helpers must leave both of them as they
    // are.
    std::string text = "AbC-z\xC3\x89";
    MakeCStringLower(text);
    EXPECT_EQ(text, "abc-z\xC3\x89");
    MakeCStringUpper(text);
    EXPECT_EQ(text, "ABC-Z\xC3\x89");
    // The wide helpers also change only A to Z and a to z, so the two characters above U+007F keep
    // their values.
    std::wstring wide = L"AbC\u00C9\u00E9";
    MakeCStringLowerW(wide);
    EXPECT_EQ(wide, L"abc\u00C9\u00E9");
    MakeCStringUpperW(wide);
    EXPECT_EQ(wide, L"ABC\u00C9\u00E9");
}

TEST(DRUtilityText, SizeText)
{
    struct Case {
        unsigned long long bytes;
        const char* expected;
    };
    // A value stays in the smaller unit up to and including 1024 of it, so 1024 prints as 1024 B
    // and 1025 as 1.00 KB. TB is the last unit, so the largest 64-bit value prints as 16777216.00
    // TB.
    const Case kCases[] = {
        {0, "0 B"},
        {1024, "1024 B"},
        {1025, "1.00 KB"},
        {1048576, "1024.00 KB"},
        {1048577, "1.00 MB"},
        {1073741825, "1.00 GB"},
        {1099511627776ull, "1024.00 GB"},
        {1099511627777ull, "1.00 TB"},
        {~0ull, "16777216.00 TB"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expected);
        char text[15];
        // Filling with X shows that the helper writes its own terminator. The 15 characters hold
        // the longest text, 16777216.00 TB, which is 14 characters plus the terminator.
        std::fill(std::begin(text), std::end(text), 'X');
        EXPECT_EQ(GetFileSizeStr(c.bytes, text, ~0ull), 0);
        EXPECT_STREQ(text, c.expected);
    }
    char text[15] = {};
    EXPECT_EQ(GetFileSizeStr(10, nullptr, ~0ull), -1);
    // The third argument limits the size: 9 is refused for 10 bytes, 10 is accepted, and ~0ull
    // lets every row through.
    EXPECT_EQ(GetFileSizeStr(10, text, 9), -1);
    EXPECT_EQ(GetFileSizeStr(10, text, 10), 0);
}

TEST(DRUtilityText, DiskNumberOfADeviceName)
{
    struct Case {
        const char* name;
        int expected;
    };
    // Digits stop at the first non-digit, so disk3s1 is disk 3. A letter right after disk reads as
    // 0. No digits at all, or the 11-digit number, gives -1.
    const Case kCases[] = {
        {"/dev/disk12", 12}, {"/dev/disk3s1", 3}, {"/dev/disk0", 0},
        {"/dev/disk", -1},   {"/dev/diskX", 0},   {"/dev/disk99999999999", -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetDiskNumFromDeviceName(c.name), c.expected);
    }
}

TEST(DRUtilityText, FileSystemQueriesNameTheCodeOfABootSector)
{
    struct Case {
        const char* why;
        size_t offset;
        const char* name;
        int expected;
    };
    // Each row writes one name into a zeroed 512-byte sector at the offset where it is looked for.
    // That is 3 for NTFS and exFAT and 82 for the FAT32 type text, while a FAT16 name at 54 is not
    // found.
    const Case kCases[] = {
        {"NTFS name", 3, "NTFS    ", kFileSystemNtfs},
        {"exFAT name", 3, "EXFAT   ", kFileSystemExfat},
        {"FAT32 type text", 82, "FAT32   ", kFileSystemFat32},
        {"FAT16 is not searched", 54, "FAT16   ", 0},
        {"nothing", 0, "", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        unsigned char boot[512] = {};
        std::memcpy(boot + c.offset, c.name, std::strlen(c.name));
        // GetFileSystemTypeFromBoot gives a partition type code, and
        // GetFileSystemFromPartitionType turns that code into a file system constant. A result of
        // 0 means none was found.
        EXPECT_EQ(GetFileSystemFromPartitionType(GetFileSystemTypeFromBoot(3, 2048, 512, boot)), c.expected);
    }
    // A null sector gives type code 0 instead of being read.
    EXPECT_EQ(GetFileSystemTypeFromBoot(3, 2048, 512, nullptr), 0);
    EXPECT_EQ(GetFileSystemFromPartitionType(0x1C), kFileSystemFat32) << "hidden FAT32 with LBA";
    EXPECT_EQ(GetFileSystemFromPartitionType(0x17), kFileSystemNtfs) << "hidden NTFS";
}

}  // namespace
}  // namespace NORV
