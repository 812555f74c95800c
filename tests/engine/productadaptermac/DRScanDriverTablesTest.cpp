/*
 * Checks the scan driver's table-like helpers one row at a time. These cover which drive types
 * each scan mode lists, drive labels, thread kinds mapped to task ids, engine states mapped to
 * reported states, search-year correction, partition kinds, scan-mode blocks, read-range limits
 * and drive-key packing. Each test runs a table of inputs through one function and names any
 * failing row with SCOPED_TRACE or streamed text.
 */
#include "productadaptermac/DRScanDriverTables.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

using namespace NORV;

namespace {

// Every mode sees these types in this order, so the expected lists keep it. No mode admits 14 or
// 0.
constexpr long long kTypes[] = {7, 12, 253, 254, 255, 256, 687, 2048, 14, 0};

struct FilterCase {
    int mode;
    std::vector<long long> listed;
};

TEST(ScanDriverTables, DriveListFilterPerScanMode)
{
    // Modes 0 and 1 admit the same types. Modes 4 and -1 admit none.
    const FilterCase kCases[] = {
        {0, {7, 12, 253, 687}},
        {1, {7, 12, 253, 687}},
        {2, {7, 12, 253, 254, 255, 687, 2048}},
        {3, {255, 2048}},
        {4, {}},
        {-1, {}},
    };
    for (const FilterCase& c : kCases) {
        SCOPED_TRACE(c.mode);
        std::vector<long long> listed;
        for (long long type : kTypes)
            if (DriveListAdmits(c.mode, type)) listed.push_back(type);
        EXPECT_EQ(listed, c.listed);
    }
}

TEST(ScanDriverTables, DriveLabels)
{
    struct LabelCase {
        const char* why;
        long long type;
        const char* volume;
        const char* media;
        const char* label;
    };
    // File-system types are labelled "(FS)" plus the volume name, and the media name is ignored.
    // For type 255 the volume name wins and the media name is used only when the volume name is
    // empty. Type 2048 takes the media name.
    const LabelCase kCases[] = {
        {"NTFS, no blank", 7, "Data", "Disk", "(NTFS)Data"},
        {"FAT32", 12, "CARD", "", "(FAT32)CARD"},
        {"exFAT", 253, "", "Disk", "(ExFat)"},
        {"no file system", 254, "x", "", "(RAW)x"},
        {"APFS", 687, "Mac", "", "(APFS)Mac"},
        {"whole disk by volume name", 255, "Vendor Model", "Media", "Vendor Model"},
        {"whole disk without a volume name", 255, "", "Media", "Media"},
        {"2048 entry", 2048, "", "Media2", "Media2"},
    };
    for (const LabelCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(DriveLabel(c.type, c.volume, c.media), c.label);
    }
}

TEST(ScanDriverTables, TaskKindsAndReportedStates)
{
    // Kinds 1 to 4 and 6 map to themselves. Kind 5 maps to the second argument, the current
    // listing task: 11 here, and 7 in the check below. Any other kind maps to 0.
    const int kIds[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 11}, {6, 6}, {0, 0}, {7, 0}, {12, 0}};
    for (const auto& row : kIds) EXPECT_EQ(TaskIdOfThreadType(row[0], 11), row[1]) << "kind " << row[0];
    EXPECT_EQ(TaskIdOfThreadType(5, 7), 7) << "kind 5 is the current listing task";

    // Engine state -> what the pages see.
    const int kReported[][2] = {{0, 1}, {1, 1}, {2, 4}, {3, 0}, {4, 0}, {5, 1}, {6, 3}, {7, 0}, {42, 0}, {-1, 0}};
    // States outside the table, such as 42 and -1, report 0.
    for (const auto& row : kReported) EXPECT_EQ(ReportedTaskState(row[0]), row[1]) << "engine state " << row[0];
}

TEST(ScanDriverTables, SearchYearCorrection)
{
    struct YearCase {
        uint64_t given;
        uint64_t searched;
    };
    // Years up to 3500 pass unchanged. From 3501 to 3870, 1601 is subtracted, so 3621 gives 2020.
    // Above 3870, 1900 is subtracted, so 3871 gives 1971 and 3920 gives 2020.
    const YearCase kCases[] = {{3621, 2020}, {3920, 2020}, {3500, 3500}, {3501, 1900},
                               {3870, 2269}, {3871, 1971}, {2020, 2020}, {0, 0}};
    // The low 32 bits carry the time word and must come back unchanged. Only the high word is
    // corrected.
    const uint64_t timeWord = 0x5A41F0FFull;
    for (const YearCase& c : kCases) {
        SCOPED_TRACE(c.given);
        const uint64_t corrected = CorrectSearchYear((c.given << 32) | timeWord);
        EXPECT_EQ(corrected >> 32, c.searched);
        EXPECT_EQ(corrected & 0xFFFFFFFFull, timeWord) << "the time word stays";
    }
}

TEST(ScanDriverTables, DiskPartitionKinds)
{
    // Type 255 is kind 0 whatever the letter, and 2048 is kind 1. A real letter of either case
    // gives kind 2. Without one, types 7 and 687 give kind 3 and 254 gives kind 4; '1' does not
    // count as a letter.
    const struct {
        long long type;
        int letter;
        int kind;
    } kCases[] = {{255, 0, 0}, {2048, 0, 1},  {7, 'C', 2}, {7, 'c', 2},  {254, 'z', 2},
                  {7, 0, 3},   {687, '1', 3}, {254, 0, 4}, {255, '@', 0}};
    for (const auto& c : kCases) EXPECT_EQ(DiskPartitionKind(c.type, c.letter), c.kind) << c.type << " " << c.letter;
}

TEST(ScanDriverTables, ScanModeBlocks)
{
    // Mode 0 copies the value as 4 bytes in native order. Mode 1 gives 16 bytes and mode 2 gives
    // 32 bytes, and mode 2 ignores the value.
    std::vector<unsigned char> block;
    ASSERT_TRUE(ScanModeBlock(0, 0x11223344u, block));
    ASSERT_EQ(block.size(), 4u);
    uint32_t value = 0;
    std::memcpy(&value, block.data(), 4);
    EXPECT_EQ(value, 0x11223344u);

    ASSERT_TRUE(ScanModeBlock(1, 0x1FFu, block));
    std::vector<unsigned char> formatted(16, 0);
    formatted[8] = 8;
    formatted[11] = 0xFF;
    EXPECT_EQ(block, formatted);

    ASSERT_TRUE(ScanModeBlock(2, 5, block));
    std::vector<unsigned char> deep(32, 0);
    std::memset(deep.data() + 8, 0xFF, 8);
    EXPECT_EQ(block, deep) << "the value is not carried";

    // The vector is prefilled so a failed call can be seen to leave it untouched.
    block.assign(3, 7);
    EXPECT_FALSE(ScanModeBlock(3, 5, block));
    EXPECT_EQ(block.size(), 3u) << "left as it was";
}

TEST(ScanDriverTables, ReadRanges)
{
    const struct {
        const char* why;
        unsigned long long from, to, buffer;
        bool allowed;
    } kCases[] = {
        {"empty range", 10, 10, 0, true},
        {"fills the buffer", 0, 4096, 4096, true},
        {"backwards", 11, 10, 100, false},
        {"longer than the buffer", 0, 4097, 4096, false},
        {"4 GiB", 0, 1ull << 32, ~0ull, false},
        {"more than an int counts", 0, static_cast<unsigned long long>(INT_MAX) + 1, ~0ull, false},
        {"largest countable", 5, 5 + static_cast<unsigned long long>(INT_MAX), ~0ull, true},
    };
    // A range is allowed only when from <= to, the length fits the buffer and the length fits in
    // an int. So INT_MAX bytes pass, while INT_MAX + 1 bytes and 4 GiB fail even with an unbounded
    // buffer.
    for (const auto& c : kCases) EXPECT_EQ(ReadRangeAllowed(c.from, c.to, c.buffer), c.allowed) << c.why;
}

TEST(ScanDriverTables, DriveKeys)
{
    // The partition goes in the high 32 bits and the device is masked to 16 bits. So (3, 0x12345)
    // gives 0x0000000300002345.
    const uint64_t key = MakeDriveKey(3, 0x12345);
    EXPECT_EQ(key, (3ull << 32) | 0x2345u) << "the device index keeps 16 bits";
    EXPECT_EQ(DriveKeyDevice(key), 0x2345);
    EXPECT_EQ(DriveKeyPartition(key), 3);
    // A high word of all ones reads back as partition -1.
    EXPECT_EQ(DriveKeyPartition(0xFFFFFFFF00000001ull), -1);
    // The result turns on the upper 16 bits of the low word: 0xFFFF0000 counts as logical, and
    // 0xFFFEFFFF does not.
    EXPECT_TRUE(DriveKeyIsLogical(0xFFFF0000u));
    EXPECT_FALSE(DriveKeyIsLogical(0xFFFEFFFFu));
}

}  // namespace
