/*
 * Tests the parsers that take a file's size from fields in its header. A table of kinds pairs each
 * extension with its creator and with the tag the registry searches for, and builders write the
 * header fields each kind reads. The tests carve single files from zero-filled disks, check sizes
 * that run past the disk, check which kinds can finish from one sector at the end of a window, and
 * check the ratings and sizes CheckFileFormat reports. Each carve builds a registry that holds
 * only the kind under test.
 */
#include "FileParser/CDRHeaderSizeFileParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParser7z.h"
#include "FileParser/CDRFileParserBmp.h"
#include "FileParser/CDRFileParserChm.h"
#include "FileParser/CDRFileParserD2s.h"
#include "FileParser/CDRFileParserDjv.h"
#include "FileParser/CDRFileParserDpx.h"
#include "FileParser/CDRFileParserEmf.h"
#include "FileParser/CDRFileParserFh5.h"
#include "FileParser/CDRFileParserFlp.h"
#include "FileParser/CDRFileParserIco.h"
#include "FileParser/CDRFileParserIndd.h"
#include "FileParser/CDRFileParserItu.h"
#include "FileParser/CDRFileParserMrw.h"
#include "FileParser/CDRFileParserOne.h"
#include "FileParser/CDRFileParserPfx.h"
#include "FileParser/CDRFileParserPst.h"
#include "FileParser/CDRFileParserQbb.h"
#include "FileParser/CDRFileParserQbw.h"
#include "FileParser/CDRFileParserStl.h"
#include "FileParser/CDRFileParserVeg.h"
#include "FileParser/CDRFileParserWpd.h"
#include "FileParser/CDRFileParserXpt.h"
#include "FileParser/IDRShareMemory.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

// One kind that can be registered: the extension used for the type id and the file name, the
// creator, and the tag together with its offset from the start of the file.
struct tagKind {
    const char* ext;
    FileParserCreateFunc create;
    unsigned int tagOffset;
    std::string tag;
};

const tagKind kBmp{"bmp", CreateFileParserBmp, 0, "BM"};
const tagKind kIco{"ico", CreateFileParserIco, 0, std::string("\0\0\1", 3)};
const tagKind kDpx{"dpx", CreateFileParserDpx, 0, "SDPX"};
// The same creator registered under the byte-reversed tag; for this kind Dpx writes its size
// little-endian.
const tagKind kDpxLe{"dpx", CreateFileParserDpx, 0, "XPDS"};
// The EMF tag is searched at offset 40, the QuickBooks company tag at 96 and the PFX tag at 4;
// every other tag sits at the start.
const tagKind kEmf{"emf", CreateFileParserEmf, 40, " EMF"};
const tagKind k7z{"7z", CreateFileParser7z, 0, "7z\xBC\xAF\x27\x1C"};
const tagKind kXpt{"xpt", CreateFileParserXpt, 0, "XPCOM\nTypeLib\r\n\x1A"};
const tagKind kVeg{"veg", CreateFileParserVeg, 0, "riff"};
const tagKind kDjv{"djv", CreateFileParserDjv, 0, "AT&TFORM"};
const tagKind kIndd{"indd", CreateFileParserIndd, 0,
                    std::string("\x06\x06\xED\xF5\xD8\x1D\x46\xE5\xBD\x31\xEF\xE7\xFE\x74\xB7\x1D"
                                "DOCUMENT",
                                24)};

const tagKind kPst{"pst", CreateFileParserPst, 0, "!BDN"};
const tagKind kOne{"one", CreateFileParserOne, 0,
                   std::string("\xE4\x52\x5C\x7B\x8C\xD8\xA7\x4D\xAE\xB1\x53\x78\xD0\x29\x96\xD3", 16)};
const tagKind kWpd{"wpd", CreateFileParserWpd, 0, "\xFFWPC"};
const tagKind kChm{"chm", CreateFileParserChm, 0, std::string("ITSF\x03\0\0\0\x60\0\0\0\x01\0\0\0", 16)};
const tagKind kQbb{"qbb", CreateFileParserQbb, 0, std::string("\x45\x86\0\0\x06\0\x02\0\x01\0", 10)};
const tagKind kQbw{"qbw", CreateFileParserQbw, 96, "MAUI"};
const tagKind kPfx{"pfx", CreateFileParserPfx, 4, "\x02\x01\x03\x30\x82"};
const tagKind kFlp{"flp", CreateFileParserFlp, 0, std::string("FLhd\x06\0\0\0", 8)};
const tagKind kMrw{"mrw", CreateFileParserMrw, 0, std::string("\0MRM", 4)};
const tagKind kItu{"itu", CreateFileParserItu, 0, std::string("mhbd\x68\0\0\0", 8)};
const tagKind kStl{"stl", CreateFileParserStl, 0, "solid "};
const tagKind kFh5{"fh5", CreateFileParserFh5, 0, "AGD1\xBE\xB8\xBB\xCE"};
const tagKind kD2s{"d2s", CreateFileParserD2s, 0, std::string("\x55\xAA\x55\xAA\x60\0\0\0", 8)};

// A zero-filled disk, two windows long unless told otherwise, with the file at offset, carved by a
// registry that holds only this kind.
std::vector<tagCarvedFile> CarveOne(const tagKind& kind, const std::vector<uint8_t>& file, uint64_t offset,
                                    uint64_t diskBytes = 2 * kWindow)
{
    std::vector<uint8_t> disk(diskBytes, 0);
    Place(disk, offset, file);
    auto registry = MakeRegistry({{MakeFileTypeId(kind.ext), kind.create, kind.tagOffset, kind.tag}});
    return Carve(*registry, disk);
}

std::vector<tagCarvedFile> One(const tagKind& kind, uint64_t offset, uint64_t size)
{
    // The one record expected: start sector, size, and a name made of the sector number and the
    // extension, so offset 1024 gives "2.bmp".
    return {{offset / kSector, size, std::to_string(offset / kSector) + "." + kind.ext}};
}

TEST(CDRHeaderSizeFileParserTest, CarvesPicturesThatTodaysToolsWriteByteExact)
{
    struct Case {
        const char* fixture;
        const tagKind* kind;
    };
    const Case cases[] = {{"v5.bmp", &kBmp}, {"v3.bmp", &kBmp}, {"icon.ico", &kIco}, {"dpx.dpx", &kDpx}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::vector<uint8_t> file = ReadFixture(c.fixture);
        // Across the first window boundary, and ending in the disk's last sector.
        const uint64_t straddling = kWindow - kSector;
        EXPECT_EQ(CarveOne(*c.kind, file, straddling), One(*c.kind, straddling, file.size()));
        const uint64_t disk = 2 * kWindow;
        // Rounds the file up to whole sectors so that it ends in the disk's last sector: a
        // 1000-byte file starts at 131072 - 1024 = 130048.
        const uint64_t last = disk - (file.size() + kSector - 1) / kSector * kSector;
        EXPECT_EQ(CarveOne(*c.kind, file, last, disk), One(*c.kind, last, file.size()));
    }
}

std::vector<uint8_t> Bytes(size_t size, const std::string& head, unsigned int headAt = 0)
{
    // Spaces rather than zeros fill the rest, so fields a builder leaves alone are not zero.
    std::vector<uint8_t> out(size, 0x20);
    std::memcpy(out.data() + headAt, head.data(), head.size());
    return out;
}

// File size at 2, reserved word at 6 and information header size at 14. The header takes 14 + 40 =
// 54 bytes, so a size of 20 is smaller than the header.
std::vector<uint8_t> Bmp(uint32_t size, uint32_t infoBytes)
{
    std::vector<uint8_t> out = Bytes(1024, "BM");
    PutLe32(out, 2, size);
    PutLe32(out, 6, 0);
    PutLe32(out, 14, infoBytes);
    return out;
}

std::vector<uint8_t> Dpx(const tagKind& kind, uint32_t size)
{
    // The tag, four zero bytes and "V2.0". The size at 16 is little-endian after the reversed tag
    // and big-endian otherwise.
    std::vector<uint8_t> out = Bytes(2048, kind.tag + std::string("\0\0\0\0V2.0", 8));
    if (kind.tag == "XPDS")
        PutLe32(out, 16, size);
    else
        PutBe32(out, 16, size);
    return out;
}

std::vector<uint8_t> Emf(uint32_t size)
{
    // Record type 1 and record size 108 at the start, the tag at 40 and the file size at 48.
    std::vector<uint8_t> out = Bytes(1024, " EMF", 40);
    PutLe32(out, 0, 1);
    PutLe32(out, 4, 108);
    PutLe32(out, 48, size);
    return out;
}

std::vector<uint8_t> SevenZip(uint64_t nextOffset, uint64_t nextSize)
{
    std::vector<uint8_t> out = Bytes(1024, k7z.tag);
    // Next-header offset at 12 and size at 20. The expected file size is 32 + offset + size, e.g.
    // 32 + 1000 + 50 = 1082; ~0ull - 10 + 50 wraps around and is rejected.
    PutLe64(out, 12, nextOffset);
    PutLe64(out, 20, nextSize);
    return out;
}

std::vector<uint8_t> Xpt(uint32_t size)
{
    std::vector<uint8_t> out = Bytes(1024, kXpt.tag);
    PutBe32(out, 20, size);
    return out;
}

std::vector<uint8_t> Veg(uint32_t size)
{
    std::vector<uint8_t> out = Bytes(1024, "riff");
    PutLe32(out, 16, size);
    return out;
}

std::vector<uint8_t> Djv(uint32_t formLength)
{
    std::vector<uint8_t> out = Bytes(1024, "AT&TFORM");
    // The big-endian FORM length at 8 leaves out the 12 bytes up to and including itself, so 5000
    // carves 5012.
    PutBe32(out, 8, formLength);
    return out;
}

std::vector<uint8_t> Indd(uint32_t pages)
{
    std::vector<uint8_t> out = Bytes(1024, kIndd.tag);
    // Page count at 280: 9 pages carve (9 + 1) * 4096 = 40960, and 0xFFFFFFFF + 1 wraps to 0.
    PutLe32(out, 280, pages);
    return out;
}

// Three bitmap images of 1128, 4264 and 9640 bytes behind the directory.
std::vector<uint8_t> Ico(uint8_t secondLead)
{
    // A 6-byte header, three 16-byte directory entries, then the images: 54 + 1128 + 4264 + 9640 =
    // 15086.
    std::vector<uint8_t> out(6 + 48 + 15032, 0);
    PutLe16(out, 2, 1);
    PutLe16(out, 4, 3);
    const uint32_t sizes[] = {1128, 4264, 9640};
    uint32_t offset = 54;
    for (int i = 0; i < 3; ++i) {
        const size_t entry = 6 + 16 * i;
        // Widths and heights of 16, 32 and 64, a 1 at +4, the image size at +8 and the image
        // offset at +12.
        out[entry] = out[entry + 1] = static_cast<uint8_t>(16 << i);
        PutLe16(out, entry + 4, 1);
        PutLe32(out, entry + 8, sizes[i]);
        PutLe32(out, entry + 12, offset);
        // Only the first byte of each image is set, and secondLead replaces the second image's.
        // The carved size does not change with it: both leads carve 15086.
        out[offset] = i == 1 ? secondLead : 0x28;
        offset += sizes[i];
    }
    return out;
}

// A 512-byte header that begins with `lead`; `fill` writes its fields.
std::vector<uint8_t> Header(const std::string& lead, const std::function<void(std::vector<uint8_t>&)>& fill = {})
{
    std::vector<uint8_t> h(512, 0);
    std::copy(lead.begin(), lead.end(), h.begin());
    if (fill) fill(h);
    return h;
}

std::vector<uint8_t> Pst(uint16_t version, size_t at, uint64_t length)
{
    // A word at 8, the version at 10, and bytes 14 and 15 set to 1. The length is 64-bit at 184
    // and 32-bit at any other offset, so Pst(14, 168, ...) writes 32 bits at 168.
    return Header("!BDN", [=](std::vector<uint8_t>& h) {
        PutLe16(h, 8, 0x4D53);
        PutLe16(h, 10, version);
        h[14] = 1;
        h[15] = 1;
        if (at == 184)
            PutLe64(h, at, length);
        else
            PutLe32(h, at, static_cast<uint32_t>(length));
    });
}

std::vector<uint8_t> Stl(uint32_t triangles, char at64 = ' ')
{
    // "solid part" padded with blanks to byte 80, with byte 70 replaced by at64, then the triangle
    // count at 80. A binary STL of n triangles is 84 + 50n bytes, so 12 triangles give 684.
    return Header("solid part", [=](std::vector<uint8_t>& h) {
        std::fill(h.begin() + 10, h.begin() + 80, ' ');
        h[70] = static_cast<uint8_t>(at64);
        PutLe32(h, 80, triangles);
    });
}

TEST(CDRHeaderSizeFileParserTest, TakesTheHeadersSize)
{
    std::vector<uint8_t> pstBadReserved = Pst(23, 184, 20000);
    // Byte 16 would otherwise stay 0.
    pstBadReserved[16] = 1;
    struct Case {
        const char* why;
        const tagKind* kind;
        std::vector<uint8_t> file;
        uint64_t expected;  // 0: nothing carved
    };
    // clang-format off
    const Case cases[] = {
        {"BMP of 1,000,054 bytes", &kBmp, Bmp(1000054, 40), 1000054},
        {"BMP with a version 5 header", &kBmp, Bmp(6000, 124), 6000},
        {"BMP with an information header no version has", &kBmp, Bmp(6000, 41), 0},
        {"BMP of size 0", &kBmp, Bmp(0, 40), 0},
        {"BMP smaller than its header", &kBmp, Bmp(20, 40), 0},
        {"big-endian DPX", &kDpx, Dpx(kDpx, 2000000), 2000000},
        {"little-endian DPX", &kDpxLe, Dpx(kDpxLe, 2000000), 2000000},
        {"DPX of size 0", &kDpx, Dpx(kDpx, 0), 0},
        {"EMF of 9,000 bytes", &kEmf, Emf(9000), 9000},
        {"7z with next header at 1,000 of 50 bytes", &k7z, SevenZip(1000, 50), 1082},
        {"7z whose end passes 2^64", &k7z, SevenZip(~0ull - 10, 50), 0},
        {"XPCOM type library of 4,000 bytes", &kXpt, Xpt(4000), 4000},
        {"Vegas project", &kVeg, Veg(7000), 7000},
        {"DjVu FORM of 5,000", &kDjv, Djv(5000), 5012},
        {"InDesign of 9 pages", &kIndd, Indd(9), 40960},
        {"InDesign whose page count wraps to 0", &kIndd, Indd(0xFFFFFFFFu), 0},
        {"icon with three bitmaps", &kIco, Ico(0x28), 15086},
        {"icon whose second image is PNG", &kIco, Ico(0x89), 15086},
        {"Unicode PST", &kPst, Pst(23, 184, 20000), 20000},
        {"ANSI PST", &kPst, Pst(14, 168, 9000), 9000},
        {"PST of an unknown version", &kPst, Pst(36, 184, 9000), 0},
        {"PST with a reserved word set", &kPst, pstBadReserved, 0},
        {"OneNote section", &kOne, Header(kOne.tag, [](auto& h) { PutLe32(h, 196, 4096); }), 4096},
        {"OneNote section of length 0", &kOne, Header(kOne.tag), 0},
        {"OneNote length inside its own header", &kOne, Header(kOne.tag, [](auto& h) { PutLe32(h, 196, 600); }), 0},
        {"WordPerfect", &kWpd, Header(kWpd.tag, [](auto& h) { PutLe32(h, 20, 3000); }), 3000},
        {"CHM", &kChm, Header(kChm.tag, [](auto& h) { PutLe32(h, 104, 5000); }), 5000},
        {"CHM length below its header", &kChm, Header(kChm.tag, [](auto& h) { PutLe32(h, 104, 0x50); }), 0},
        {"QuickBooks backup", &kQbb, Header(kQbb.tag, [](auto& h) { PutLe32(h, 55, 3000); }), 3000},
        {"QuickBooks company file: 5 pages and the first", &kQbw,
         Header(std::string("\x56\0\0\0\x56\0\0\0", 8), [](auto& h) {
             // The company file's lead differs from its tag, which goes at 96. The page count at
             // 52 gives (5 + 1) * 1024 = 6144.
             std::copy_n("MAUI", 4, h.begin() + 96);
             PutLe32(h, 52, 5);
         }), 6144},
        {"openssl's PKCS #12 store", &kPfx, ReadFixture("pfx.pfx"), ReadFixture("pfx.pfx").size()},
        {"FL Studio project", &kFlp, Header(kFlp.tag, [](auto& h) { PutLe32(h, 12, 1000); }), 1016},
        {"MRW: 20 x 30 x 12 bits and 56 + 8 header bytes", &kMrw, Header(kMrw.tag, [](auto& h) {
             // The PRD block follows an 8-byte lead, and the header length at 4 is 56. The 16-bit
             // values at 24 and 26 and the bit depth at 32 give 20 * 30 * 12 / 8 = 900 image
             // bytes, plus 56 + 8 = 964.
             std::copy_n("\0PRD", 4, h.begin() + 8);
             PutBe32(h, 4, 56);
             PutBe16(h, 24, 20);
             PutBe16(h, 26, 30);
             h[32] = 12;
         }), 964},
        {"MRW without its PRD block", &kMrw, Header(kMrw.tag, [](auto& h) { PutBe32(h, 4, 56); }), 0},
        {"iTunes database", &kItu, Header(kItu.tag, [](auto& h) { PutLe32(h, 8, 1000); }), 1000},
        {"binary STL of 12 triangles", &kStl, Stl(12), 684},
        {"ASCII STL: text where blanks should be", &kStl, Stl(12, 'f'), 0},
        {"FH5, a big-endian length", &kFh5, Header(kFh5.tag, [](auto& h) { h[9] = 1; }), 65536},
        {"D2S, a little-endian length", &kD2s, Header(kD2s.tag, [](auto& h) { h[9] = 1; }), 256},
        {"D2S of length 0", &kD2s, Header(kD2s.tag), 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Near the disk's start, and in the last sector of a window, where
        // kinds with a one-sector read unit end at once.
        for (const uint64_t offset : {2 * kSector, kWindow - kSector}) {
            // An expected size of 0 means no record at all.
            const std::vector<tagCarvedFile> expected =
                c.expected ? One(*c.kind, offset, c.expected) : std::vector<tagCarvedFile>{};
            // The disk holds the file and a window more, no further: every window costs a scan.
            const uint64_t diskBytes =
                (offset + std::max<uint64_t>(c.expected, c.file.size())) / kWindow * kWindow + 2 * kWindow;
            EXPECT_EQ(CarveOne(*c.kind, c.file, offset, diskBytes), expected);
        }
    }
}

// A header whose size runs past the disk's end is no file found whole: it
// ends unconfirmed, not complete at the disk's end; one that ends with the
// disk is carved.
TEST(CDRHeaderSizeFileParserTest, ASizePastTheDisksEndIsNoFile)
{
    // An icon whose second image, of 3 MiB, runs past a disk of 128 KiB.
    std::vector<uint8_t> icon = Ico(0x28);
    // The second directory entry, at 22, gets a size of 3 MiB at +8. The third entry's offset at
    // +12 moves to match, so the images stay back to back.
    PutLe32(icon, 6 + 16 + 8, 3u << 20);
    PutLe32(icon, 6 + 32 + 12, 54 + 1128 + (3u << 20));
    const uint64_t diskBytes = 2 * kWindow;
    // Disk of 131072 bytes with the file at 2048, so a BMP of 131072 - 2048 = 129024 bytes ends
    // with the disk and one byte more runs past it.
    const uint64_t at = 4 * kSector;
    struct Case {
        const char* why;
        const tagKind* kind;
        std::vector<uint8_t> file;
        bool carved;
    };
    const Case cases[] = {
        {"a BMP of 10 MB", &kBmp, Bmp(10000000, 40), false},
        {"a BMP one byte past the disk", &kBmp, Bmp(static_cast<uint32_t>(diskBytes - at + 1), 40), false},
        {"a BMP that ends with the disk", &kBmp, Bmp(static_cast<uint32_t>(diskBytes - at), 40), true},
        {"an icon with an image of 3 MiB", &kIco, icon, false},
        {"a DPX of 2,000,000 bytes", &kDpx, Dpx(kDpx, 2000000), false},
        {"a 7z archive whose next header lies 1 GiB on", &k7z, SevenZip(1ull << 30, 50), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(diskBytes, 0);
        // Only the first 4096 bytes are placed, so sizes are judged from the header alone.
        Place(disk, at, std::vector<uint8_t>(c.file.begin(), c.file.begin() + std::min<size_t>(c.file.size(), 4096)));
        auto registry = MakeRegistry({{MakeFileTypeId(c.kind->ext), c.kind->create, c.kind->tagOffset, c.kind->tag}});
        const tagOnlyParserEnd end = CarveWithOneParser(*registry, disk);
        // A carved file ends COMPLETE with one record; a size past the disk ends with END and no
        // record.
        EXPECT_EQ(end.status, PARSER_STAT_RUNNING | (c.carved ? PARSER_STAT_COMPLETE : PARSER_STAT_END));
        EXPECT_EQ(end.records, c.carved ? 1u : 0u);
    }
}

TEST(CDRHeaderSizeFileParserTest, SomeKindsNeedOnlyOneSectorAhead)
{
    // The tag in a window's last sector: kinds that read one sector ahead
    // end there, the others wait for a window with 4096 bytes from the tag.
    struct Case {
        const tagKind* kind;
        std::vector<uint8_t> file;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {&kEmf, Emf(9000), PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE},
        {&kDjv, Djv(5000), PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE},
        {&kIndd, Indd(9), PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE},
        {&kDpx, Dpx(kDpx, 9000), PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE},
        {&k7z, SevenZip(1000, 50), PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA},
        {&kXpt, Xpt(4000), PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA},
        {&kVeg, Veg(7000), PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA},
        {&kChm, Header(kChm.tag, [](auto& h) { PutLe32(h, 104, 5000); }),
         PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE},
        {&kD2s, Header(kD2s.tag, [](auto& h) { h[9] = 1; }), PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE},
        {&kFh5, Header(kFh5.tag, [](auto& h) { h[9] = 1; }), PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE},
        {&kFlp, Header(kFlp.tag, [](auto& h) { PutLe32(h, 12, 1000); }), PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE},
        {&kItu, Header(kItu.tag, [](auto& h) { PutLe32(h, 8, 1000); }), PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE},
        {&kPst, Pst(23, 184, 20000), PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind->ext);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        // Sector 7, the last one of the 4096-byte window read below; only the file's first sector
        // is placed there.
        const uint64_t tag = 8 * kSector - kSector;
        Place(disk, tag, std::vector<uint8_t>(c.file.begin(), c.file.begin() + kSector));
        CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(disk);
        CDRRefPtr<IDRShareMemory> window =
            CDRRefPtr<IDRShareMemory>::Adopt(raw->GetShareMemory(0, static_cast<int>(8 * kSector), 0));
        tagFILE_PARSER_PARA para{tag, MakeFileTypeId(c.kind->ext), nullptr, nullptr, nullptr};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(c.kind->create(&para));
        ASSERT_TRUE(parser->UpdateParserBuffer(window.Get(), tag));
        // StartParse returns the status directly: COMPLETE when one sector was enough, NEED_DATA
        // when the kind waits for more data.
        EXPECT_EQ(parser->StartParse(), c.expected);
    }
}

TEST(CDRHeaderSizeFileParserTest, RatesAndReportsTheHeadersSize)
{
    struct Case {
        const char* why;
        const tagKind* kind;
        std::vector<uint8_t> file;
        long long size;
        int expected;
        long long expectedSize;
    };
    const std::vector<uint8_t> qbw = Header(std::string("\x56\0\0\0\x56\0\0\0", 8), [](auto& h) {
        std::copy_n("MAUI", 4, h.begin() + 96);
        // 5000 pages carve (5000 + 1) * 1024 = 5121024.
        PutLe32(h, 52, 5000);
    });
    const std::vector<uint8_t> flp = Header(kFlp.tag, [](auto& h) { PutLe32(h, 12, 1000); });
    const std::vector<uint8_t> itu = Header(kItu.tag, [](auto& h) { PutLe32(h, 8, 1000); });
    const std::vector<uint8_t> wpd = Header(kWpd.tag, [](auto& h) {
        PutLe32(h, 20, 10);
        // The length is read as 64 bits at 20, so the 1 at 24 makes it 2^32 + 10 = 0x10000000A.
        PutLe32(h, 24, 1);
    });
    const Case cases[] = {
        {"carving", &kEmf, Emf(9000), 0, 4, 0},
        {"the same size", &kEmf, Emf(9000), 9000, 4, 9000},
        {"another size", &kEmf, Emf(9000), 100, 1, 9000},
        {"Vegas at level 3", &kVeg, Veg(7000), 0, 3, 0},
        {"Vegas given its size", &kVeg, Veg(7000), 7000, 3, 7000},
        {"RIFF is no Vegas project", &kVeg, Bytes(1024, "RIFF"), 0, 0, 0},
        {"icon at level 3", &kIco, Ico(0x28), 0, 3, 0},
        {"a BMP size inside its header is reported as none", &kBmp, Bmp(20, 40), 100, 1, 0},
        {"QuickBooks while carving", &kQbw, qbw, 0, 4, 0},
        {"QuickBooks given its size", &kQbw, qbw, 5121024, 4, 5121024},
        {"QuickBooks given another size", &kQbw, qbw, 4096, 1, 5121024},
        {"a project with its chunk header counted twice", &kFlp, flp, 1032, 4, 1032},
        {"a project of another size", &kFlp, flp, 2000, 1, 1016},
        {"a database with eight bytes more", &kItu, itu, 1008, 4, 1008},
        {"a database of another size", &kItu, itu, 900, 1, 1000},
        {"the high half of a WordPerfect length", &kWpd, wpd, 1, 1, 0x10000000Aull},
        {"a PST of an unknown version has no length", &kPst, Pst(36, 184, 9000), 5, 1, 0},
        {"a PFX with a one-byte SEQUENCE length", &kPfx, Header(std::string("\x30\x81\x40\x02\x01\x03\x30\x82", 8)), 0,
         0, 0},
        {"a D2S header of version 0x59", &kD2s, Header(std::string("\x55\xAA\x55\xAA\x59\0\0\0", 8)), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tagFILE_PARSER_PARA para{0, MakeFileTypeId(c.kind->ext), nullptr, nullptr, nullptr};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(c.kind->create(&para));
        std::vector<uint8_t> file = c.file;
        long long size = c.size;
        // A zero or matching size rates 4 here (3 for Vegas and icons); a differing size rates 1
        // and has the header's size written back, or 0 when the header gives none; a rejected
        // header rates 0. FLP also accepts 16 bytes more than it reports, and iTunes 8 more.
        EXPECT_EQ(parser->CheckFileFormat(file.data(), 512, size, 0), c.expected);
        EXPECT_EQ(size, c.expectedSize);
        // In every case a 511-byte buffer rates 0.
        EXPECT_EQ(parser->CheckFileFormat(file.data(), 511, size, 0), 0);
    }
}

}  // namespace
}  // namespace NORV
