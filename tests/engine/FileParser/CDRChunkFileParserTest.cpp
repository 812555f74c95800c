/*
 * Carves MNG and JPEG network graphics fixtures out of a zeroed disk of two windows through the
 * parser registry. It checks each carved file's start sector, size and name exactly. It also
 * checks that the JNG format check rejects a header whose eighth byte differs. Each fixture is
 * placed twice, once across the boundary between the two windows and once flush against the disk's
 * end.
 */
#include "FileParser/CDRChunkFileParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParserJng.h"
#include "FileParser/CDRFileParserMng.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

TEST(CDRChunkFileParserTest, CarvesAnimationsAndJpegNetworkGraphicsByteExact)
{
    struct Case {
        const char* fixture;
        const char* ext;
        FileParserCreateFunc create;
        std::string tag;
    };
    const Case cases[] = {{"mng.mng", "mng", CreateFileParserMng, "\x8AMNG"},
                          {"jng.jng", "jng", CreateFileParserJng, "\x8BJNG"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::vector<uint8_t> file = ReadFixture(c.fixture);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        // Starts in the first window's last sector, 65536 - 512 = 65024 bytes in (sector 127), so
        // the file runs on into the second window.
        const uint64_t straddling = kWindow - kSector;
        // Rounds the file up to whole sectors and places it flush with the end: a 1000-byte file
        // takes 1024 bytes and starts at 131072 - 1024 = 130048, sector 254.
        const uint64_t last = disk.size() - (file.size() + kSector - 1) / kSector * kSector;
        Place(disk, straddling, file);
        Place(disk, last, file);
        auto registry = MakeRegistry({{MakeFileTypeId(c.ext), c.create, 0, c.tag}});
        // Carved names are the start sector and the extension, e.g. offset 65024 gives 127.mng.
        auto name = [&](uint64_t offset) { return std::to_string(offset / kSector) + "." + c.ext; };
        EXPECT_EQ(Carve(*registry, disk),
                  (std::vector<tagCarvedFile>{{straddling / kSector, file.size(), name(straddling)},
                                              {last / kSector, file.size(), name(last)}}));
    }
}

TEST(CDRChunkFileParserTest, AJngNeedsItsWholeSignature)
{
    std::vector<uint8_t> sector(512, 0);
    const uint8_t head[] = {0x8B, 'J', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x00};
    std::copy(head, head + 8, sector.begin());
    tagFILE_PARSER_PARA para{0, MakeFileTypeId("jng"), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserJng(&para));
    long long size = 0;
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 0);
    // With the eighth byte 0x00 the check answered 0; with 0x0A it accepts the sector and answers
    // 4.
    sector[7] = 0x0A;
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 4);
}

}  // namespace
}  // namespace NORV
