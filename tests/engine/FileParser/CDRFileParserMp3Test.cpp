/*
 * Checks the MP3 parser. Real fixtures come out byte exact, and frames of every MPEG version and
 * layer are stepped by their computed length. The file must end behind the last accepted frame or
 * tag, and only ID3v2 versions 2 to 4 are rated. Tag, Frames and Id3v1 build a file from an ID3v2
 * header, repeated frame headers with filler and a 128-byte trailing tag. Each file is placed at
 * sector one of a zeroed disk and the carved list is compared.
 */
#include "FileParser/CDRFileParserMp3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "ContentParserChecks.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

const unsigned long long kMp3 = MakeFileTypeId("mp3");

// Each ID3v2 version is its own row with its own type ID, all sharing one factory; the v2.2 and
// v2.4 cases still expect the name "1.mp3".
CDRRefPtr<CDRFileParserMgr> Mp3Registry()
{
    // One row per tag version: the variants of the type.
    return MakeRegistry({{kMp3, CreateFileParserMp3, 0, std::string("ID3\x03", 4)},
                         {MakeFileTypeId("mp3", 1), CreateFileParserMp3, 0, std::string("ID3\x02", 4)},
                         {MakeFileTypeId("mp3", 2), CreateFileParserMp3, 0, std::string("ID3\x04", 4)}});
}

// An ID3v2.3 tag whose synchsafe size bytes are given.
std::vector<uint8_t> Tag(std::vector<uint8_t> size = {0, 0, 2, 1}, uint8_t version = 3)
{
    // The 10-byte header holds the magic, the version, revision 0, flags 0, then four synchsafe
    // bytes of 7 bits each. The default {0, 0, 2, 1} gives 2 << 7 | 1 = 257, so the tag is 267
    // bytes, the 267 in the expected sizes.
    std::vector<uint8_t> out = {'I', 'D', '3', version, 0, 0, size.at(0), size.at(1), size.at(2), size.at(3)};
    const size_t length = 10 + ((size[0] << 21) | (size[1] << 14) | (size[2] << 7) | size[3]);
    out.resize(length, 0x20);
    return out;
}

// `count` frames of `length` bytes behind the header bytes.
void Frames(std::vector<uint8_t>& out, std::vector<uint8_t> header, size_t length, int count)
{
    // Each frame starts with the header bytes and the rest is 0x55 filler, so only the header
    // decides the frame length.
    for (int i = 0; i < count; ++i) {
        const size_t at = out.size();
        out.resize(at + length, 0x55);
        std::copy(header.begin(), header.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

std::vector<uint8_t> Id3v1()
{
    std::vector<uint8_t> out(128, 0x20);
    std::copy_n("TAG", 3, out.begin());
    return out;
}

TEST(CDRFileParserMp3Test, CarvesFilesThatTodaysToolsWriteByteExact)
{
    ExpectFixturesCarvedInsideAndAcrossWindow(*Mp3Registry(), {{"id3v1.mp3", "mp3"},
                                                               {"noid3v1.mp3", "mp3"},
                                                               {"id3v24.mp3", "mp3"},
                                                               {"xing.mp3", "mp3"},
                                                               {"mpeg2.mp3", "mp3"},
                                                               {"mpeg25.mp3", "mp3"}});
}

TEST(CDRFileParserMp3Test, StepsByTheFrameLengthOfEveryVersionAndLayer)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> header;
        size_t length;
    };
    const Case cases[] = {
        {"MPEG-1 Layer III, 128 kbit/s, 44100 Hz", {0xFF, 0xFB, 0x90, 0x00}, 417},
        {"the same with padding", {0xFF, 0xFB, 0x92, 0x00}, 418},
        {"MPEG-1 Layer II, 192 kbit/s, 48000 Hz", {0xFF, 0xFD, 0xA4, 0x00}, 576},
        {"MPEG-1 Layer I, 384 kbit/s, 44100 Hz", {0xFF, 0xFF, 0xC0, 0x00}, 416},
        {"MPEG-2 Layer III, 64 kbit/s, 22050 Hz", {0xFF, 0xF3, 0x80, 0x00}, 208},
        {"MPEG-2 Layer II, 160 kbit/s, 24000 Hz", {0xFF, 0xF5, 0xE4, 0x00}, 960},
        {"MPEG-2.5 Layer III, 8 kbit/s, 8000 Hz", {0xFF, 0xE3, 0x18, 0x00}, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> file = Tag();
        Frames(file, c.header, c.length, 5);
        const std::vector<uint8_t> tail = Id3v1();
        file.insert(file.end(), tail.begin(), tail.end());
        std::vector<uint8_t> disk(2 * kWindow, 0);
        Place(disk, kSector, file);
        EXPECT_EQ(Carve(*Mp3Registry(), disk), (std::vector<tagCarvedFile>{{1, 267 + 5 * c.length + 128, "1.mp3"}}));
    }
}

TEST(CDRFileParserMp3Test, EndsBehindTheLastFrameOrTagItAccepts)
{
    const std::vector<uint8_t> frame = {0xFF, 0xFB, 0x90, 0x00};
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;  // 0: not published
    };
    auto file = [&](std::vector<uint8_t> tag, int frames, std::vector<uint8_t> tail) {
        Frames(tag, frame, 417, frames);
        tag.insert(tag.end(), tail.begin(), tail.end());
        return tag;
    };
    std::vector<uint8_t> xing = Tag();
    {
        // A free-format frame has bitrate index 0 in its third byte, so its header gives no
        // length. Its Xing tag with flags 3 puts a byte count of 4 × 417 at byte 48. That count
        // covers this frame and the three behind it, giving the expected 267 + 4 × 417.
        std::vector<uint8_t> free(417, 0);
        free[0] = 0xFF, free[1] = 0xFB, free[2] = 0x00;
        std::copy_n("Xing", 4, free.begin() + 36);
        PutBe32(free, 40, 3);
        PutBe32(free, 48, 4 * 417);
        xing.insert(xing.end(), free.begin(), free.end());
        Frames(xing, frame, 417, 3);
    }
    // A 60-byte ID3v2.4 tag behind three frames is counted into the size.
    std::vector<uint8_t> tagsBehind = file(Tag(), 3, Tag({0, 0, 0, 50}, 4));
    // clang-format off
    const Case cases[] = {
        {"an ID3v1 tag ends the file", file(Tag(), 4, Id3v1()), 267 + 4 * 417 + 128},
        {"without an ID3v1 tag, zeros end it behind the last frame", file(Tag(), 4, {}), 267 + 4 * 417},
        {"a damaged frame header ends it behind the frames before", file(Tag(), 4, {0xFF, 0xEB, 0x90, 0}),
         267 + 4 * 417},
        {"reserved layer", file(Tag(), 2, {0xFF, 0xF9, 0x90, 0}), 267 + 2 * 417},
        {"an ID3v2.2 tag", file(Tag({0, 0, 0, 30}, 2), 2, {}), 40 + 2 * 417},
        {"an ID3v2.4 tag with a footer", file([] {
             std::vector<uint8_t> t = Tag({0, 0, 0, 30}, 4);
             // Flag 0x10 announces a footer, which adds 10 bytes: 10 + 30 + 10 = 50.
             t[5] = 0x10;
             t.resize(t.size() + 10, 0x20);
             return t;
         }(), 2, {}), 50 + 2 * 417},
        {"tags behind the audio are stepped over", tagsBehind, 267 + 3 * 417 + 60},
        {"a free-format frame with a Xing byte count", xing, 267 + 4 * 417},
        {"a tag without frames", Tag(), 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        Place(disk, kSector, c.file);
        const std::vector<tagCarvedFile> expected =
            c.size ? std::vector<tagCarvedFile>{{1, c.size, "1.mp3"}} : std::vector<tagCarvedFile>{};
        EXPECT_EQ(Carve(*Mp3Registry(), disk), expected);
    }
}

TEST(CDRFileParserMp3Test, RatesId3v2Versions2To4)
{
    struct Case {
        uint8_t version;
        int confidence;
    };
    // Versions outside 2 to 4 rate 0, and every version rates 0 when only 511 bytes are offered.
    const Case cases[] = {{1, 0}, {2, 4}, {3, 4}, {4, 4}, {5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.version));
        std::vector<uint8_t> sector = Tag();
        sector.resize(512, 0);
        sector[3] = c.version;
        tagFILE_PARSER_PARA para{0, kMp3, nullptr, nullptr, nullptr};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserMp3(&para));
        long long size = 0;
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), 512, size, 0), c.confidence);
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), 511, size, 0), 0);
    }
}

}  // namespace
}  // namespace NORV
