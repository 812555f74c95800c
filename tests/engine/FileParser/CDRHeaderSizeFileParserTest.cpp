#include "FileParser/CDRHeaderSizeFileParser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParserChm.h"
#include "FileParser/CDRFileParserD2s.h"
#include "FileParser/CDRFileParserFh5.h"
#include "FileParser/CDRFileParserFlp.h"
#include "FileParser/CDRFileParserItu.h"
#include "FileParser/CDRFileParserMrw.h"
#include "FileParser/CDRFileParserOne.h"
#include "FileParser/CDRFileParserPfx.h"
#include "FileParser/CDRFileParserPst.h"
#include "FileParser/CDRFileParserQbb.h"
#include "FileParser/CDRFileParserQbw.h"
#include "FileParser/CDRFileParserStl.h"
#include "FileParser/CDRFileParserWpd.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

struct tagKind {
    const char* type;
    FileParserCreateFunc create;
    unsigned int tagOffset;
    std::string tag;
};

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
    return Header("!BDN", [=](std::vector<uint8_t>& h) {
        PutLe16(h, 8, 0x4D53);
        PutLe16(h, 10, version);
        h[14] = 1;
        h[15] = 1;
        if (at == 184) PutLe64(h, at, length);
        else PutLe32(h, at, static_cast<uint32_t>(length));
    });
}

std::vector<uint8_t> Stl(uint32_t triangles, char at64 = ' ')
{
    return Header("solid part", [=](std::vector<uint8_t>& h) {
        std::fill(h.begin() + 10, h.begin() + 80, ' ');
        h[70] = static_cast<uint8_t>(at64);
        PutLe32(h, 80, triangles);
    });
}

TEST(CDRHeaderSizeFileParserTest, CarvesFilesByTheLengthTheirHeaderStates)
{
    std::vector<uint8_t> pstBadReserved = Pst(23, 184, 20000);
    pstBadReserved[16] = 1;
    struct Case {
        const char* why;
        tagKind kind;
        std::vector<uint8_t> file;
        uint64_t size;  // 0: nothing published
    };
    const Case cases[] = {
        {"Unicode PST", kPst, Pst(23, 184, 20000), 20000},
        {"ANSI PST", kPst, Pst(14, 168, 9000), 9000},
        {"PST of an unknown version", kPst, Pst(36, 184, 9000), 0},
        {"PST with a reserved word set", kPst, pstBadReserved, 0},
        {"OneNote section", kOne, Header(kOne.tag, [](auto& h) { PutLe32(h, 196, 4096); }), 4096},
        {"OneNote section of length 0", kOne, Header(kOne.tag), 0},
        {"OneNote length inside its own header", kOne, Header(kOne.tag, [](auto& h) { PutLe32(h, 196, 600); }), 0},
        {"WordPerfect", kWpd, Header(kWpd.tag, [](auto& h) { PutLe32(h, 20, 3000); }), 3000},
        {"CHM", kChm, Header(kChm.tag, [](auto& h) { PutLe32(h, 104, 5000); }), 5000},
        {"CHM length below its header", kChm, Header(kChm.tag, [](auto& h) { PutLe32(h, 104, 0x50); }), 0},
        {"QuickBooks backup", kQbb, Header(kQbb.tag, [](auto& h) { PutLe32(h, 55, 3000); }), 3000},
        {"QuickBooks company file: 5 pages and the first",
         kQbw, Header(std::string("\x56\0\0\0\x56\0\0\0", 8), [](auto& h) {
             std::copy_n("MAUI", 4, h.begin() + 96);
             PutLe32(h, 52, 5);
         }), 6144},
        {"openssl's PKCS #12 store", kPfx, ReadFixture("pfx.pfx"), ReadFixture("pfx.pfx").size()},
        {"FL Studio project", kFlp, Header(kFlp.tag, [](auto& h) { PutLe32(h, 12, 1000); }), 1016},
        {"MRW: 20 x 30 x 12 bits and 56 + 8 header bytes", kMrw, Header(kMrw.tag, [](auto& h) {
             std::copy_n("\0PRD", 4, h.begin() + 8);
             PutBe32(h, 4, 56);
             PutBe16(h, 24, 20);
             PutBe16(h, 26, 30);
             h[32] = 12;
         }), 964},
        {"MRW without its PRD block", kMrw, Header(kMrw.tag, [](auto& h) { PutBe32(h, 4, 56); }), 0},
        {"iTunes database", kItu, Header(kItu.tag, [](auto& h) { PutLe32(h, 8, 1000); }), 1000},
        {"binary STL of 12 triangles", kStl, Stl(12), 684},
        {"ASCII STL: text where blanks should be", kStl, Stl(12, 'f'), 0},
        {"FH5, a big-endian length", kFh5, Header(kFh5.tag, [](auto& h) { h[9] = 1; }), 65536},
        {"D2S, a little-endian length", kD2s, Header(kD2s.tag, [](auto& h) { h[9] = 1; }), 256},
        {"D2S of length 0", kD2s, Header(kD2s.tag), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const CDRRefPtr<CDRFileParserMgr> registry =
            MakeRegistry({{MakeFileTypeId(c.kind.type), c.kind.create, c.kind.tagOffset, c.kind.tag}});
        std::vector<uint8_t> disk(4 * kWindow, 0);
        // The last sector of a window: a one-sector read unit serves it there.
        Place(disk, kWindow - kSector, c.file);
        const uint64_t sector = (kWindow - kSector) / kSector;
        const std::vector<tagCarvedFile> expected =
            c.size ? std::vector<tagCarvedFile>{{sector, c.size, std::to_string(sector) + "." + c.kind.type}}
                   : std::vector<tagCarvedFile>{};
        EXPECT_EQ(Carve(*registry, disk), expected);
    }
}

TEST(CDRHeaderSizeFileParserTest, RatesHeadersAndReportsTheirLength)
{
    struct Case {
        const char* why;
        tagKind kind;
        std::vector<uint8_t> header;
        long long given;
        int rating;
        long long reported;
    };
    const std::vector<uint8_t> qbw = Header(std::string("\x56\0\0\0\x56\0\0\0", 8), [](auto& h) {
        std::copy_n("MAUI", 4, h.begin() + 96);
        PutLe32(h, 52, 5000);
    });
    const std::vector<uint8_t> flp = Header(kFlp.tag, [](auto& h) { PutLe32(h, 12, 1000); });
    const std::vector<uint8_t> itu = Header(kItu.tag, [](auto& h) { PutLe32(h, 8, 1000); });
    const std::vector<uint8_t> wpd = Header(kWpd.tag, [](auto& h) {
        PutLe32(h, 20, 10);
        PutLe32(h, 24, 1);
    });
    const Case cases[] = {
        {"carving passes no size", kQbw, qbw, 0, 4, 0},
        {"the same size", kQbw, qbw, 5121024, 4, 5121024},
        {"another size is replaced", kQbw, qbw, 4096, 1, 5121024},
        {"a project with its chunk header counted twice", kFlp, flp, 1032, 4, 1032},
        {"a project of another size", kFlp, flp, 2000, 1, 1016},
        {"a database with eight bytes more", kItu, itu, 1008, 4, 1008},
        {"a database of another size", kItu, itu, 900, 1, 1000},
        {"the high half of a WordPerfect length", kWpd, wpd, 1, 1, 0x10000000Aull},
        {"a PST of an unknown version has no length", kPst, Pst(36, 184, 9000), 5, 1, 0},
        {"a PFX with a one-byte SEQUENCE length", kPfx, Header(std::string("\x30\x81\x40\x02\x01\x03\x30\x82", 8)), 0,
         0, 0},
        {"a D2S header of version 0x59", kD2s, Header(std::string("\x55\xAA\x55\xAA\x59\0\0\0", 8)), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tagFILE_PARSER_PARA para{0, MakeFileTypeId(c.kind.type), nullptr, nullptr, nullptr};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(c.kind.create(&para));
        std::vector<uint8_t> header = c.header;
        long long size = c.given;
        EXPECT_EQ(parser->CheckFileFormat(header.data(), 512, size, 0), c.rating);
        EXPECT_EQ(size, c.rating == 0 ? c.given : c.reported);
        EXPECT_EQ(parser->CheckFileFormat(header.data(), 511, size, 0), 0);
    }
}

}  // namespace
}  // namespace NORV
