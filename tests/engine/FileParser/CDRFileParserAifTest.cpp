#include "FileParser/CDRFileParserAif.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

// AIFF-C files begin with a version chunk, not the common chunk: the rows
// match the form type alone.
CDRRefPtr<CDRFileParserMgr> Registry()
{
    return MakeRegistry({{MakeFileTypeId("aif"), CreateFileParserAif, 8, "AIFF"},
                         {MakeFileTypeId("aif", 1), CreateFileParserAif, 8, "AIFC"}});
}

std::string Named(uint64_t offset, const char* extension)
{
    return std::to_string(offset / kSector) + "." + extension;
}

std::vector<uint8_t> Bytes(const std::string& text, size_t size = 0)
{
    std::vector<uint8_t> out(text.begin(), text.end());
    if (out.size() < size) out.resize(size, 0x33);
    return out;
}

void Expect(const std::vector<uint8_t>& file, uint64_t size, const char* extension)
{
    std::vector<uint8_t> disk(2 * kWindow, 0);
    Place(disk, kSector, file);
    const std::vector<tagCarvedFile> expected =
        size ? std::vector<tagCarvedFile>{{1, size, Named(kSector, extension)}} : std::vector<tagCarvedFile>{};
    EXPECT_EQ(Carve(*Registry(), disk), expected);
}

TEST(CDRFileParserAifTest, CarvesFilesThatTodaysToolsWriteByteExact)
{
    struct Case {
        const char* fixture;
        const char* extension;
    };
    const Case cases[] = {
        {"sox.aif", "aif"},
        {"sox.aifc", "aif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::vector<uint8_t> file = ReadFixture(c.fixture);
        std::vector<uint8_t> disk(3 * kWindow, 0);
        Place(disk, kSector, file);
        Place(disk, kWindow - kSector, file);
        EXPECT_EQ(Carve(*Registry(), disk),
                  (std::vector<tagCarvedFile>{{1, file.size(), Named(kSector, c.extension)},
                                              {(kWindow - kSector) / kSector, file.size(),
                                               Named(kWindow - kSector, c.extension)}}));
    }
}

TEST(CDRFileParserAifTest, TakesTheLengthFromTheFormChunk)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;  // 0: not published
        const char* extension;
    };
    auto aiff = [](const char* form) {
        std::vector<uint8_t> out = Bytes(std::string("FORM....") + form, 600);
        PutBe32(out, 4, 5000);
        return out;
    };
    const Case cases[] = {
        {"AIFF", aiff("AIFFCOMM"), 5008, "aif"},
        {"AIFF-C", aiff("AIFCFVER"), 5008, "aif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Expect(c.file, c.size, c.extension);
    }
}

TEST(CDRFileParserAifTest, RatesTheHeader)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> head;
        int length;
        int confidence;
    };
    const Case cases[] = {
        {"AIFF", Bytes(std::string("FORM\0\0\0\0AIFF", 12)), 512, 4},
        {"AIFF-C", Bytes(std::string("FORM\0\0\0\0AIFC", 12)), 512, 4},
        {"511 bytes offered", Bytes(std::string("FORM\0\0\0\0AIFF", 12)), 511, 0},
        {"another form type", Bytes(std::string("FORM\0\0\0\0AIFX", 12)), 512, 0},
        {"no FORM", Bytes(std::string("RIFF\0\0\0\0AIFF", 12)), 512, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> sector = c.head;
        sector.resize(512, 0);
        tagFILE_PARSER_PARA para{0, MakeFileTypeId("aif"), nullptr, nullptr, nullptr};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserAif(&para));
        long long size = 0;
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), c.length, size, 0), c.confidence);
        EXPECT_EQ(size, 0);
    }
}

}  // namespace
}  // namespace NORV
