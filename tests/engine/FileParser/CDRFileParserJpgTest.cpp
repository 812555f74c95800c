/*
 * Checks the JPEG carver through a registry that holds a single jpg row keyed on the bytes FF D8.
 * Real fixtures are placed at sector offsets on a zeroed disk image and must be carved byte-exact,
 * with their start sector, size and a name built from that sector. The start-of-image rating is
 * called directly on one sector. Synthetic files from Head and Segment then show how a file whose
 * end marker is lost is ended, which bytes are walked as scan data rather than ending a file, and
 * that a frame of five components is left out.
 */
#include "FileParser/CDRFileParserJpg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "PutBytes.h"

namespace NORV {
namespace {

// Files are placed on sector boundaries, and carved starts and names count in these 512-byte
// sectors.
constexpr uint64_t kSector = 512;
// Disk images are whole multiples of this size, and the first test puts one fixture across its
// first boundary at kWindow.
constexpr uint64_t kWindow = 64 * 1024;

const unsigned long long kJpg = MakeFileTypeId("jpg");

// Every carve uses a fresh registry with one row: the jpg type, its create function and the
// two-byte start-of-image tag.
CDRRefPtr<CDRFileParserMgr> JpgRegistry()
{
    return MakeRegistry({{kJpg, CreateFileParserJpg, 0, std::string("\xFF\xD8", 2)}});
}

// The name carries the start sector, not the byte offset: offset 4096 gives "IMG_8.jpg".
std::string JpgName(uint64_t offset) { return "IMG_" + std::to_string(offset / kSector) + ".jpg"; }

// Marker segment with a payload of `payload` bytes of 0x11.
void Segment(std::vector<uint8_t>& out, uint8_t code, size_t payload)
{
    // The length field counts its own two bytes: a payload of 10 is written as 00 0C, high byte
    // first, then ten bytes of 0x11.
    out.push_back(0xFF);
    out.push_back(code);
    out.push_back(static_cast<uint8_t>((payload + 2) >> 8));
    out.push_back(static_cast<uint8_t>(payload + 2));
    out.insert(out.end(), payload, 0x11);
}

// SOI, APP0 (JFIF), a frame of `components` (sampling bytes given), a scan
// header; the scan data is left to the caller.
std::vector<uint8_t> Head(uint16_t width, uint16_t height, const std::vector<uint8_t>& sampling)
{
    // APP0 declares 16 bytes: two for the length and five for "JFIF" with its terminator, so the
    // nine zeros of the next line complete it.
    std::vector<uint8_t> out = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0};
    out.insert(out.end(), 9, 0);
    out.insert(out.end(), {0xFF, 0xC0});
    // Two length bytes, one precision byte, two each for height and width and one count byte make
    // 8, plus 3 per component, so three components give 17.
    const size_t length = 8 + 3 * sampling.size();
    out.insert(out.end(),
               {static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 8, static_cast<uint8_t>(height >> 8),
                static_cast<uint8_t>(height), static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width),
                static_cast<uint8_t>(sampling.size())});
    // Each component is numbered from 1 and given table 0.
    for (size_t i = 0; i < sampling.size(); ++i) out.insert(out.end(), {static_cast<uint8_t>(i + 1), sampling[i], 0});
    // A whole head is 47 bytes for one component and 53 for three; every byte the caller appends
    // after it is scan data.
    Segment(out, 0xDA, 10);
    return out;
}

class CDRFileParserJpgTest : public ::testing::Test {};

TEST_F(CDRFileParserJpgTest, CarvesFilesThatTodaysToolsWriteByteExact)
{
    // One per kind; one straddles the first window boundary, the last ends
    // with the disk's last sector.
    struct Case {
        const char* fixture;
        uint64_t offset;
    };
    const std::vector<uint8_t> grey = ReadFixture("grey.jpg");
    const uint64_t diskBytes = 3 * kWindow;
    // The grey fixture's size is rounded up to whole sectors, so its last sector is the disk's
    // last: a 1000-byte file starts 1024 bytes before the end.
    const uint64_t lastOffset = diskBytes - (grey.size() + kSector - 1) / kSector * kSector;
    const Case cases[] = {{"jfif.jpg", 0},
                          {"exif.jpg", 8 * kSector},
                          {"progressive.jpg", kWindow - 2 * kSector},
                          {"cmyk.jpg", kWindow + 40 * kSector},
                          {"grey.jpg", lastOffset}};
    std::vector<uint8_t> disk(diskBytes, 0);
    std::vector<tagCarvedFile> expected;
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = ReadFixture(c.fixture);
        Place(disk, c.offset, file);
        // The expected list follows the ascending offsets of the cases, which is the order the
        // carve is compared in.
        expected.push_back({c.offset / kSector, file.size(), JpgName(c.offset)});
    }
    EXPECT_EQ(Carve(*JpgRegistry(), disk), expected);
}

TEST_F(CDRFileParserJpgTest, RatesTheStartOfImage)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> head;
        int length;
        int expected;
    };
    const Case cases[] = {
        {"JFIF", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}, 512, 4},
        {"APP0 without JFIF", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'X', 'X'}, 512, 3},
        {"Exif", {0xFF, 0xD8, 0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f'}, 512, 2},
        {"no marker after the start", {0xFF, 0xD8, 0x00, 0xE0}, 512, 0},
        {"511 bytes", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}, 511, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The head goes into a zeroed 512-byte sector, and the length passed in says how much of
        // it counts, so the "511 bytes" case sees the same bytes one short.
        std::vector<uint8_t> sector(512, 0);
        std::copy(c.head.begin(), c.head.end(), sector.begin());
        // Only the type is set in the parameters; the other three fields are null.
        tagFILE_PARSER_PARA para{0, kJpg, nullptr, nullptr, nullptr};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserJpg(&para));
        // The size output is filled by the call but not checked here.
        long long size = 0;
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), c.length, size, 0), c.expected);
    }
}

TEST_F(CDRFileParserJpgTest, EndsFilesWhoseEndMarkerIsLost)
{
    const std::vector<uint8_t> jfif = ReadFixture("jfif.jpg");
    std::vector<uint8_t> cut(jfif.begin(), jfif.end() - 2);  // no FF D9
    // 4:2:0 at 100 x 100: blocks of 16 x 16, so 112 x 112 x 4 + 2 bytes of scan data at most.
    std::vector<uint8_t> estimated = Head(100, 100, {0x22, 0x11, 0x11});
    // 100 rounded up to the 16-pixel block is 112; with the 53-byte head the estimate is 53 +
    // 50176 + 2 = 50231 bytes.
    const size_t estimatedSize = estimated.size() + 112 * 112 * 4 + 2;
    // Three sectors of nonzero 0x5A follow the estimate, so only the estimate can end this file,
    // not empty space.
    estimated.resize(estimatedSize + 3 * kSector, 0x5A);
    // Grey: no estimate; empty space behind the scan data ends it.
    std::vector<uint8_t> grey = Head(64, 64, {0x11});
    grey.insert(grey.end(), 700, 0x33);
    // 47 head bytes and 700 scan bytes make 747; the zeroed disk behind them is the empty space
    // that ends it.
    const size_t greySize = grey.size();
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        std::vector<uint8_t> behind;
        uint64_t expectedSize;
    };
    const Case cases[] = {
        // Up to the next image's start sector: the zeros between are walked as scan data.
        {"another image follows", cut, jfif, (cut.size() + kSector - 1) / kSector * kSector},
        {"the estimate is used up", estimated, {}, estimatedSize},
        {"empty space behind a grey image", grey, {}, greySize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(4 * kWindow, 0);
        // Each file starts at sector 1, so every expected entry starts at sector 1 with the name
        // IMG_1.jpg.
        Place(disk, kSector, c.file);
        // The sector right after the file, e.g. a 1500-byte file at 512 rounds to 1536, so the
        // next image starts at 2048.
        const uint64_t next = kSector + (c.file.size() + kSector - 1) / kSector * kSector;
        if (!c.behind.empty()) Place(disk, next, c.behind);
        std::vector<tagCarvedFile> found = Carve(*JpgRegistry(), disk);
        // In the first case the following image is carved as well, so only the first entry is
        // compared.
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0], (tagCarvedFile{1, c.expectedSize, JpgName(kSector)}));
    }
}

TEST_F(CDRFileParserJpgTest, WalksWhatWouldEndItWronglyAsData)
{
    std::vector<uint8_t> d8 = Head(16, 16, {0x11});
    // D8 is not preceded by FF here, so it is no start marker and must stay inside the scan data.
    d8.insert(d8.end(), {0x42, 0xD8});
    d8.insert(d8.end(), 1500, 0x42);
    // A frame whose height a later DNL marker gives has no estimate.
    std::vector<uint8_t> noHeight = Head(16, 0, {0x22, 0x11, 0x11});
    // 3000 scan bytes, more than a 16-pixel-wide frame would need, which only matters if an
    // estimate were made.
    noHeight.insert(noHeight.end(), 3000, 0x42);
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"scan data that begins with a byte and then D8 is no new image", d8},
        {"a frame of height 0", noHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> file = c.file;
        // Fill bytes before the end marker are part of the file.
        file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0xD9});
        std::vector<uint8_t> disk(2 * kWindow, 0);
        Place(disk, 0, file);
        // The carve must yield exactly one file, running through the FF D9 marker and the fill
        // bytes before it.
        EXPECT_EQ(Carve(*JpgRegistry(), disk), (std::vector<tagCarvedFile>{{0, file.size(), JpgName(0)}}));
    }
}

TEST_F(CDRFileParserJpgTest, LeavesFramesOfTooManyComponentsUnconfirmed)
{
    // Five components, each sampled 1 x 1; the file is otherwise well formed and ends with FF D9.
    std::vector<uint8_t> file = Head(16, 16, {0x11, 0x11, 0x11, 0x11, 0x11});
    file.insert(file.end(), {0x42, 0x42, 0xFF, 0xD9});
    std::vector<uint8_t> disk(kWindow, 0);
    Place(disk, 0, file);
    // Nothing is carved, not even a file ending at its end marker.
    EXPECT_TRUE(Carve(*JpgRegistry(), disk).empty());
}

}  // namespace
}  // namespace NORV
