/*
 * Tests the cabinet parser in two ways: carving a fixture cabinet from a zeroed two-window disk,
 * and rating copies of its first sector. The carve starts the cabinet one sector before the second
 * window, so the file crosses the window boundary. It expects one file of the fixture's exact
 * size, named after its start sector.
 */
#include "FileParser/CDRFileParserCab.h"

#include <gtest/gtest.h>

#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

TEST(CDRFileParserCabTest, CarvesCabinetsByTheirHeaderSize)
{
    const std::vector<uint8_t> cab = ReadFixture("cab.cab");
    std::vector<uint8_t> disk(2 * kWindow, 0);
    Place(disk, kWindow - kSector, cab);
    const auto registry = MakeRegistry({{MakeFileTypeId("cab"), CreateFileParserCab, 0, "MSCF"}});
    // (65536 - 512) / 512 = 127, the cabinet's start sector and the stem of its name.
    const uint64_t sector = (kWindow - kSector) / kSector;
    EXPECT_EQ(Carve(*registry, disk),
              (std::vector<tagCarvedFile>{{sector, cab.size(), std::to_string(sector) + ".cab"}}));
}

TEST(CDRFileParserCabTest, RatesTheHeaderAndReportsItsSize)
{
    struct Case {
        const char* why;
        size_t offset;
        uint8_t value;
    };
    // Each case breaks one header field of the first sector and expects a rating of 0.
    const Case cases[] = {
        {"reserved field set", 4, 1},
        {"version 1.2", 24, 2},
        {"no folder", 26, 0},
        {"first file entry past the cabinet's end", 19, 0x7F},
    };
    tagFILE_PARSER_PARA para{0, MakeFileTypeId("cab"), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserCab(&para));
    const std::vector<uint8_t> cab = ReadFixture("cab.cab");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> sector(cab.begin(), cab.begin() + 512);
        sector[c.offset] = c.value;
        long long size = 0;
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 0);
    }
    std::vector<uint8_t> sector(cab.begin(), cab.begin() + 512);
    // With size preset to the cabinet's length the rating is 4. With size 10 it is 1, and size is
    // overwritten with the length that the header holds.
    long long size = static_cast<long long>(cab.size());
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 4);
    size = 10;
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 1);
    EXPECT_EQ(size, static_cast<long long>(cab.size()));
}

}  // namespace
}  // namespace NORV
