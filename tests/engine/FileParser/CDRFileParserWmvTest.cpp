/*
 * Checks the WMV parser three ways: fixture files carved whole, sizes read from hand-built ASF
 * headers whose objects it must walk, and the rating and size that CheckFileFormat reports for one
 * header buffer. Registry builds a fresh manager on each call, so no parser state carries from one
 * case to the next.
 */
#include "FileParser/CDRFileParserWmv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ContentParserChecks.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "PutBytes.h"

namespace NORV {
namespace {

// Eight-byte tag registered at offset 0; every hand-built header below also starts with it, so the
// registry finds those headers too.
const std::string kAsfGuid("\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8);

CDRRefPtr<CDRFileParserMgr> Registry()
{
    // One entry: the "wmv" type id, its creator, tag offset 0 and the tag.
    return MakeRegistry({{MakeFileTypeId("wmv"), CreateFileParserWmv, 0, kAsfGuid}});
}

TEST(CDRFileParserWmvTest, CarvesFilesThatTodaysToolsWriteByteExact)
{
    ExpectFixturesCarvedInsideAndAcrossWindow(*Registry(), {
                                                               {"wma.wma", "wmv"},
                                                               {"wmv.wmv", "wmv"},
                                                           });
}

TEST(CDRFileParserWmvTest, FindsTheAsfFileSizeInTheHeaderObjects)
{
    // A header of `objects` objects: padding objects of `padding` bytes, then
    // the File Properties Object with `fileSize`.
    auto asf = [](uint32_t objects, size_t padding, uint64_t fileSize) {
        // The header object begins with kAsfGuid and eight more bytes, and TextBytes gives it a
        // length of 30; the 32-bit object count sits at offset 24.
        std::vector<uint8_t> out = TextBytes(kAsfGuid + std::string("\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 8), 30);
        PutLe32(out, 24, objects);
        if (padding) {
            const size_t at = out.size();
            // A padding object keeps at least 24 bytes of room but declares `padding` at +16. So
            // asf(3, 20, 3000) declares 20 and the walk stops there, and with 950 the object spans
            // 30..980, which puts File Properties past 976.
            out.resize(at + std::max<size_t>(padding, 24), 0);
            PutLe64(out, at + 16, padding);
        }
        const size_t at = out.size();
        const std::string properties("\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65", 16);
        out.insert(out.end(), properties.begin(), properties.end());
        // File Properties is 104 bytes long, with its size at +16 and the File Size at +40; the
        // 0x44 filler then pads the buffer to at least 1500 bytes, fewer than the 3000 it
        // declares.
        out.resize(at + 104, 0);
        PutLe64(out, at + 16, 104);
        PutLe64(out, at + 40, fileSize);
        out.resize(std::max<size_t>(out.size(), 1500), 0x44);
        return out;
    };
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;
    };
    const Case cases[] = {
        {"File Properties first", asf(2, 0, 3000), 3000},
        {"File Properties behind another object", asf(3, 200, 3000), 3000},
        {"a File Size of 0 is a file still being written", asf(2, 0, 0), 0},
        {"no objects declared", asf(0, 0, 3000), 0},
        {"File Properties behind offset 976", asf(3, 950, 3000), 0},
        {"an object below 24 bytes stops the walk", asf(3, 20, 3000), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case places its header at sector 1 and compares the carved size with c.size.
        ExpectCarvedAtSectorOne(*Registry(), c.file, c.size, "wmv");
    }
}

TEST(CDRFileParserWmvTest, AnswersTheExpectedSizeWithTheFileSize)
{
    tagFILE_PARSER_PARA para{0, MakeFileTypeId("wmv"), nullptr, nullptr, nullptr};
    long long size = 0;
    std::vector<uint8_t> asf = ReadFixture("wmv.wmv");
    CDRRefPtr<IDRFileParser> wmv = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserWmv(&para));
    // With size 0 the header rates 4, and a buffer of 511 bytes rates 0. Given the differing size
    // 5 it rates 1 and writes the header's File Size back, which for this fixture equals the
    // file's length.
    EXPECT_EQ(wmv->CheckFileFormat(asf.data(), 1024, size, 0), 4);
    EXPECT_EQ(wmv->CheckFileFormat(asf.data(), 511, size, 0), 0);
    size = 5;
    EXPECT_EQ(wmv->CheckFileFormat(asf.data(), 1024, size, 0), 1);
    EXPECT_EQ(size, static_cast<long long>(asf.size()));
}

}  // namespace
}  // namespace NORV
