/*
 * Tests the RealAudio/RealMedia carver through a registry that sends both header signatures to one
 * factory. Real fixtures are carved inside the first window and across its boundary. Built
 * RealAudio headers check that the length is taken from the header. Built RealMedia files check
 * that the parser walks the chunks and DATA packets, and counts a following INDX chunk but not a
 * foreign one. The last test covers CheckFileFormat's rating of each header alone.
 */
#include "FileParser/CDRFileParserRa.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

// Files written today begin with the RealMedia header; RealAudio 2.0 files
// with their own.
CDRRefPtr<CDRFileParserMgr> Registry()
{
    // Both entries publish the extension "ra"; the second uses a different type id and the
    // four-byte RealAudio signature, which needs an explicit length because of its odd bytes.
    return MakeRegistry({{MakeFileTypeId("ra"), CreateFileParserRa, 0, ".RMF"},
                         {MakeFileTypeId("ra", 1), CreateFileParserRa, 0, std::string(".ra\xFD", 4)}});
}

std::string Named(uint64_t offset, const char* extension) { return std::to_string(offset / kSector) + "." + extension; }

// Pads to `size` with 0x33 and never truncates longer text.
std::vector<uint8_t> Bytes(const std::string& text, size_t size = 0)
{
    std::vector<uint8_t> out(text.begin(), text.end());
    if (out.size() < size) out.resize(size, 0x33);
    return out;
}

// Places `file` at sector 1 of a two-window disk; a size of 0 means that no file may be published.
void Expect(const std::vector<uint8_t>& file, uint64_t size, const char* extension)
{
    std::vector<uint8_t> disk(2 * kWindow, 0);
    Place(disk, kSector, file);
    const std::vector<tagCarvedFile> expected =
        size ? std::vector<tagCarvedFile>{{1, size, Named(kSector, extension)}} : std::vector<tagCarvedFile>{};
    EXPECT_EQ(Carve(*Registry(), disk), expected);
}

TEST(CDRFileParserRaTest, CarvesFilesThatTodaysToolsWriteByteExact)
{
    struct Case {
        const char* fixture;
        const char* extension;
    };
    const Case cases[] = {
        {"rm.rm", "ra"},
        {"ra.ra", "ra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::vector<uint8_t> file = ReadFixture(c.fixture);
        std::vector<uint8_t> disk(3 * kWindow, 0);
        Place(disk, kSector, file);
        // The second copy starts one sector before the first window ends, so it crosses the
        // boundary; the disk has three windows to hold both.
        Place(disk, kWindow - kSector, file);
        EXPECT_EQ(Carve(*Registry(), disk), (std::vector<tagCarvedFile>{{1, file.size(), Named(kSector, c.extension)},
                                                                        {(kWindow - kSector) / kSector, file.size(),
                                                                         Named(kWindow - kSector, c.extension)}}));
    }
}

TEST(CDRFileParserRaTest, TakesTheRealAudioLengthFromTheHeader)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;  // 0: not published
        const char* extension;
    };
    // Builds a 600-byte RealAudio header with the version byte at offset 5 and a big-endian 1000
    // at offset 12. The expected 1040 is that value plus 40, and only version 4 is carved.
    auto ra4 = [](uint8_t version) {
        std::vector<uint8_t> out = Bytes(std::string(".ra\xFD\0\0\0\0.ra4", 12), 600);
        out[5] = version;
        PutBe32(out, 12, 1000);
        return out;
    };
    const Case cases[] = {
        {"RealAudio 2.0", ra4(4), 1040, "ra"},
        {"RealAudio of another version", ra4(3), 0, "ra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Expect(c.file, c.size, c.extension);
    }
}

TEST(CDRFileParserRaTest, WalksRealMediaChunksAndPackets)
{
    // .RMF, PROP, then DATA with `packets` packets of 100 bytes, then `tail`.
    auto rm = [](uint32_t packets, const std::vector<uint8_t>& tail) {
        // The file header is 18 bytes, its own big-endian length of 18 sits at offset 4, and the
        // rest is zeroed.
        std::vector<uint8_t> out = Bytes(".RMF", 18);
        PutBe32(out, 4, 18);
        std::fill(out.begin() + 8, out.end(), 0);
        std::vector<uint8_t> prop = Bytes("PROP", 50);
        PutBe32(prop, 4, 50);
        out.insert(out.end(), prop.begin(), prop.end());
        std::vector<uint8_t> data = Bytes("DATA", 18);
        // DATA's length covers its 18-byte header plus 100 bytes per packet, and the packet count
        // is stored at offset 10.
        PutBe32(data, 4, 18 + 100 * packets);
        PutBe16(data, 8, 0);
        PutBe32(data, 10, packets);
        out.insert(out.end(), data.begin(), data.end());
        for (uint32_t i = 0; i < packets; ++i) {
            std::vector<uint8_t> packet(100, 0x66);
            PutBe16(packet, 0, 0);
            // Each packet carries its own length of 100 at offset 2, which is how the parser is
            // expected to step from packet to packet.
            PutBe16(packet, 2, 100);
            out.insert(out.end(), packet.begin(), packet.end());
        }
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    // An INDX chunk of 34 bytes that carries its own length.
    std::vector<uint8_t> index = Bytes("INDX", 34);
    PutBe32(index, 4, 34);
    std::vector<uint8_t> foreign = Bytes("ABCD", 20);
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;
    };
    // clang-format off
    const Case cases[] = {
        {"packets, then an index", rm(5, index), 86 + 500 + 34},
        {"packets, then something foreign", rm(5, foreign), 86 + 500},
        {"a DATA chunk of no packets is passed by its size", rm(0, {}), 86},
        {"no DATA chunk", [&] {
             // Cutting to 68 bytes (18 + 50) keeps the file header and PROP and drops DATA, so
             // nothing may be published.
             std::vector<uint8_t> headers = rm(0, {});
             headers.resize(68);
             return headers;
         }(), 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Expect(c.file, c.size, "ra");
    }
}

TEST(CDRFileParserRaTest, RatesTheHeader)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> head;
        int length;
        int confidence;
    };
    // RealMedia needs a header length of at least 10 at offset 4 (0x12 is 18). RealAudio needs
    // version 4 at offset 5. Both need a full 512 bytes, and size stays 0 in every case.
    const Case cases[] = {
        {"RealMedia", Bytes(std::string(".RMF\0\0\0\x12", 8)), 512, 4},
        {"RealMedia header below 10 bytes", Bytes(std::string(".RMF\0\0\0\x08", 8)), 512, 0},
        {"RealAudio 2.0", Bytes(std::string(".ra\xFD\0\x04\0\0.ra4", 12)), 512, 4},
        {"RealAudio of version 5", Bytes(std::string(".ra\xFD\0\x05\0\0.ra4", 12)), 512, 0},
        {"511 bytes offered", Bytes(std::string(".ra\xFD\0\x04\0\0.ra4", 12)), 511, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> sector = c.head;
        sector.resize(512, 0);
        tagFILE_PARSER_PARA para{0, MakeFileTypeId("ra"), nullptr, nullptr, nullptr};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserRa(&para));
        long long size = 0;
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), c.length, size, 0), c.confidence);
        EXPECT_EQ(size, 0);
    }
}

}  // namespace
}  // namespace NORV
