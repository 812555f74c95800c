#include "FileParser/CDRZeroRunFileParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParserDwg.h"
#include "FileParser/CDRFileParserOrf.h"
#include "FileParser/CDRFileParserRdc.h"
#include "FileParser/CDRFileParserRns.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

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
    EXPECT_EQ(Carve(*Registry(), disk), (std::vector<tagCarvedFile>{{1, (10 + 15 + 2) * kSector, "1.orf"}}));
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
    long long size = 3;
    EXPECT_EQ(rns->CheckFileFormat(song.data(), 512, size, 0), 4);
    EXPECT_EQ(dwg->CheckFileFormat(drawing.data(), 512, size, 0), 4);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(dwg->CheckFileFormat(drawing.data(), 511, size, 0), 0);
    song[30] = 'X';
    EXPECT_EQ(rns->CheckFileFormat(song.data(), 512, size, 0), 0);
}

}  // namespace
}  // namespace NORV
