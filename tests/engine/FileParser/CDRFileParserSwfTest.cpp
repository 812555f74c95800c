/*
 * Tests the SWF parser through a registry that maps the CWS signature to swf and FWS to swf
 * variant 1. It must carve fixture files exactly, take the file length from the header, and rate
 * headers from one 512-byte sector.
 */
#include "FileParser/CDRFileParserSwf.h"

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
    return MakeRegistry({{MakeFileTypeId("swf"), CreateFileParserSwf, 0, "CWS"},
                         {MakeFileTypeId("swf", 1), CreateFileParserSwf, 0, "FWS"}});
}

TEST(CDRFileParserSwfTest, CarvesFilesThatTodaysToolsWriteByteExact)
{
    ExpectFixturesCarvedInsideAndAcrossWindow(*Registry(), {
                                                               {"swf.swf", "swf"},
                                                           });
}

TEST(CDRFileParserSwfTest, TakesTheLengthFromTheHeader)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;  // 0: not published
        const char* extension;
    };
    // 600 bytes that begin with the signature, with the length 3000 stored little-endian at byte
    // 4, where the SWF header keeps the file length.
    auto swf = [](const char* signature) {
        std::vector<uint8_t> out = TextBytes(signature, 600);
        PutLe32(out, 4, 3000);
        return out;
    };
    // Both signatures carve the stated 3000 bytes; for CWS the header's length is taken as the
    // size just as for FWS.
    const Case cases[] = {
        {"uncompressed SWF", swf("FWS"), 3000, "swf"},
        {"compressed SWF: the length it states", swf("CWS"), 3000, "swf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ExpectCarvedAtSectorOne(*Registry(), c.file, c.size, c.extension);
    }
}

TEST(CDRFileParserSwfTest, RatesTheHeader)
{
    // A header needs a full 512-byte sector and one of the two signatures to rate 3; 511 bytes or
    // a different first letter rate 0.
    ExpectHeaderRatings(CreateFileParserSwf, MakeFileTypeId("swf"),
                        {
                            {"uncompressed", TextBytes("FWS"), 512, 3},
                            {"compressed", TextBytes("CWS"), 512, 3},
                            {"511 bytes offered", TextBytes("FWS"), 511, 0},
                            {"another first letter", TextBytes("ZWS"), 512, 0},
                        });
}

}  // namespace
}  // namespace NORV
