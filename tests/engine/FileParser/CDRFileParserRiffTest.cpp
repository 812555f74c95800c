/*
 * Tests the RIFF carver with fixtures from common writers and with built headers. The carved
 * length is the little-endian size at offset 4 plus 8. The extension comes from the form type and,
 * for WAVE, from whether "fmt " is the first chunk. CheckFileFormat is also checked against the
 * size the caller expects.
 */
#include "FileParser/CDRFileParserRiff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContentParserChecks.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "PutBytes.h"

namespace NORV {
namespace {

CDRRefPtr<CDRFileParserMgr> Registry()
{
    return MakeRegistry({{MakeFileTypeId("riff"), CreateFileParserRiff, 0, "RIFF"}});
}

TEST(CDRFileParserRiffTest, CarvesFilesThatTodaysToolsWriteByteExact)
{
    ExpectFixturesCarvedInsideAndAcrossWindow(*Registry(), {
                                                               {"sox.wav", "wav"},
                                                               {"wav-ffmpeg.wav", "wav"},
                                                               {"avi.avi", "avi"},
                                                           });
}

TEST(CDRFileParserRiffTest, TakesTheLengthFromTheHeaderAndTheExtensionFromTheForm)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;  // 0: not published
        const char* extension;
    };
    // Writes "RIFF", the size at offset 4, then the form and the first chunk id at offset 8.
    auto riff = [](const char* form, uint32_t size) {
        std::vector<uint8_t> out = TextBytes(std::string("RIFF....") + form, 600);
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
        ExpectCarvedAtSectorOne(*Registry(), c.file, c.size, c.extension);
    }
}

TEST(CDRFileParserRiffTest, AnswersTheExpectedSizeWithTheHeader)
{
    std::vector<uint8_t> riff = TextBytes("RIFF....WAVEfmt ", 512);
    PutLe32(riff, 4, 1000);
    tagFILE_PARSER_PARA para{0, MakeFileTypeId("riff"), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserRiff(&para));
    // A matching expected size of 1008 is rated 4.
    long long size = 1008;
    EXPECT_EQ(parser->CheckFileFormat(riff.data(), 512, size, 0), 4);
    size = 100;
    // A size that does not match is rated 1 and overwritten with the size taken from the header.
    EXPECT_EQ(parser->CheckFileFormat(riff.data(), 512, size, 0), 1);
    EXPECT_EQ(size, 1008);
    EXPECT_EQ(parser->CheckFileFormat(riff.data(), 511, size, 0), 0);
}

}  // namespace
}  // namespace NORV
