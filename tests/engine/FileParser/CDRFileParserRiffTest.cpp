#include "FileParser/CDRFileParserRiff.h"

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
    return MakeRegistry({{MakeFileTypeId("riff"), CreateFileParserRiff, 0, "RIFF"}});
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

TEST(CDRFileParserRiffTest, CarvesFilesThatTodaysToolsWriteByteExact)
{
    struct Case {
        const char* fixture;
        const char* extension;
    };
    const Case cases[] = {
        {"sox.wav", "wav"},
        {"wav-ffmpeg.wav", "wav"},
        {"avi.avi", "avi"},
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

TEST(CDRFileParserRiffTest, TakesTheLengthFromTheHeaderAndTheExtensionFromTheForm)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;  // 0: not published
        const char* extension;
    };
    auto riff = [](const char* form, uint32_t size) {
        std::vector<uint8_t> out = Bytes(std::string("RIFF....") + form, 600);
        PutLe32(out, 4, size);
        return out;
    };
    const Case cases[] = {
        {"RIFF WAVE", riff("WAVEfmt ", 1000), 1008, "wav"},
        {"RIFF WAVE whose first chunk is not the format", riff("WAVEbext", 1000), 1008, "rif"},
        {"animated cursor", riff("ACONanih", 1000), 1008, "ani"},
        {"AVI", riff("AVI LIST", 2000), 2008, "avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Expect(c.file, c.size, c.extension);
    }
}

TEST(CDRFileParserRiffTest, AnswersTheExpectedSizeWithTheHeader)
{
    std::vector<uint8_t> riff = Bytes("RIFF....WAVEfmt ", 512);
    PutLe32(riff, 4, 1000);
    tagFILE_PARSER_PARA para{0, MakeFileTypeId("riff"), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserRiff(&para));
    long long size = 1008;
    EXPECT_EQ(parser->CheckFileFormat(riff.data(), 512, size, 0), 4);
    size = 100;
    EXPECT_EQ(parser->CheckFileFormat(riff.data(), 512, size, 0), 1);
    EXPECT_EQ(size, 1008);
    EXPECT_EQ(parser->CheckFileFormat(riff.data(), 511, size, 0), 0);

}

}  // namespace
}  // namespace NORV
