/*
 * Drives the exFAT directory-block parser from rating to listing. CheckFileFormat rates a sector
 * by the entry set that opens it, RateAndParse feeds a window and parses, and NodeRecord reads the
 * results back. Record 0 is a folder named after the block's offset and each later record is one
 * entry set. A block cut by a window's end reports NEED_DATA until UpdateParserBuffer supplies the
 * next window. Further tests cover chaining blocks at cluster steps, a full scan through
 * CParserScanDriver and the live-parser count from GetExFatNodes.
 */
#include "FileParser/CDRFileParserExfatFdt.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CParserScanDriver.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "ExfatEntries.h"
#include "StructureScan.h"

namespace NORV {
namespace {

// Status of a block listed to its end; a block still waiting for bytes reports RUNNING with
// NEED_DATA instead.
constexpr int kParsed = PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE;

// Passing "exroot" as type builds a root-directory node from the same factory, which the chaining
// test puts before a block.
CDRRefPtr<IDRFileParser> BlockAt(unsigned long long offset, const char* type = "ExFDT")
{
    return CreateAt(CreateFileParserExfatFdt, offset, type);
}

TEST(CDRFileParserExfatFdtTest, RatesSectorsThatOpenWithAFileEntrySet)
{
    struct tagCase {
        const char* why;
        uint8_t secondaryCount;
        int len;
        int rating;
    };
    // Counts 2 and 18 rate 3, counts 0 and 19 rate 0, and a buffer one byte short of a sector
    // rates 0 whatever it holds.
    const tagCase kCases[] = {
        {"a real set: two secondary entries", 2, 512, 3},
        {"the longest name: eighteen", 18, 512, 3},
        {"no secondary entries", 0, 512, 0},
        {"nineteen secondary entries", 19, 512, 0},
        {"511 bytes", 2, 511, 0},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> sector = ExfatEntries::NumberedSets(3);
        // Each numbered set holds three entries (eleven sets make 33 below), so a count of 18
        // still rates 3 though only two secondary entries follow it.
        sector[1] = c.secondaryCount;
        // Pads to a full sector so the 511-byte case reads the same bytes with a shorter length.
        sector.resize(512, 0);
        long long size = 0;
        EXPECT_EQ(BlockAt(0)->CheckFileFormat(sector.data(), c.len, size, 0), c.rating);
    }
    std::vector<uint8_t> deleted;
    // The first set is passed true and the message calls it deleted; a sector opening with it
    // still rates 3.
    ExfatEntries::Set(deleted, true, 0x20, 0x03, 10, 100, 100, "gone");
    ExfatEntries::Set(deleted, false, 0x20, 0x03, 11, 100, 100, "kept");
    deleted.resize(512, 0);
    long long size = 0;
    EXPECT_EQ(BlockAt(0)->CheckFileFormat(deleted.data(), 512, size, 0), 3) << "a deleted set first";
}

TEST(CDRFileParserExfatFdtTest, ListsTheBlockAndItsEntrySets)
{
    std::vector<uint8_t> bytes(4096, 0);
    const std::vector<uint8_t> block = ExfatEntries::NumberedSets(3);
    std::copy(block.begin(), block.end(), bytes.begin() + 1024);
    CDRRefPtr<IDRFileParser> parser = BlockAt(1024);
    // The whole block lies inside this one window, so a single call parses it to the end.
    ASSERT_EQ(RateAndParse(*parser, *MakeWindow(bytes, 0, 512), 1024), kParsed);
    IDRFileNode* node = NodeOf(*parser);
    CDRRefPtr<IDRFileInfo> folder = NodeRecord(*node, 0);
    ASSERT_TRUE(folder);
    EXPECT_EQ(RecordName(*folder), "DIR 1024");
    // Three sets of three 32-byte entries take 288 bytes, listed as one 512-byte sector.
    EXPECT_EQ(folder->GetFileSize(), 512u);
    EXPECT_EQ(folder->GetFilePosition(), 1024u);
    for (int i = 1; i <= 3; ++i) {
        CDRRefPtr<IDRFileInfo> record = NodeRecord(*node, i);
        ASSERT_TRUE(record);
        EXPECT_EQ(RecordName(*record), "f" + std::to_string(i - 1));
        // Every entry-set record names the block's own offset as its parent.
        EXPECT_EQ(record->GetParentPosition(), 1024u);
    }
    EXPECT_FALSE(NodeRecord(*node, 4)) << "the walk ends at the end of the directory";
    unsigned char* out = nullptr;
    // Once listed, the parser keeps no collected bytes, so GetBuffer returns -1.
    EXPECT_EQ(node->GetBuffer(out), -1);
}

TEST(CDRFileParserExfatFdtTest, CollectsABlockAcrossWindows)
{
    // Eleven sets (33 entries) run over three sectors, the last two of the
    // first window and one of the next.
    std::vector<uint8_t> disk(16384, 0);
    const std::vector<uint8_t> block = ExfatEntries::NumberedSets(11);
    // 7168 is two sectors before the first window's end at 8192, and 33 entries of 32 bytes (1056
    // bytes) reach 8224, one sector into the second window.
    std::copy(block.begin(), block.end(), disk.begin() + 7168);
    const std::vector<uint8_t> first(disk.begin(), disk.begin() + 8192);
    const std::vector<uint8_t> second(disk.begin() + 8192, disk.end());
    CDRRefPtr<IDRFileParser> parser = BlockAt(7168);
    EXPECT_EQ(RateAndParse(*parser, *MakeWindow(first, 0, 512), 7168), PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA);
    // The second window begins at sector 16, byte 8192, exactly where the first ended.
    parser->UpdateParserBuffer(MakeWindow(second, 16, 512).Get(), 8192);
    EXPECT_EQ(parser->StartParse(), kParsed);
    IDRFileNode* node = NodeOf(*parser);
    // Three sectors: two from the first window and one from the second.
    EXPECT_EQ(NodeRecord(*node, 0)->GetFileSize(), 1536u);
    ASSERT_TRUE(NodeRecord(*node, 11));
    EXPECT_EQ(RecordName(*NodeRecord(*node, 11)), "f10");
    EXPECT_FALSE(NodeRecord(*node, 12));
}

TEST(CDRFileParserExfatFdtTest, SectorThatIsNoDirectoryEndsWithoutRecords)
{
    std::vector<uint8_t> bytes(4096, 0);
    // A lone set header claiming two secondary entries, with only zeros behind it; the parse ends
    // with END and not even a folder record is made.
    bytes[0] = 0x85;
    bytes[1] = 2;
    CDRRefPtr<IDRFileParser> parser = BlockAt(0);
    parser->UpdateParserBuffer(MakeWindow(bytes, 0, 512).Get(), 0);
    EXPECT_EQ(parser->StartParse(), PARSER_STAT_RUNNING | PARSER_STAT_END);
    EXPECT_FALSE(NodeRecord(*NodeOf(*parser), 0));
}

TEST(CDRFileParserExfatFdtTest, ChainsBehindBlocksAtClusterSteps)
{
    struct tagCase {
        const char* why;
        unsigned long long gap;
        const char* type;
        unsigned long long bootOffset;
        bool follows;
    };
    const tagCase kCases[] = {
        {"a block 4096 bytes before", 4096, "ExFDT", 0, true},
        {"a block 3072 bytes before", 3072, "ExFDT", 0, false},
        {"a root 4096 bytes before", 4096, "exroot", 0, true},
        {"a root 3072 bytes before", 3072, "exroot", 0, false},
        {"a boot sector between", 4096, "ExFDT", 1 << 20, false},
    };
    // at is 1,050,624, so a block 4096 bytes before starts at 1,046,528, and the boot offset
    // 1,048,576 in the last case lies between the two.
    const unsigned long long at = (1 << 20) + 2048;
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<IDRFileParser> before = c.type == std::string("exroot")
                                              ? CreateAt(CreateFileParserExfatFdt, at - c.gap, "exroot")
                                              : BlockAt(at - c.gap);
        EXPECT_EQ(NodeOf(*BlockAt(at))->CanBeInsertAfter(NodeOf(*before), c.bootOffset), c.follows);
    }
    // A parser built with id 1 of ExFDT, the id the scan's second registration uses, still lets a
    // block chain behind it.
    tagFILE_PARSER_PARA para{at - 4096, MakeFileTypeId("ExFDT", 1), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> variant = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserExfatFdt(&para));
    EXPECT_TRUE(NodeOf(*BlockAt(at))->CanBeInsertAfter(NodeOf(*variant), 0));

    CDRRefPtr<IDRFileParser> lone = BlockAt(0);
    EXPECT_EQ(NodeOf(*lone)->GetNodeGroupType(nullptr), FILE_NODE_GROUP_TYPE_TABLE);
    // Asked twice with no previous node, the answer stays TABLE.
    EXPECT_EQ(NodeOf(*lone)->GetNodeGroupType(nullptr), FILE_NODE_GROUP_TYPE_TABLE);
    CDRRefPtr<IDRFileParser> next = BlockAt(2048);
    EXPECT_EQ(NodeOf(*next)->GetNodeGroupType(NodeOf(*lone)), FILE_NODE_GROUP_TYPE_TABLE);
    // A block 2048 bytes on still groups with the lone one, while a block 3072 bytes on stands
    // single.
    EXPECT_EQ(NodeOf(*BlockAt(3072))->GetNodeGroupType(NodeOf(*lone)), FILE_NODE_GROUP_TYPE_SINGLE);
}

// A directory over a window boundary, some of its sectors opening with a
// File entry of their own: the scan lists every entry set once, whichever
// block parser took it.
TEST(CDRFileParserExfatFdtTest, ScanListsEverySetOnce)
{
    const int kSets = 40;
    const std::vector<uint8_t> block = ExfatEntries::NumberedSets(kSets);
    std::vector<uint8_t> disk(256 * 1024, 0);
    // The block starts 1024 bytes before 64 KiB, and its 40 sets of three 32-byte entries (3840
    // bytes) run past that mark.
    const size_t at = 64 * 1024 - 1024;
    std::copy(block.begin(), block.end(), disk.begin() + static_cast<long>(at));
    // Block parsers start on either first byte, the 0x85 one under id 1.
    CDRRefPtr<CDRFileParserMgr> registry = MakeStructureRegistry({
        {"ExFDT", CreateFileParserExfatFdt, std::string("\x05", 1), 0},
        {"ExFDT", CreateFileParserExfatFdt, std::string("\x85", 1), 0, 1},
    });
    CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(std::move(disk));
    CParserScanDriver driver(*registry, *raw);
    driver.Scan();
    std::multiset<std::string> names;
    // Reading from record 1 skips each parser's folder record; the multiset keeps duplicates, so a
    // set listed by two parsers would show up twice.
    for (IDRFileParser* parser : CompleteOfType(driver.Structures(), "ExFDT", 1)) {
        IDRFileNode* node = NodeOf(*parser);
        for (int i = 1; NodeRecord(*node, i); ++i) names.insert(RecordName(*NodeRecord(*node, i)));
    }
    std::multiset<std::string> expected;
    for (int i = 0; i < kSets; ++i) expected.insert("f" + std::to_string(i));
    EXPECT_EQ(names, expected);
}

TEST(CDRFileParserExfatFdtTest, CountsLiveBlockParsers)
{
    const int before = GetExFatNodes();
    {
        CDRRefPtr<IDRFileParser> a = BlockAt(0);
        CDRRefPtr<IDRFileParser> b = BlockAt(2048);
        // Each live block parser adds one to the count, and releasing both at the end of the scope
        // takes the count back.
        EXPECT_EQ(GetExFatNodes(), before + 2);
    }
    EXPECT_EQ(GetExFatNodes(), before);
}

}  // namespace
}  // namespace NORV
