/*
 * Tests the PNG carver by building images chunk by chunk, placing them on a zeroed disk image and
 * comparing what Carve publishes. A real fixture is carved across a window boundary and again at
 * the disk's end. Table-driven cases expect the carve to end at IEND only when every chunk on the
 * way has a four-letter type, a length below 2^31, and an IEND with zero length and the exact CRC
 * in kIendCrc; any other chain publishes nothing. The last test checks that CheckFileFormat needs
 * the full eight-byte signature and at least 512 bytes.
 */
#include "FileParser/CDRFileParserPng.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

CDRRefPtr<CDRFileParserMgr> PngRegistry()
{
    return MakeRegistry({{MakeFileTypeId("png"), CreateFileParserPng, 0, "\x89PNG"}});
}

// Names are "IMAGE_" plus the start sector plus ".png"; sector 1 gives "IMAGE_1.png".
std::string PngName(uint64_t offset) { return "IMAGE_" + std::to_string(offset / kSector) + ".png"; }

// Writes the length big-endian, the four type bytes, the payload and the CRC. The default CRC is
// arbitrary, and the valid cases still carve with it, so only the IEND CRC is expected to matter.
void Chunk(std::vector<uint8_t>& out, uint32_t length, const char* type, std::vector<uint8_t> crc = {1, 2, 3, 4})
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(length >> shift));
    out.insert(out.end(), type, type + 4);
    // Lengths of 100000 or more are written without their payload, so the 2^31 case needs no huge
    // buffer; the parser must reject it from the length alone.
    if (length < 100000) out.insert(out.end(), length, 0x61);
    out.insert(out.end(), crc.begin(), crc.end());
}

// These are the only CRC bytes an IEND may carry for the image to be carved.
const std::vector<uint8_t> kIendCrc = {0xAE, 0x42, 0x60, 0x82};

// Starts with the eight-byte signature and always ends with an IEND whose CRC and length the
// caller can change to break it.
std::vector<uint8_t> Png(const std::vector<std::pair<uint32_t, const char*>>& chunks,
                         std::vector<uint8_t> iendCrc = kIendCrc, uint32_t iendLength = 0)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const auto& c : chunks) Chunk(out, c.first, c.second);
    Chunk(out, iendLength, "IEND", iendCrc);
    return out;
}

TEST(CDRFileParserPngTest, CarvesImagesByteExactAcrossWindowsAndAtTheDisksEnd)
{
    const std::vector<uint8_t> png = ReadFixture("plain.png");
    const uint64_t diskBytes = 2 * kWindow;
    // Rounds the fixture up to whole sectors so that its last byte falls in the disk's final
    // sector.
    const uint64_t last = diskBytes - (png.size() + kSector - 1) / kSector * kSector;
    std::vector<uint8_t> disk(diskBytes, 0);
    // Three sectors before the window's end, so the fixture crosses into the second window.
    const uint64_t straddling = kWindow - 3 * kSector;
    Place(disk, straddling, png);
    Place(disk, last, png);
    EXPECT_EQ(Carve(*PngRegistry(), disk),
              (std::vector<tagCarvedFile>{{straddling / kSector, png.size(), PngName(straddling)},
                                          {last / kSector, png.size(), PngName(last)}}));
}

TEST(CDRFileParserPngTest, EndsAtIendOnceAndOnlyOnAValidChain)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        bool carved;
    };
    const Case cases[] = {
        {"signature and IEND", Png({}), true},
        {"header, data and IEND", Png({{13, "IHDR"}, {3000, "IDAT"}}), true},
        {"private and animation chunks are passed by their length",
         Png({{13, "IHDR"}, {8, "acTL"}, {40, "iDOT"}, {26, "fcTL"}, {100, "IDAT"}}), true},
        {"a type that is not four letters", Png({{13, "IHDR"}, {4, "ID4T"}}), false},
        {"IEND with another CRC", Png({{13, "IHDR"}}, {0, 0, 0, 0}), false},
        {"IEND with a length", Png({{13, "IHDR"}}, kIendCrc, 4), false},
        {"a length of 2^31", Png({{0x80000000u, "IHDR"}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        Place(disk, kSector, c.file);
        // A rejected chain must publish nothing at all, not a partial file.
        const std::vector<tagCarvedFile> expected =
            c.carved ? std::vector<tagCarvedFile>{{1, c.file.size(), PngName(kSector)}} : std::vector<tagCarvedFile>{};
        EXPECT_EQ(Carve(*PngRegistry(), disk), expected);
    }
}

TEST(CDRFileParserPngTest, RatesTheFullSignature)
{
    std::vector<uint8_t> sector(512, 0);
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::copy(signature, signature + 8, sector.begin());
    tagFILE_PARSER_PARA para{0, MakeFileTypeId("png"), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserPng(&para));
    long long size = 1234;
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 4);
    EXPECT_EQ(size, 1234);
    // One byte short of a full sector is rated 0 even with a valid signature.
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 511, size, 0), 0);
    // Clearing the signature's last byte shows that all eight bytes are compared, not just
    // "\x89PNG".
    sector[7] = 0;
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 0);
}

}  // namespace
}  // namespace NORV
