/*
 * Checks the Matroska parser. Real fixtures must come out byte exact. Built files must end at a
 * sized segment's end, or behind the last top-level element of an unknown-size segment. The EBML
 * header must be rated together with its expected size, and GetEbmlSize must report the length it
 * decoded. Element writes one EBML element with its size as a variable-length integer; each built
 * file is placed at sector one of a zeroed two-window disk and the carved list is compared.
 */
#include "FileParser/CDRFileParserMkv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "ContentParserChecks.h"
#include "DataRecoveryCommon/DRUtility.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

const unsigned long long kMkv = MakeFileTypeId("mkv");

CDRRefPtr<CDRFileParserMgr> MkvRegistry() { return MakeRegistry({{kMkv, CreateFileParserMkv, 0, "\x1A\x45\xDF\xA3"}}); }

// Carved names use the start sector, so offset 512 gives "1.mkv".
std::string MkvName(uint64_t offset) { return std::to_string(offset / kSector) + ".mkv"; }

// An element: its ID bytes, a one- to eight-byte size, `length` data bytes.
void Element(std::vector<uint8_t>& out, std::vector<uint8_t> id, uint64_t length, bool unknownSize = false,
             size_t sizeBytes = 8)
{
    out.insert(out.end(), id.begin(), id.end());
    // An unknown size sets every value bit; with 8 size bytes that is 2^56 - 1.
    const uint64_t value = unknownSize ? (1ull << (7 * sizeBytes)) - 1 : length;
    // The first size byte carries the length marker 0x80 >> (sizeBytes - 1) and the value's top
    // bits, and the loop writes the rest big-endian. Length 31 in one byte gives 0x9F; length 9000
    // in eight bytes gives 0x01, then five zero bytes, then 0x23 0x28.
    out.push_back(static_cast<uint8_t>((0x80 >> (sizeBytes - 1)) | (value >> (8 * (sizeBytes - 1)))));
    for (size_t i = sizeBytes - 1; i > 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * (i - 1))));
    out.insert(out.end(), length, 0x42);
}

const std::vector<uint8_t> kEbml = {0x1A, 0x45, 0xDF, 0xA3};
const std::vector<uint8_t> kSegment = {0x18, 0x53, 0x80, 0x67};
const std::vector<uint8_t> kInfo = {0x15, 0x49, 0xA9, 0x66};
const std::vector<uint8_t> kTracks = {0x16, 0x54, 0xAE, 0x6B};
const std::vector<uint8_t> kCluster = {0x1F, 0x43, 0xB6, 0x75};
const std::vector<uint8_t> kSimpleBlock = {0xA3};
const std::vector<uint8_t> kTimecode = {0xE7};

TEST(CDRFileParserMkvTest, CarvesFilesThatTodaysToolsWriteByteExact)
{
    ExpectFixturesCarvedInsideAndAcrossWindow(
        *MkvRegistry(), {{"mkv.mkv", "mkv"}, {"webm.webm", "mkv"}, {"mkvmerge.mkv", "mkv"}, {"live.mkv", "mkv"}});
}

TEST(CDRFileParserMkvTest, EndsAtTheSegmentsEndOrBehindItsLastElement)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;  // 0: not published
    };
    auto head = [] {
        std::vector<uint8_t> out;
        Element(out, kEbml, 31, false, 1);
        return out;
    };
    // head is 36 bytes: the 4-byte ID, a one-byte size and 31 data bytes. With 8 size bytes, each
    // sized element here adds 12 header bytes, so Info is 32, Tracks 72 and the clusters 3012 and
    // 712. An unknown-size cluster instead holds a 4-byte timecode and a 3003-byte block with a
    // two-byte size.
    auto live = [&](bool tracks, bool unknownCluster, std::vector<uint8_t> tail) {
        std::vector<uint8_t> out = head();
        Element(out, kSegment, 0, true);
        Element(out, kInfo, 20);
        if (tracks) Element(out, kTracks, 60);
        if (unknownCluster) {
            Element(out, kCluster, 0, true);
            Element(out, kTimecode, 2, false, 1);
            Element(out, kSimpleBlock, 3000, false, 2);
        } else {
            Element(out, kCluster, 3000);
        }
        Element(out, kCluster, 700);
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    std::vector<uint8_t> known = head();
    Element(known, kSegment, 9000);
    // clang-format off
    const Case cases[] = {
        {"a segment of known size", known, 36 + 12 + 9000},
        {"a segment of unknown size", live(true, false, {}), 36 + 12 + 32 + 72 + 3012 + 712},
        {"clusters of unknown size", live(true, true, {}), 36 + 12 + 32 + 72 + 12 + 4 + 3003 + 712},
        {"an element of another level ends it", live(true, false, {0xA3, 0x81, 0}),
         36 + 12 + 32 + 72 + 3012 + 712},
        {"no tracks", live(false, false, {}), 0},
        {"no segment", head(), 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        Place(disk, kSector, c.file);
        // A size of 0 expects nothing carved. The stray 0xA3 block behind the last cluster is left
        // out of the size, and a file lacking Tracks or a segment is not published.
        const std::vector<tagCarvedFile> expected =
            c.size ? std::vector<tagCarvedFile>{{1, c.size, MkvName(kSector)}} : std::vector<tagCarvedFile>{};
        EXPECT_EQ(Carve(*MkvRegistry(), disk), expected);
    }
}

TEST(CDRFileParserMkvTest, RatesTheEbmlHeader)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> head;
        long long size;
        int confidence;
        long long sizeAfter;
    };
    // With no expected size (0), a one-byte size rates 4 and leaves size alone. With a size given,
    // the rating drops to 1 and size becomes the header's whole length, 4 + 1 + 31 = 36 or 4 + 8 +
    // 31 = 43. The two-byte size 0x42 0x02 encodes 0x202 = 514, above 512; that case, a leading
    // 0x00 and a size of 0 all rate 0.
    const Case cases[] = {
        {"one-byte size while carving", {0x1A, 0x45, 0xDF, 0xA3, 0x9F}, 0, 4, 0},
        {"another size expected", {0x1A, 0x45, 0xDF, 0xA3, 0x9F}, 100, 1, 36},
        {"eight-byte size", {0x1A, 0x45, 0xDF, 0xA3, 0x01, 0, 0, 0, 0, 0, 0, 0x1F}, 100, 1, 43},
        {"a size above 512", {0x1A, 0x45, 0xDF, 0xA3, 0x42, 0x02}, 0, 0, 0},
        {"a size of nine bytes", {0x1A, 0x45, 0xDF, 0xA3, 0x00}, 0, 0, 0},
        {"a size of 0", {0x1A, 0x45, 0xDF, 0xA3, 0x80}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> sector = c.head;
        sector.resize(512, 0);
        tagFILE_PARSER_PARA para{0, kMkv, nullptr, nullptr, nullptr};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserMkv(&para));
        long long size = c.size;
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), c.confidence);
        EXPECT_EQ(size, c.sizeAfter);
    }
}

TEST(CDRFileParserMkvTest, DecodesVariableSizeIntegersWithinTheirBytes)
{
    struct Case {
        std::vector<uint8_t> bytes;
        unsigned long long value;
        unsigned char length;
    };
    // clang-format off
    const Case cases[] = {
        {{0x81}, 1, 1},
        {{0x40, 0x02}, 2, 2},
        {{0x01, 0, 0, 0, 0, 0, 1, 0}, 256, 8},
        {{0x00, 0xFF}, 0, 9},
        {{0x20, 0x01}, 0, 9},  // three bytes announced, two present
    };
    // clang-format on
    for (const Case& c : cases) {
        // A length of 9 marks a failed decode with value 0. A first byte of 0x00 announces more
        // than eight bytes, and 0x20 announces three bytes where only two are offered.
        unsigned char length = 0;
        EXPECT_EQ(GetEbmlSize(c.bytes.data(), c.bytes.size(), length), c.value);
        EXPECT_EQ(length, c.length);
    }
}

}  // namespace
}  // namespace NORV
