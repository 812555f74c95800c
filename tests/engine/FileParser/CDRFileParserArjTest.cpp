/*
 * Tests the ARJ parser. One archive is carved by walking its headers to the end header; another is
 * a secured header whose stated archive size is taken as the length. Main headers each broken in
 * one field must be rejected, and an archive cut inside its end header must not be carved at all.
 * MainHeader builds the minimal 40-byte main header the cases start from.
 */
#include "FileParser/CDRFileParserArj.h"

#include <gtest/gtest.h>

#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

CDRRefPtr<CDRFileParserMgr> ArjRegistry()
{
    return MakeRegistry({{MakeFileTypeId("arj"), CreateFileParserArj, 0, "\x60\xEA"}});
}

std::vector<uint8_t> MainHeader(uint8_t flags = 0, uint32_t archiveSize = 0)
{
    std::vector<uint8_t> h(4 + 30 + 4 + 2, 0);
    PutLe16(h, 0, 0xEA60);
    // The basic header size of 30 sits at offset 2, and byte 4 repeats the same 30.
    PutLe16(h, 2, 30);
    h[4] = 30;
    h[5] = 11;  // archiver version
    h[6] = 1;   // version to extract
    h[8] = flags;
    // Byte 10 set to 2 marks a main header; the rejection cases set it to 1 to make a file header.
    h[10] = 2;
    // The archive size at offset 20 is what the secured case, with flags 0x40, expects as the
    // carved length.
    PutLe32(h, 20, archiveSize);
    return h;
}

TEST(CDRFileParserArjTest, CarvesArchivesWithAndWithoutTheSecuredSize)
{
    const std::vector<uint8_t> arj = ReadFixture("arj.arj");
    std::vector<uint8_t> secured = MainHeader(0x40, 123456);
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;
    };
    const Case cases[] = {
        {"arj's own archive, walked to its end header", arj, arj.size()},
        {"a secured archive states its size", secured, 123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(4 * kWindow, 0);
        // Placing the archive one sector before the 64 KiB boundary makes it run across into the
        // next window.
        Place(disk, kWindow - kSector, c.file);
        // (65536 - 512) / 512 = sector 127, which also gives the expected file name "127.arj".
        const uint64_t sector = (kWindow - kSector) / kSector;
        EXPECT_EQ(Carve(*ArjRegistry(), disk),
                  (std::vector<tagCarvedFile>{{sector, c.size, std::to_string(sector) + ".arj"}}));
    }
}

TEST(CDRFileParserArjTest, RejectsMainHeadersThatBreakARule)
{
    struct Case {
        const char* why;
        size_t offset;
        uint8_t value;
    };
    const Case cases[] = {
        {"garbled", 8, 0x01},
        {"basic header of 2601 bytes", 3, 0x0A},  // 0x0A29
        {"a file header, not the main header", 10, 1},
        {"needs a newer version than wrote it", 6, 12},
    };
    tagFILE_PARSER_PARA para{0, MakeFileTypeId("arj"), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserArj(&para));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> sector = MainHeader();
        sector.resize(512, 0);
        // 2601 needs two bytes, so that case writes a 16-bit size at offset 2 instead of a single
        // byte.
        if (c.offset == 3)
            PutLe16(sector, 2, 2601);
        else
            sector[c.offset] = c.value;
        long long size = 0;
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 0);
    }
    std::vector<uint8_t> sector = MainHeader();
    sector.resize(512, 0);
    // A valid main header with no stated size rates 1 and resets the expected size from 5000 to 0.
    long long size = 5000;
    EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), 1);
    EXPECT_EQ(size, 0);
}

TEST(CDRFileParserArjTest, AnArchiveCutInsideAHeaderIsNoFile)
{
    std::vector<uint8_t> file = ReadFixture("arj.arj");
    // The last two bytes are replaced by two unrelated ones, which leaves the end header damaged.
    file.resize(file.size() - 2);  // the end header loses its size field
    file.push_back(0x12);
    file.push_back(0x34);
    std::vector<uint8_t> disk(2 * kWindow, 0);
    Place(disk, kSector, file);
    EXPECT_TRUE(Carve(*ArjRegistry(), disk).empty());
}

}  // namespace
}  // namespace NORV
