/*
 * Tests the ELF parser alongside the archive parser, where each is found by a tag at the start of
 * a sector. A program with a section table is carved to its exact size. When the headers give no
 * size, the file runs until sixteen sectors in a row are empty, and both parsers behave this way.
 * The rating test checks that each parser accepts only its own signature and leaves the caller's
 * size untouched.
 */
#include "FileParser/CDRFileParserElf.h"

#include <gtest/gtest.h>

#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParserSit.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

CDRRefPtr<CDRFileParserMgr> Registry()
{
    return MakeRegistry({{MakeFileTypeId("elf"), CreateFileParserElf, 0,
                          "\x7F"
                          "ELF"},
                         {MakeFileTypeId("sit"), CreateFileParserSit, 0, "7100 3.3D 7100"}});
}

// `sectors` sectors of data that start with `magic`.
std::vector<uint8_t> Region(const std::string& magic, size_t sectors)
{
    // The region is filled with 0x33 so that none of its sectors reads as empty.
    std::vector<uint8_t> file(sectors * kSector, 0x33);
    std::copy(magic.begin(), magic.end(), file.begin());
    return file;
}

TEST(CDRFileParserElfTest, CarvesGccProgramsByTheirSectionTable)
{
    const std::vector<uint8_t> elf = ReadFixture("elf.elf");
    std::vector<uint8_t> disk(2 * kWindow, 0);
    // The program is placed one sector before the first window ends, at sector 127, so it crosses
    // into the second 64 KiB window.
    Place(disk, kWindow - kSector, elf);
    const uint64_t sector = (kWindow - kSector) / kSector;
    EXPECT_EQ(Carve(*Registry(), disk),
              (std::vector<tagCarvedFile>{{sector, elf.size(), std::to_string(sector) + ".elf"}}));
}

TEST(CDRFileParserElfTest, WithoutASizeTheFileEndsBeforeSixteenEmptySectors)
{
    struct Case {
        const char* why;
        std::string magic;
        const char* extension;
    };
    // An ELF header without a section table: class 0 names none.
    const Case cases[] = {{"ELF without a section table",
                           std::string("\x7F"
                                       "ELF\0",
                                       5),
                           "elf"},
                          {"archive", "7100 3.3D 7100", "sit"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::vector<uint8_t> file = Region(c.magic, 10);
        // Only the size of gap is used, since the disk is already zero there.
        std::vector<uint8_t> gap(15 * kSector, 0);
        std::vector<uint8_t> more = Region("more", 2);
        std::vector<uint8_t> disk(4 * kWindow, 0);
        Place(disk, kSector, file);
        // With nothing after the ten sectors, the file ends at 10 × 512 = 5120 bytes.
        EXPECT_EQ(Carve(*Registry(), disk),
                  (std::vector<tagCarvedFile>{{1, 10 * kSector, std::string("1.") + c.extension}}));
        // Once data follows a gap of 15 empty sectors, the file reaches through that gap: 10 + 15
        // + 2 = 27 sectors.
        Place(disk, kSector + file.size() + gap.size(), more);
        EXPECT_EQ(Carve(*Registry(), disk),
                  (std::vector<tagCarvedFile>{{1, (10 + 15 + 2) * kSector, std::string("1.") + c.extension}}))
            << "fifteen empty sectors do not end the file";
    }
}

TEST(CDRFileParserElfTest, RatesTheSignaturesOnly)
{
    tagFILE_PARSER_PARA para{0, MakeFileTypeId("elf"), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> elf = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserElf(&para));
    CDRRefPtr<IDRFileParser> sit = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserSit(&para));
    std::vector<uint8_t> elfSector = Region(
        "\x7F"
        "ELF",
        1);
    std::vector<uint8_t> sitSector = Region("7100 3.3D 7100", 1);
    long long size = 7;
    EXPECT_EQ(elf->CheckFileFormat(elfSector.data(), 512, size, 0), 4);
    EXPECT_EQ(sit->CheckFileFormat(sitSector.data(), 512, size, 0), 4);
    EXPECT_EQ(size, 7);
    EXPECT_EQ(elf->CheckFileFormat(sitSector.data(), 512, size, 0), 0);
    EXPECT_EQ(sit->CheckFileFormat(elfSector.data(), 512, size, 0), 0);
    // A buffer of 511 bytes rates 0 even though the signature is there.
    EXPECT_EQ(elf->CheckFileFormat(elfSector.data(), 511, size, 0), 0);
}

}  // namespace
}  // namespace NORV
