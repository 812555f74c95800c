// The RIFF, ASF, SWF, AIFF, RealMedia and MIDI parsers: files whose header
// gives their length, or whose chunks are walked to their last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParserAif.h"
#include "FileParser/CDRFileParserMid.h"
#include "FileParser/CDRFileParserRa.h"
#include "FileParser/CDRFileParserRiff.h"
#include "FileParser/CDRFileParserSwf.h"
#include "FileParser/CDRFileParserWmv.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

// The first 8 bytes of the ASF header's identifier, used as the registry signature; the asf helper
// appends 8 more.
const std::string kAsfGuid("\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8);

// AIFF is matched at offset 8 and every other format at 0. Variant 1 of an id carries an alternate
// signature for the same parser.
CDRRefPtr<CDRFileParserMgr> Registry()
{
    return MakeRegistry({
        {MakeFileTypeId("riff"), CreateFileParserRiff, 0, "RIFF"},
        {MakeFileTypeId("wmv"), CreateFileParserWmv, 0, kAsfGuid},
        {MakeFileTypeId("swf"), CreateFileParserSwf, 0, "CWS"},
        {MakeFileTypeId("swf", 1), CreateFileParserSwf, 0, "FWS"},
        {MakeFileTypeId("aif"), CreateFileParserAif, 8, "AIFF"},
        {MakeFileTypeId("aif", 1), CreateFileParserAif, 8, "AIFC"},
        {MakeFileTypeId("ra"), CreateFileParserRa, 0, ".RMF"},
        {MakeFileTypeId("ra", 1), CreateFileParserRa, 0, std::string(".ra\xFD", 4)},
        {MakeFileTypeId("mid"), CreateFileParserMid, 0, "MThd"},
    });
}

// The expected name is the start sector plus the extension: offset 512 gives "1.wav".
std::string Named(uint64_t offset, const char* extension)
{
    return std::to_string(offset / kSector) + "." + extension;
}

// The file is placed at sector 1 of a 128 KiB disk. A size of 0 means nothing may be carved.
void Expect(const std::vector<uint8_t>& file, uint64_t size, const char* extension)
{
    std::vector<uint8_t> disk(2 * kWindow, 0);
    Place(disk, kSector, file);
    const std::vector<tagCarvedFile> expected =
        size ? std::vector<tagCarvedFile>{{1, size, Named(kSector, extension)}} : std::vector<tagCarvedFile>{};
    EXPECT_EQ(Carve(*Registry(), disk), expected);
}

// Pads with 0x33 up to `size` but never shortens the text.
std::vector<uint8_t> Bytes(const std::string& text, size_t size = 0)
{
    std::vector<uint8_t> out(text.begin(), text.end());
    if (out.size() < size) out.resize(size, 0x33);
    return out;
}

// MThd with `tracks` tracks, followed by the chunks given as type and data length.
std::vector<uint8_t> Midi(uint16_t tracks, const std::vector<std::pair<const char*, uint32_t>>& chunks)
{
    // The 14-byte header: length 6 at offset 4, format 1, the track count at 10 and a division of
    // 96.
    std::vector<uint8_t> out = Bytes("MThd", 14);
    PutBe32(out, 4, 6);
    PutBe16(out, 8, 1);
    PutBe16(out, 10, tracks);
    PutBe16(out, 12, 96);
    for (const auto& c : chunks) {
        const size_t at = out.size();
        // Each chunk is an 8-byte type and length header followed by its data, filled with 0x90.
        out.resize(at + 8 + c.second, 0x90);
        std::copy_n(c.first, 4, out.begin() + static_cast<std::ptrdiff_t>(at));
        PutBe32(out, at + 4, c.second);
    }
    return out;
}

TEST(CDRFileParserAudioVideoTest, CarvesFilesThatTodaysToolsWriteByteExact)
{
    struct Case {
        const char* fixture;
        const char* extension;
    };
    const Case cases[] = {
        {"sox.wav", "wav"}, {"wav-ffmpeg.wav", "wav"}, {"avi.avi", "avi"}, {"sox.aif", "aif"},
        {"sox.aifc", "aif"}, {"wma.wma", "wmv"},       {"wmv.wmv", "wmv"}, {"swf.swf", "swf"},
        {"rm.rm", "ra"},    {"ra.ra", "ra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::vector<uint8_t> file = ReadFixture(c.fixture);
        std::vector<uint8_t> disk(3 * kWindow, 0);
        Place(disk, kSector, file);
        // The second copy starts one sector before the first window boundary, so it must be carved
        // across windows; three windows leave room for it.
        Place(disk, kWindow - kSector, file);
        EXPECT_EQ(Carve(*Registry(), disk),
                  (std::vector<tagCarvedFile>{{1, file.size(), Named(kSector, c.extension)},
                                              {(kWindow - kSector) / kSector, file.size(),
                                               Named(kWindow - kSector, c.extension)}}));
    }
}

TEST(CDRFileParserAudioVideoTest, TakesTheLengthFromTheHeader)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;  // 0: not published
        const char* extension;
    };
    auto riff = [](const char* form, uint32_t size) {
        std::vector<uint8_t> out = Bytes(std::string("RIFF....") + form, 600);
        // The little-endian size at offset 4 plus 8 gives the carved length: 1000 becomes 1008.
        PutLe32(out, 4, size);
        return out;
    };
    auto aiff = [](const char* form) {
        std::vector<uint8_t> out = Bytes(std::string("FORM....") + form, 600);
        PutBe32(out, 4, 5000);
        return out;
    };
    auto swf = [](const char* signature) {
        std::vector<uint8_t> out = Bytes(signature, 600);
        PutLe32(out, 4, 3000);
        return out;
    };
    auto ra4 = [](uint8_t version) {
        std::vector<uint8_t> out = Bytes(std::string(".ra\xFD\0\0\0\0.ra4", 12), 600);
        out[5] = version;
        PutBe32(out, 12, 1000);
        return out;
    };
    // The extension follows the form and the first chunk: WAVE with fmt gives wav, WAVE with
    // another chunk gives rif, ACON gives ani and AVI gives avi. For RealAudio, only version 4 is
    // carved, 40 bytes longer than the value at offset 12.
    const Case cases[] = {
        {"RIFF WAVE", riff("WAVEfmt ", 1000), 1008, "wav"},
        {"RIFF WAVE whose first chunk is not the format", riff("WAVEbext", 1000), 1008, "rif"},
        {"animated cursor", riff("ACONanih", 1000), 1008, "ani"},
        {"AVI", riff("AVI LIST", 2000), 2008, "avi"},
        {"AIFF", aiff("AIFFCOMM"), 5008, "aif"},
        {"AIFF-C", aiff("AIFCFVER"), 5008, "aif"},
        {"uncompressed SWF", swf("FWS"), 3000, "swf"},
        {"compressed SWF: the length it states", swf("CWS"), 3000, "swf"},
        {"RealAudio 2.0", ra4(4), 1040, "ra"},
        {"RealAudio of another version", ra4(3), 0, "ra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Expect(c.file, c.size, c.extension);
    }
}

TEST(CDRFileParserAudioVideoTest, FindsTheAsfFileSizeInTheHeaderObjects)
{
    // A header of `objects` objects: padding objects of `padding` bytes, then
    // the File Properties Object with `fileSize`.
    auto asf = [](uint32_t objects, size_t padding, uint64_t fileSize) {
        // A 30-byte header object whose object count is at offset 24.
        std::vector<uint8_t> out = Bytes(kAsfGuid + std::string("\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 8), 30);
        PutLe32(out, 24, objects);
        if (padding) {
            const size_t at = out.size();
            out.resize(at + std::max<size_t>(padding, 24), 0);
            // A padding object is at least 24 bytes long but declares `padding` as its size, so a
            // value below 24 gives a size the walk must reject.
            PutLe64(out, at + 16, padding);
        }
        const size_t at = out.size();
        const std::string properties("\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65", 16);
        out.insert(out.end(), properties.begin(), properties.end());
        // A File Properties object of 104 bytes, with its size at +16 and the file size at +40.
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
    // File Properties is found at offset 30, or at 230 behind 200 bytes of padding. Behind 950
    // bytes it would start at 980, past 976, so the file is not carved.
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
        Expect(c.file, c.size, "wmv");
    }
}

TEST(CDRFileParserAudioVideoTest, WalksMidiChunksToTheLastTrack)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;
    };
    const std::vector<uint8_t> tracks = Midi(2, {{"MTrk", 300}, {"MTrk", 9000}});
    // Worked lengths: one track is 14 + 8 + 40 = 62. An unknown 12-byte chunk still counts as 20
    // bytes. A header promising three tracks with only two present is not carved, and zero tracks
    // give just the 14-byte header.
    const Case cases[] = {
        {"one track", Midi(1, {{"MTrk", 40}}), 14 + 48},
        {"two tracks across sectors", tracks, 14 + 308 + 9008},
        {"an unknown chunk between tracks", Midi(2, {{"MTrk", 30}, {"XFIH", 12}, {"MTrk", 30}}), 14 + 38 + 20 + 38},
        {"a track missing", Midi(3, {{"MTrk", 30}, {"MTrk", 30}}), 0},
        {"no tracks", Midi(0, {}), 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Expect(c.file, c.size, "mid");
    }
    std::vector<uint8_t> disk(2 * kWindow, 0);
    Place(disk, 0, tracks);
    // The file length rounded up to whole sectors: the 9330-byte file becomes 19 sectors, 9728
    // bytes, so the second copy is expected as "19.mid".
    const uint64_t next = (tracks.size() + kSector - 1) / kSector * kSector;
    Place(disk, next, tracks);
    EXPECT_EQ(Carve(*Registry(), disk), (std::vector<tagCarvedFile>{{0, tracks.size(), "0.mid"},
                                                                     {next / kSector, tracks.size(),
                                                                      Named(next, "mid")}}));
}

TEST(CDRFileParserAudioVideoTest, WalksRealMediaChunksAndPackets)
{
    // .RMF, PROP, then DATA with `packets` packets of 100 bytes, then `tail`.
    auto rm = [](uint32_t packets, const std::vector<uint8_t>& tail) {
        // The .RMF, PROP and DATA headers take 18 + 50 + 18 = 86 bytes before any packet.
        std::vector<uint8_t> out = Bytes(".RMF", 18);
        PutBe32(out, 4, 18);
        std::fill(out.begin() + 8, out.end(), 0);
        std::vector<uint8_t> prop = Bytes("PROP", 50);
        PutBe32(prop, 4, 50);
        out.insert(out.end(), prop.begin(), prop.end());
        std::vector<uint8_t> data = Bytes("DATA", 18);
        // The DATA size covers its 18-byte header plus 100 bytes per packet, and the packet count
        // sits at offset 10.
        PutBe32(data, 4, 18 + 100 * packets);
        PutBe16(data, 8, 0);
        PutBe32(data, 10, packets);
        out.insert(out.end(), data.begin(), data.end());
        for (uint32_t i = 0; i < packets; ++i) {
            std::vector<uint8_t> packet(100, 0x66);
            PutBe16(packet, 0, 0);
            // Each packet states its own length of 100 at offset 2.
            PutBe16(packet, 2, 100);
            out.insert(out.end(), packet.begin(), packet.end());
        }
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    std::vector<uint8_t> index = Bytes("INDX", 34);
    PutBe32(index, 4, 34);
    std::vector<uint8_t> foreign = Bytes("ABCD", 20);
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;
    };
    // A trailing INDX chunk is counted in the length, but unknown bytes after the packets are not.
    // Cut to 68 bytes, only .RMF and PROP remain, with no DATA chunk, and nothing is carved.
    const Case cases[] = {
        {"packets, then an index", rm(5, index), 86 + 500 + 34},
        {"packets, then something foreign", rm(5, foreign), 86 + 500},
        {"a DATA chunk of no packets is passed by its size", rm(0, {}), 86},
        {"no DATA chunk", [&] {
             std::vector<uint8_t> headers = rm(0, {});
             headers.resize(68);
             return headers;
         }(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Expect(c.file, c.size, "ra");
    }
}

TEST(CDRFileParserAudioVideoTest, AnswersTheExpectedSizeWithTheHeaders)
{
    std::vector<uint8_t> riff = Bytes("RIFF....WAVEfmt ", 512);
    PutLe32(riff, 4, 1000);
    tagFILE_PARSER_PARA para{0, MakeFileTypeId("riff"), nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserRiff(&para));
    // An expected size equal to the header's 1008 rates 4. A different size rates 1 and is
    // overwritten with 1008, and 511 bytes rate 0.
    long long size = 1008;
    EXPECT_EQ(parser->CheckFileFormat(riff.data(), 512, size, 0), 4);
    size = 100;
    EXPECT_EQ(parser->CheckFileFormat(riff.data(), 512, size, 0), 1);
    EXPECT_EQ(size, 1008);
    EXPECT_EQ(parser->CheckFileFormat(riff.data(), 511, size, 0), 0);

    std::vector<uint8_t> asf = ReadFixture("wmv.wmv");
    CDRRefPtr<IDRFileParser> wmv = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserWmv(&para));
    // With 0 passed in the ASF header rates 4. With 5 it rates 1 and the size is replaced by the
    // fixture's real length.
    size = 0;
    EXPECT_EQ(wmv->CheckFileFormat(asf.data(), 1024, size, 0), 4);
    EXPECT_EQ(wmv->CheckFileFormat(asf.data(), 511, size, 0), 0);
    size = 5;
    EXPECT_EQ(wmv->CheckFileFormat(asf.data(), 1024, size, 0), 1);
    EXPECT_EQ(size, static_cast<long long>(asf.size()));
}

}  // namespace
}  // namespace NORV
