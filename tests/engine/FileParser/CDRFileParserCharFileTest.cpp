/*
 * Tests the up-case table parser: the rating of a first sector of 256 little-endian 16-bit
 * entries, when a table found in a window completes or ends, and how its node groups with the node
 * before it. IdentityStart builds a sector that maps each character to itself, and the rating
 * cases change one entry. Parsers are made with CreateAt at a byte offset, as type "char" or as
 * another structure type for grouping.
 */
#include "FileParser/CDRFileParserCharFile.h"

#include <gtest/gtest.h>

#include <vector>

#include "PutBytes.h"
#include "StructureScan.h"

namespace NORV {
namespace {

// The parser type is "char" unless another is named, so grouping can be tested against other
// structure kinds at other offsets.
CDRRefPtr<IDRFileParser> TableAt(unsigned long long offset, const char* type = "char")
{
    return CreateAt(CreateFileParserCharFile, offset, type);
}

// Entry c, at byte 2 * c, holds c, so characters 0 to 255 fill exactly the 512 bytes.
std::vector<uint8_t> IdentityStart()
{
    std::vector<uint8_t> sector(512, 0);
    for (uint16_t c = 0; c < 256; ++c) PutLe16(sector, 2 * c, c);
    return sector;
}

TEST(CDRFileParserCharFileTest, AcceptsTheStartOfRealUpcaseTables)
{
    struct tagCase {
        const char* why;
        uint16_t character;
        uint16_t value;
        int rating;
    };
    // Mapping a character to its capital keeps the rating at 4. A mapping to anything else,
    // including capital to small, rates 0. Each case also rates 0 with 511 bytes, one short of the
    // 256 entries.
    const tagCase kCases[] = {
        {"every character to itself", 0, 0, 4},
        {"a to A", 'a', 'A', 4},
        {"e acute to E acute", 0xE9, 0xC9, 4},
        {"y diaeresis to its capital", 0xFF, 0x178, 4},
        {"micro sign to capital mu", 0xB5, 0x39C, 4},
        {"200 with a high byte set", 200, 0x01C8, 0},
        {"A to a", 'A', 'a', 0},
        {"division sign to multiplication sign", 0xF7, 0xD7, 0},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> sector = IdentityStart();
        PutLe16(sector, 2 * c.character, c.value);
        long long size = 0;
        EXPECT_EQ(TableAt(0)->CheckFileFormat(sector.data(), 512, size, 0), c.rating);
        EXPECT_EQ(TableAt(0)->CheckFileFormat(sector.data(), 511, size, 0), 0);
    }
}

TEST(CDRFileParserCharFileTest, ConfirmsInTheWindowItWasFoundIn)
{
    std::vector<uint8_t> bytes(8192, 0);
    const std::vector<uint8_t> table = IdentityStart();
    std::copy(table.begin(), table.end(), bytes.begin() + 2048);
    // Two copies: one at byte 2048, one in the window's last sector at 7680.
    std::copy(table.begin(), table.end(), bytes.begin() + 8192 - 512);
    EXPECT_EQ(RateAndParse(*TableAt(2048), *MakeWindow(bytes, 0, 512), 2048),
              PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE);
    // The table at 7680 lies within the window's last seven sectors, the last 3584 bytes, so it
    // ends rather than completing.
    EXPECT_EQ(RateAndParse(*TableAt(8192 - 512), *MakeWindow(bytes, 0, 512), 8192 - 512),
              PARSER_STAT_RUNNING | PARSER_STAT_END)
        << "among the window's last seven sectors it does not wait";
}

TEST(CDRFileParserCharFileTest, GroupsBehindTheAllocationTable)
{
    struct tagCase {
        const char* why;
        const char* type;
        unsigned long long gap;
        int group;
    };
    // A table 4096 bytes after another table groups as a twin, one 8192 bytes after groups as
    // single, one after an exFAT allocation table 1 MiB earlier groups as a volume, and one after
    // a directory block groups as single. In no case may it be inserted after the earlier node.
    const tagCase kCases[] = {
        {"an up-case table 4096 bytes before", "char", 4096, FILE_NODE_GROUP_TYPE_TWIN},
        {"an up-case table 8192 bytes before", "char", 8192, FILE_NODE_GROUP_TYPE_SINGLE},
        {"an allocation table", "ExFATFAT", 1 << 20, FILE_NODE_GROUP_TYPE_VOLUME},
        {"a directory block", "ExFDT", 4096, FILE_NODE_GROUP_TYPE_SINGLE},
    };
    const unsigned long long at = 1 << 21;
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<IDRFileParser> before = TableAt(at - c.gap, c.type);
        CDRRefPtr<IDRFileParser> table = TableAt(at);
        EXPECT_EQ(NodeOf(*table)->GetNodeGroupType(NodeOf(*before)), c.group);
        EXPECT_FALSE(NodeOf(*table)->CanBeInsertAfter(NodeOf(*before), 0));
    }
    // With no node before it, a table groups as a volume, and its node needs at least two nodes.
    EXPECT_EQ(NodeOf(*TableAt(at))->GetNodeGroupType(nullptr), FILE_NODE_GROUP_TYPE_VOLUME);
    EXPECT_EQ(NodeOf(*TableAt(at))->GetMinNodes(), 2);
}

}  // namespace
}  // namespace NORV
