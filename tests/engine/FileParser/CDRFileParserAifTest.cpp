/*
 * Tests the AIFF parser through the shared carving helpers. Fixture files written by sox are
 * carved whole, both inside a window and across a window boundary. Headers built by hand check
 * that the length comes from the FORM chunk's size field, and a rating table checks which headers
 * are accepted. Both form types use one parser, matched at offset 8.
 */
#include "FileParser/CDRFileParserAif.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContentParserChecks.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "PutBytes.h"

namespace NORV {
namespace {

// AIFF-C files begin with a version chunk, not the common chunk: the rows
// match the form type alone.
CDRRefPtr<CDRFileParserMgr> Registry()
{
    // Both rows create the same parser with the signature at offset 8. The AIFC row is a second
    // variant of the aif id, so both kinds carve with extension "aif".
    return MakeRegistry({{MakeFileTypeId("aif"), CreateFileParserAif, 8, "AIFF"},
                         {MakeFileTypeId("aif", 1), CreateFileParserAif, 8, "AIFC"}});
}

TEST(CDRFileParserAifTest, CarvesFilesThatTodaysToolsWriteByteExact)
{
    ExpectFixturesCarvedInsideAndAcrossWindow(*Registry(), {
                                                               {"sox.aif", "aif"},
                                                               {"sox.aifc", "aif"},
                                                           });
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
        // The four dots only hold the place of the size field written next. TextBytes pads the
        // buffer to 600 bytes.
        std::vector<uint8_t> out = TextBytes(std::string("FORM....") + form, 600);
        // A big-endian size of 5000 plus the 8 bytes of FORM id and size field gives the carved
        // length of 5008.
        PutBe32(out, 4, 5000);
        return out;
    };
    const Case cases[] = {
        {"AIFF", aiff("AIFFCOMM"), 5008, "aif"},
        {"AIFF-C", aiff("AIFCFVER"), 5008, "aif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ExpectCarvedAtSectorOne(*Registry(), c.file, c.size, c.extension);
    }
}

TEST(CDRFileParserAifTest, RatesTheHeader)
{
    // Valid AIFF and AIFC headers rate 4. Fewer than 512 bytes, an unknown form type or a missing
    // FORM each rate 0.
    ExpectHeaderRatings(CreateFileParserAif, MakeFileTypeId("aif"),
                        {
                            {"AIFF", TextBytes(std::string("FORM\0\0\0\0AIFF", 12)), 512, 4},
                            {"AIFF-C", TextBytes(std::string("FORM\0\0\0\0AIFC", 12)), 512, 4},
                            {"511 bytes offered", TextBytes(std::string("FORM\0\0\0\0AIFF", 12)), 511, 0},
                            {"another form type", TextBytes(std::string("FORM\0\0\0\0AIFX", 12)), 512, 0},
                            {"no FORM", TextBytes(std::string("RIFF\0\0\0\0AIFF", 12)), 512, 0},
                        });
}

}  // namespace
}  // namespace NORV
