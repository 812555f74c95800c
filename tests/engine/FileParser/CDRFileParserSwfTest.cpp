#include "FileParser/CDRFileParserSwf.h"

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

CDRRefPtr<CDRFileParserMgr> Registry()
{
    return MakeRegistry({{MakeFileTypeId("swf"), CreateFileParserSwf, 0, "CWS"},
                         {MakeFileTypeId("swf", 1), CreateFileParserSwf, 0, "FWS"}});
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

TEST(CDRFileParserSwfTest, CarvesFilesThatTodaysToolsWriteByteExact)
{
    struct Case {
        const char* fixture;
        const char* extension;
    };
    const Case cases[] = {
        {"swf.swf", "swf"},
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

TEST(CDRFileParserSwfTest, TakesTheLengthFromTheHeader)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;  // 0: not published
        const char* extension;
    };
    auto swf = [](const char* signature) {
        std::vector<uint8_t> out = Bytes(signature, 600);
        PutLe32(out, 4, 3000);
        return out;
    };
    const Case cases[] = {
        {"uncompressed SWF", swf("FWS"), 3000, "swf"},
        {"compressed SWF: the length it states", swf("CWS"), 3000, "swf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Expect(c.file, c.size, c.extension);
    }
}

TEST(CDRFileParserSwfTest, RatesTheHeader)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> head;
        int length;
        int confidence;
    };
    const Case cases[] = {
        {"uncompressed", Bytes("FWS"), 512, 3},
        {"compressed", Bytes("CWS"), 512, 3},
        {"511 bytes offered", Bytes("FWS"), 511, 0},
        {"another first letter", Bytes("ZWS"), 512, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> sector = c.head;
        sector.resize(512, 0);
        tagFILE_PARSER_PARA para{0, MakeFileTypeId("swf"), nullptr, nullptr, nullptr};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserSwf(&para));
        long long size = 0;
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), c.length, size, 0), c.confidence);
        EXPECT_EQ(size, 0);
    }
}

}  // namespace
}  // namespace NORV
