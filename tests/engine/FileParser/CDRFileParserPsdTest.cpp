/*
 * Tests the PSD carver by placing documents on a zeroed disk and comparing what Carve publishes.
 * Real run-length and raw fixtures are carved across a window boundary and at the disk's end.
 * Built documents check that the parser follows the header and the three length-prefixed sections
 * into the image data, for both header versions. A width past the format's bound, or compression
 * 2, is expected to publish nothing.
 */
#include "FileParser/CDRFileParserPsd.h"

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

CDRRefPtr<CDRFileParserMgr> PsdRegistry()
{
    return MakeRegistry({{MakeFileTypeId("psd"), CreateFileParserPsd, 0, "8BPS"}});
}

std::string PsdName(uint64_t offset) { return std::to_string(offset / kSector) + ".psd"; }

TEST(CDRFileParserPsdTest, CarvesRunLengthAndRawDocumentsByteExact)
{
    const std::vector<uint8_t> rle = ReadFixture("psd.psd");
    const std::vector<uint8_t> raw = ReadFixture("raw.psd");
    std::vector<uint8_t> disk(2 * kWindow, 0);
    // Rounds the raw fixture up to whole sectors so that it ends in the disk's last sector.
    const uint64_t last = disk.size() - (raw.size() + kSector - 1) / kSector * kSector;
    // Four sectors before the first window ends, so the run-length fixture crosses the boundary.
    const uint64_t straddling = kWindow - 4 * kSector;
    Place(disk, straddling, rle);
    Place(disk, last, raw);
    EXPECT_EQ(Carve(*PsdRegistry(), disk),
              (std::vector<tagCarvedFile>{{straddling / kSector, rle.size(), PsdName(straddling)},
                                          {last / kSector, raw.size(), PsdName(last)}}));
}

// 8BPS, 3 channels of 10 x 4 at 8 bits, colour mode data of 768 bytes,
// resources of 1000 bytes, layer section of 5000 bytes, then compression.
std::vector<uint8_t> Psd(uint8_t version, uint32_t width, uint16_t compression, bool emptyResources)
{
    // The 26-byte header, with big-endian fields: version at 4, channels at 12, height at 14,
    // width at 18, depth at 22 and colour mode at 24.
    std::vector<uint8_t> out(26, 0);
    std::copy_n("8BPS", 4, out.begin());
    PutBe16(out, 4, version);
    PutBe16(out, 12, 3);
    PutBe32(out, 14, 4);
    PutBe32(out, 18, width);
    PutBe16(out, 22, 8);
    PutBe16(out, 24, 3);
    // Appends a big-endian length field of lengthBytes bytes, then that many 0x33 bytes. The
    // signature is stamped over the first four payload bytes only when they exist, so an empty
    // resource section gets none.
    auto section = [&](uint64_t length, size_t lengthBytes, const char* signature) {
        const size_t at = out.size();
        out.resize(at + lengthBytes + length, 0x33);
        if (lengthBytes == 8) {
            PutBe64(out, at, length);
        } else {
            PutBe32(out, at, static_cast<uint32_t>(length));
        }
        if (signature && length >= 4) {
            std::copy_n(signature, 4, out.begin() + static_cast<std::ptrdiff_t>(at + lengthBytes));
        }
    };
    section(768, 4, nullptr);
    section(emptyResources ? 0 : 1000, 4, "8BIM");
    // Version 2 gives the layer section an 8-byte length field; version 1 gives it a 4-byte one.
    section(5000, version == 2 ? 8 : 4, nullptr);
    out.push_back(static_cast<uint8_t>(compression >> 8));
    out.push_back(static_cast<uint8_t>(compression));
    // 3 channels times 4 rows times 10 columns at one byte each makes 120 bytes of raw data. A
    // version 1 document totals 26 + 772 + 1004 + 5004 + 2 + 120 = 6928 bytes.
    out.resize(out.size() + 3 * 4 * 10, 0x44);
    return out;
}

TEST(CDRFileParserPsdTest, FollowsTheSectionsOfBothVersions)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        bool carved;
    };
    const Case cases[] = {
        {"version 1", Psd(1, 10, 0, false), true},
        {"version 2: an 8-byte layer section length", Psd(2, 10, 0, false), true},
        {"empty image resources", Psd(1, 10, 0, true), true},
        {"a width past the format's bound", Psd(1, 0x80000000u, 0, false), false},
        {"ZIP data records no length", Psd(1, 10, 2, false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        Place(disk, kSector, c.file);
        const std::vector<tagCarvedFile> expected =
            c.carved ? std::vector<tagCarvedFile>{{1, c.file.size(), PsdName(kSector)}} : std::vector<tagCarvedFile>{};
        EXPECT_EQ(Carve(*PsdRegistry(), disk), expected);
    }
}

}  // namespace
}  // namespace NORV
