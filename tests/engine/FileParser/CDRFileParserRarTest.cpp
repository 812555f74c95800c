/*
 * Tests the RAR 4 carver by building archives from a marker and header blocks, placing them on a
 * zeroed disk and comparing what Carve publishes. The parser is expected to walk the blocks by
 * their header size plus any added data size. It stops after the end block or before a zeroed
 * block and ignores whatever follows. A file block whose size, with its high word, runs past the
 * disk publishes nothing. CheckFileFormat is expected to accept only the RAR 4 marker.
 */
#include "FileParser/CDRFileParserRar.h"

#include <gtest/gtest.h>

#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

CDRRefPtr<CDRFileParserMgr> RarRegistry()
{
    return MakeRegistry({{MakeFileTypeId("rar"), CreateFileParserRar, 0, "Rar!\x1A\x07"}});
}

// Type at byte 2, flags at 3 and header size at 5, little-endian. Only with flag 0x8000 is an
// added size written at 7 and followed by that many 0x61 bytes.
std::vector<uint8_t> Block(uint8_t type, uint16_t flags, uint16_t headerBytes, uint32_t added = 0)
{
    std::vector<uint8_t> b(headerBytes, 0);
    b[2] = type;
    PutLe16(b, 3, flags);
    PutLe16(b, 5, headerBytes);
    if (flags & 0x8000) PutLe32(b, 7, added);
    b.insert(b.end(), added, 0x61);
    return b;
}

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& parts)
{
    std::vector<uint8_t> out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A fixed seven-byte end-of-archive block.
const std::vector<uint8_t> kEnd = {0xC4, 0x3D, 0x7B, 0x00, 0x40, 0x07, 0x00};

TEST(CDRFileParserRarTest, WalksBlocksToTheEndOfArchive)
{
    // 7 + 13 + 7 = 27 bytes of archive, then 100 bytes that the carve must leave out.
    std::vector<uint8_t> trailed = Join({Block(0x73, 0, 13), kEnd});
    trailed.insert(trailed.end(), 100, 0x55);
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;  // the whole file when 0
    };
    const Case cases[] = {
        {"the hand-built archive", ReadFixture("rar4.rar"), 0},
        {"7 + 13 + 1045 + 7", Join({Block(0x73, 0, 13), Block(0x74, 0x8000, 45, 1000), kEnd}), 1072},
        {"an end block with more fields", Join({Block(0x73, 0, 13), Block(0x7B, 0x4009, 13)}), 33},
        {"a comment subblock is passed", Join({Block(0x73, 0, 13), Block(0x7A, 0x8000, 40, 30), kEnd}), 97},
        {"a second marker block is counted",
         Join({Block(0x73, 0, 13), {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00}, Block(0x73, 0, 13), kEnd}), 47},
        {"a zeroed block ends the archive", Join({Block(0x73, 0, 13), Block(0x00, 0, 7)}), 20},
        {"bytes behind the end are not counted", trailed, 27},
        {"records across windows", Join({Block(0x73, 0, 13), Block(0x74, 0x8000, 45, 150000), kEnd}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(4 * kWindow, 0);
        // The archive starts one sector before the first window ends. The 150000-byte record also
        // spans several windows of the four-window disk.
        Place(disk, kWindow - kSector, c.file);
        const uint64_t sector = (kWindow - kSector) / kSector;
        EXPECT_EQ(
            Carve(*RarRegistry(), disk),
            (std::vector<tagCarvedFile>{{sector, c.size ? c.size : c.file.size(), std::to_string(sector) + ".rar"}}));
    }
}

TEST(CDRFileParserRarTest, AHighPackedSizeWordMovesTheEndPastTheDisk)
{
    // With flag 0x0100 the file's data is 2^32 + 10 bytes: its end lies
    // beyond this disk, so nothing is published; without it the end block
    // right behind the 10 bytes ends the archive.
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "high word counted" : "no high word");
        std::vector<uint8_t> file = Join({Block(0x73, 0, 13), Block(0x74, large ? 0x8100 : 0x8000, 45, 10), kEnd});
        // The file block starts at 20 (7 + 13), so this word lands at byte 32 of its header, which
        // is counted only when flag 0x0100 is set.
        PutLe32(file, 20 + 32, 1);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        Place(disk, kSector, file);
        const std::vector<tagCarvedFile> expected =
            large ? std::vector<tagCarvedFile>{} : std::vector<tagCarvedFile>{{1, file.size(), "1.rar"}};
        EXPECT_EQ(Carve(*RarRegistry(), disk), expected);
    }
}

TEST(CDRFileParserRarTest, RatesRar4MarkersOnly)
{
    tagFILE_PARSER_PARA para{0, MakeFileTypeId("rar"), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserRar(&para));
    std::vector<uint8_t> sector = Join({});
    sector.resize(512, 0);
    long long size = 5;
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 4);
    // Size keeps its sentinel, so rating does not set it.
    EXPECT_EQ(size, 5);
    sector[6] = 0x01;  // RAR 5
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 0);
}

}  // namespace
}  // namespace NORV
