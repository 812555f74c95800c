/*
 * Checks carving parsers that end a file at a run of empty sectors. A file runs from its header to
 * the sector before its first run of sixteen all-zero sectors, or to its last data sector when the
 * disk ends first. Fifteen empty sectors followed by data do not end it. Disks are built from a
 * header sector plus data and empty sectors, and a registry holds one or a few parsers with their
 * tags. Carve yields each found file as its start sector, its size in bytes and a name made of
 * that sector and the extension. The rating tests call CheckFileFormat on one sector, where only a
 * whole signature in a full 512-byte sector rates.
 */
#include "FileParser/CDRZeroRunFileParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParserCrw.h"
#include "FileParser/CDRFileParserDwg.h"
#include "FileParser/CDRFileParserElf.h"
#include "FileParser/CDRFileParserFlac.h"
#include "FileParser/CDRFileParserFlv.h"
#include "FileParser/CDRFileParserOrf.h"
#include "FileParser/CDRFileParserPsp.h"
#include "FileParser/CDRFileParserRaf.h"
#include "FileParser/CDRFileParserRaw.h"
#include "FileParser/CDRFileParserRdc.h"
#include "FileParser/CDRFileParserRns.h"
#include "FileParser/CDRFileParserSit.h"
#include "FileParser/CDRFileParserSkd.h"
#include "FileParser/CDRFileParserX3f.h"
#include "FileParser/CDRFileParserXv.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

struct tagKind {
    const char* ext;
    FileParserCreateFunc create;
    // Byte offset of the tag inside the header; only CRW has its tag behind six leading bytes.
    unsigned int tagOffset;
    // The registry's search tag, which may be shorter than the header, as for rns, dwg and sit.
    std::string tag;
    std::string header;  // what the header test needs at the file's start
};

// clang-format off
const tagKind kKinds[] = {
    {"psp", CreateFileParserPsp, 0, "Paint Shop Pro Image File", "Paint Shop Pro Image File"},
    {"raf", CreateFileParserRaf, 0, "FUJIFILM", "FUJIFILM"},
    {"flac", CreateFileParserFlac, 0, "fLaC", "fLaC"},
    {"crw", CreateFileParserCrw, 6, "HEAPCCDR", std::string("II\x1A\0\0\0HEAPCCDR", 14)},
    {"flv", CreateFileParserFlv, 0, "FLV\x01", "FLV\x01"},
    {"x3f", CreateFileParserX3f, 0, "FOVb", "FOVb"},
    {"raw", CreateFileParserRaw, 0, std::string("IIU\0", 4), std::string("IIU\0", 4)},
    {"skd", CreateFileParserSkd, 0, "AutoSketch drawing database\r\n", "AutoSketch drawing database\r\n"},
    {"xv", CreateFileParserXv, 0, "P7 332\n", "P7 332\n"},
    {"rns", CreateFileParserRns, 0, "Propel", "Propellerheads Reason Song File"},
    {"orf", CreateFileParserOrf, 0, "IIRS", "IIRS"},
    {"rdc", CreateFileParserRdc, 0, "DSC-Image", "DSC-Image"},
    {"dwg", CreateFileParserDwg, 0, "AC10", std::string("AC1015\0\0\0\0\0", 11)},
    {"sit", CreateFileParserSit, 0, "7100", "7100 3.3D 7100"},
    {"elf", CreateFileParserElf, 0, "\x7F" "ELF", "\x7F" "ELF"},
};
// clang-format on

// A header sector, then the sectors given: 'd' data, '0' empty.
std::vector<uint8_t> File(const tagKind& kind, const std::string& sectors)
{
    std::vector<uint8_t> out((1 + sectors.size()) * kSector, 0);
    // The header sector is filled with nonzero bytes so it never counts as empty; the signature
    // then overwrites its start.
    std::fill(out.begin(), out.begin() + kSector, 0x41);
    std::memcpy(out.data(), kind.header.data(), kind.header.size());
    // Sector i behind the header is file sector i + 1, whose last byte is at (i + 2) * 512 - 1;
    // one nonzero byte at a sector's end must make it count as data.
    for (size_t i = 0; i < sectors.size(); ++i) {
        if (sectors[i] == 'd') out[(i + 2) * kSector - 1] = 0x42;  // only the last byte
    }
    return out;
}

TEST(CDRZeroRunFileParserTest, EndsBeforeSixteenEmptySectors)
{
    const std::string fifteenThenData = std::string(15, '0') + "d";
    struct Case {
        const char* why;
        std::string sectors;
        uint64_t expectedSectors;  // 0: nothing carved
    };
    // A header alone carves 1 sector. 'dd', fifteen empty sectors and 'd' carve 1 + 2 + 15 + 1 =
    // 19 sectors, since the empty run falls one sector short of ending the file.
    const Case cases[] = {
        {"a header alone", "", 1},
        {"data, fifteen empty sectors, data: the run starts again", "dd" + fifteenThenData, 19},
    };
    for (const tagKind& kind : kKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.ext) + ": " + c.why);
            std::vector<uint8_t> disk(2 * kWindow, 0);
            // Across the first window boundary.
            const uint64_t offset = kWindow - 4 * kSector;
            // The header lands at sector 124, so the file crosses the window boundary at sector
            // 128; the zero disk behind it gives the ending empty run.
            Place(disk, offset, File(kind, c.sectors));
            auto registry = MakeRegistry({{MakeFileTypeId(kind.ext), kind.create, kind.tagOffset, kind.tag}});
            EXPECT_EQ(Carve(*registry, disk),
                      (std::vector<tagCarvedFile>{{offset / kSector, c.expectedSectors * kSector,
                                                   std::to_string(offset / kSector) + "." + kind.ext}}));
        }
    }
}

// The disk's end ends a file as sixteen empty sectors would: nothing of it
// can follow.
TEST(CDRZeroRunFileParserTest, AFileEndsWithItsLastDataSectorAtTheDisksEnd)
{
    struct Case {
        const char* why;
        std::string sectors;  // behind the header, up to the disk's end
    };
    const Case cases[] = {
        {"data up to the disk's last sector", "ddd"},
        {"one empty sector behind it", "ddd0"},
        {"fifteen empty sectors behind it", "ddd" + std::string(15, '0')},
        {"an empty sector inside it", "d0dd0"},
    };
    for (const tagKind& kind : kKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.ext) + ": " + c.why);
            const std::vector<uint8_t> file = File(kind, c.sectors);
            std::vector<uint8_t> disk(2 * kWindow, 0);
            // The file is pushed against the disk's end, so no sixteen empty sectors can follow
            // it.
            const uint64_t offset = disk.size() - file.size();
            Place(disk, offset, file);
            // Index of the last 'd', plus one for the header, plus one to turn an index into a
            // count: 'd0dd0' gives 3 + 2 = 5 sectors, dropping its trailing empty one.
            const uint64_t lastData = c.sectors.find_last_of('d') + 2;
            auto registry = MakeRegistry({{MakeFileTypeId(kind.ext), kind.create, kind.tagOffset, kind.tag}});
            EXPECT_EQ(Carve(*registry, disk),
                      (std::vector<tagCarvedFile>{
                          {offset / kSector, lastData * kSector, std::to_string(offset / kSector) + "." + kind.ext}}));
        }
    }
}

TEST(CDRZeroRunFileParserTest, RatesOnlyWholeHeaders)
{
    struct Case {
        const char* why;
        const tagKind* kind;
        std::string head;
        int expected;
    };
    // Indices 3 and 0 point at crw and psp in kKinds, so that table's order matters here. MM rates
    // 4 like the II header there, while the mixed pair IM rates 0.
    const Case cases[] = {
        {"CRW in mixed byte order", &kKinds[3], std::string("IM\x1A\0\0\0HEAPCCDR", 14), 0},
        {"CRW", &kKinds[3], std::string("MM\x1A\0\0\0HEAPCCDR", 14), 4},
        {"PSP with 24 of its 25 bytes", &kKinds[0], "Paint Shop Pro Image Fil!", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> sector(512, 0);
        std::memcpy(sector.data(), c.head.data(), c.head.size());
        tagFILE_PARSER_PARA para{0, MakeFileTypeId(c.kind->ext), nullptr, nullptr, nullptr};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(c.kind->create(&para));
        long long size = 0;
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), c.expected);
        // The same bytes with one byte fewer rate 0, so a rating needs the whole 512-byte sector.
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), 511, size, 0), 0);
    }
}

// ORF has two entries, the second under type variant 1 with tag IIRO. DWG matches the short tag
// AC10, so its parser alone decides between AC1015, AC1012 and AC1018.
CDRRefPtr<CDRFileParserMgr> Registry()
{
    return MakeRegistry({{MakeFileTypeId("rns"), CreateFileParserRns, 0, "Propel"},
                         {MakeFileTypeId("orf"), CreateFileParserOrf, 0, "IIRS"},
                         {MakeFileTypeId("orf", 1), CreateFileParserOrf, 0, "IIRO"},
                         {MakeFileTypeId("rdc"), CreateFileParserRdc, 0, "DSC-Image"},
                         {MakeFileTypeId("dwg"), CreateFileParserDwg, 0, "AC10"}});
}

std::vector<uint8_t> Region(const std::string& lead, size_t sectors)
{
    // Every byte is 0x33, so no sector of the region is empty, and a file placed in zeros ends
    // exactly with the region; the lead must fit inside it.
    std::vector<uint8_t> file(sectors * kSector, 0x33);
    std::copy(lead.begin(), lead.end(), file.begin());
    return file;
}

TEST(CDRZeroRunFileParserTest, AFileEndsBeforeItsFirstSixteenEmptySectors)
{
    struct Case {
        const char* why;
        std::string lead;
        const char* extension;  // null: no file
    };
    const Case cases[] = {
        {"Reason song", "Propellerheads Reason Song File", "rns"},
        {"only the tag's six bytes of the song signature", "Propellerheads Reason", nullptr},
        {"ORF, little-endian", "IIRS", "orf"},
        {"ORF, the other form", "IIRO", "orf"},
        {"RDC", "DSC-Image", "rdc"},
        {"RDC cut before its last letter", "DSC-ImagX", nullptr},
        {"DWG AC1015", std::string("AC1015\0\0\0\0\0", 11), "dwg"},
        {"DWG AC1012", std::string("AC1012\0\0\0\0\0", 11), "dwg"},
        {"DWG AC1018 is another format", std::string("AC1018\0\0\0\0\0", 11), nullptr},
        {"DWG without its zero bytes", "AC1015\x01", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::vector<uint8_t> file = Region(c.lead, 40);
        std::vector<uint8_t> disk(4 * kWindow, 0);
        // Sector 125, three sectors before the first window boundary, so every case also crosses
        // windows.
        Place(disk, kWindow - 3 * kSector, file);
        const uint64_t sector = (kWindow - 3 * kSector) / kSector;
        const std::vector<tagCarvedFile> expected =
            c.extension ? std::vector<tagCarvedFile>{{sector, file.size(), std::to_string(sector) + "." + c.extension}}
                        : std::vector<tagCarvedFile>{};
        EXPECT_EQ(Carve(*Registry(), disk), expected);
    }
}

TEST(CDRZeroRunFileParserTest, FifteenEmptySectorsDoNotEndAFile)
{
    const std::vector<uint8_t> file = Region("IIRS", 10);
    std::vector<uint8_t> disk(4 * kWindow, 0);
    Place(disk, kSector, file);
    Place(disk, kSector + file.size() + 15 * kSector, Region("more", 2));
    // Ten sectors of file, fifteen zero sectors, then two more: 10 + 15 + 2 = 27 sectors make one
    // file.
    EXPECT_EQ(Carve(*Registry(), disk), (std::vector<tagCarvedFile>{{1, (10 + 15 + 2) * kSector, "1.orf"}}));
    // Zeroing the old tail and moving it one sector on makes the gap sixteen sectors, so the file
    // now ends after its own ten.
    Place(disk, kSector + file.size() + 15 * kSector, std::vector<uint8_t>(2 * kSector, 0));
    Place(disk, kSector + file.size() + 16 * kSector, Region("more", 2));
    EXPECT_EQ(Carve(*Registry(), disk), (std::vector<tagCarvedFile>{{1, 10 * kSector, "1.orf"}}));
}

TEST(CDRZeroRunFileParserTest, RatesWholeSignaturesOnly)
{
    tagFILE_PARSER_PARA para{0, MakeFileTypeId("rns"), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> rns = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserRns(&para));
    CDRRefPtr<IDRFileParser> dwg = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserDwg(&para));
    std::vector<uint8_t> song = Region("Propellerheads Reason Song File", 1);
    std::vector<uint8_t> drawing = Region(std::string("AC1014\0\0\0\0\0", 11), 1);
    // Seeded with 3 to show that a successful rating leaves the size untouched.
    long long size = 3;
    EXPECT_EQ(rns->CheckFileFormat(song.data(), 512, size, 0), 4);
    EXPECT_EQ(dwg->CheckFileFormat(drawing.data(), 512, size, 0), 4);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(dwg->CheckFileFormat(drawing.data(), 511, size, 0), 0);
    // Index 30 is the last letter of the 31-byte song signature; changing it drops the rating to
    // 0.
    song[30] = 'X';
    EXPECT_EQ(rns->CheckFileFormat(song.data(), 512, size, 0), 0);
}

}  // namespace
}  // namespace NORV
