/*
 * Carving tests for the GIF parser, registered for files that open with GIF8 and run through Carve
 * over an in-memory disk. Real fixtures come out byte-exact at the disk's start, two sectors
 * before a window boundary and at the disk's end. Built files check the walk through colour
 * tables, extensions and data sub-blocks to the trailer, the 32 MiB limit on stepping over unknown
 * bytes, and the rating of the version strings.
 */
#include "FileParser/CDRFileParserGif.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

CDRRefPtr<CDRFileParserMgr> GifRegistry()
{
    return MakeRegistry({{MakeFileTypeId("gif"), CreateFileParserGif, 0, "GIF8"}});
}

// Names a carved file by its starting sector: offset 1024 gives Image_2.gif.
std::string GifName(uint64_t offset) { return "Image_" + std::to_string(offset / kSector) + ".gif"; }

// Rounds a size up to whole sectors: 1000 bytes gives 1024.
uint64_t Sectors(size_t bytes) { return (bytes + kSector - 1) / kSector * kSector; }

TEST(CDRFileParserGifTest, CarvesImagesThatTodaysToolsWriteByteExact)
{
    const char* fixtures[] = {"gif87a.gif", "gif89a.gif", "animated.gif"};
    std::vector<uint8_t> disk(2 * kWindow, 0);
    std::vector<tagCarvedFile> expected;
    const std::vector<uint8_t> animated = ReadFixture("animated.gif");
    // The third offset places the animation so that it ends in the disk's last sector.
    const uint64_t offsets[] = {0, kWindow - 2 * kSector, disk.size() - Sectors(animated.size())};
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> file = ReadFixture(fixtures[i]);
        Place(disk, offsets[i], file);
        expected.push_back({offsets[i] / kSector, file.size(), GifName(offsets[i])});
    }
    EXPECT_EQ(Carve(*GifRegistry(), disk), expected);
}

// A table is present when bit 7 is set and holds 2^((packed & 7) + 1) three-byte entries: 0x81
// gives 12 bytes and 0x82 gives 24.
size_t ColourBytes(uint8_t packed) { return (packed & 0x80) ? 3u << ((packed & 7) + 1) : 0; }

// GIF89a, 2 x 2, a global table of 4 entries; the image's own packed byte
// and the extension label given.
std::vector<uint8_t> Gif(uint8_t imagePacked, uint8_t label)
{
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x81, 0, 0};
    out.insert(out.end(), 12, 0x40);
    // Extension introducer 0x21, the label, one 4-byte sub-block and its terminator.
    out.insert(out.end(), {0x21, label, 4, 1, 0, 0, 0, 0});
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, imagePacked});
    out.insert(out.end(), ColourBytes(imagePacked), 0x50);
    // LZW minimum code size 2, one 2-byte data sub-block, the terminator and the trailer 0x3B.
    out.insert(out.end(), {2, 2, 0x44, 0x01, 0x00, 0x3B});
    return out;
}

TEST(CDRFileParserGifTest, WalksTablesAndBlocksToTheTrailer)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        bool carved;
    };
    const Case cases[] = {
        {"no local table", Gif(0, 0xF9), true},
        {"a local table of 8 entries", Gif(0x82, 0xF9), true},
        {"an extension label no version defines", Gif(0, 0x02), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(kWindow, 0);
        Place(disk, kSector, c.file);
        const std::vector<tagCarvedFile> expected =
            c.carved ? std::vector<tagCarvedFile>{{1, c.file.size(), GifName(kSector)}} : std::vector<tagCarvedFile>{};
        EXPECT_EQ(Carve(*GifRegistry(), disk), expected);
    }
}

// Unknown bytes are stepped over one at a time only up to 32 MiB into the
// file: behind 32 MiB of data sub-blocks, a block terminator followed by
// bytes that start no block ends the walk unconfirmed, even though a
// trailer follows them.
TEST(CDRFileParserGifTest, StepsOverUnknownBytesOnlyUpTo32MiB)
{
    // GIF89a at 2 x 2 with no global table, then an image descriptor with no local table and a
    // code size of 8.
    const std::vector<uint8_t> head = {'G', 'I',  'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0,
                                       0,   0x2C, 0,   0,   0,   0,   2, 0, 2, 0, 0, 8};
    struct Case {
        const char* why;
        uint64_t subBlockBytes;  // sub-blocks of 255 bytes behind the image descriptor
        bool carved;
    };
    // Rounds kMaxResyncSize up to whole 256-byte sub-blocks, each a 0xFF length byte followed by
    // 255 data bytes of 0xFF.
    const uint64_t subBlocks32MiB = (CDRFileParserGif::kMaxResyncSize + 255) / 256 * 256;
    const Case cases[] = {
        {"unknown bytes just below 32 MiB", subBlocks32MiB - 2 * 4096, true},
        {"unknown bytes past 32 MiB", subBlocks32MiB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const uint64_t unknownAt = head.size() + c.subBlockBytes;
        // The terminator, 4,000 bytes that start no block, the trailer.
        const uint64_t trailerAt = unknownAt + 4000;
        // Covers the trailer rounded up to sectors, plus a spare window.
        std::vector<uint8_t> disk(Sectors(trailerAt + 1) + kWindow, 0);
        std::copy(head.begin(), head.end(), disk.begin());
        // The 0xFF fill forms back-to-back 255-byte sub-blocks, and the zero at unknownAt ends
        // them.
        std::fill(disk.begin() + head.size(), disk.begin() + unknownAt, 0xFF);
        disk[trailerAt] = 0x3B;
        CParserScanDriver::tagOptions options;
        // With 8 MiB windows, the 32 MiB of sub-blocks spans several windows.
        options.windowBytes = 8 << 20;
        const std::vector<tagCarvedFile> expected =
            c.carved ? std::vector<tagCarvedFile>{{0, trailerAt + 1, GifName(0)}} : std::vector<tagCarvedFile>{};
        EXPECT_EQ(Carve(*GifRegistry(), std::move(disk), options), expected);
    }
}

TEST(CDRFileParserGifTest, RatesTheTwoVersions)
{
    struct Case {
        const char* version;
        int expected;
    };
    // Only the two defined versions rate 4, and any 511-byte buffer rates 0.
    const Case cases[] = {{"GIF87a", 4}, {"GIF89a", 4}, {"GIF88a", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::vector<uint8_t> sector(512, 0);
        std::copy(c.version, c.version + 6, sector.begin());
        tagFILE_PARSER_PARA para{0, MakeFileTypeId("gif"), nullptr, nullptr, nullptr};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserGif(&para));
        long long size = 0;
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), c.expected);
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), 511, size, 0), 0);
    }
}

}  // namespace
}  // namespace NORV
