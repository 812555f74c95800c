#include "FileParser/CDRFileParserMid.h"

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
    return MakeRegistry({{MakeFileTypeId("mid"), CreateFileParserMid, 0, "MThd"}});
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

// MThd with `tracks` tracks, followed by the chunks given as type and data length.
std::vector<uint8_t> Midi(uint16_t tracks, const std::vector<std::pair<const char*, uint32_t>>& chunks)
{
    std::vector<uint8_t> out = Bytes("MThd", 14);
    PutBe32(out, 4, 6);
    PutBe16(out, 8, 1);
    PutBe16(out, 10, tracks);
    PutBe16(out, 12, 96);
    for (const auto& c : chunks) {
        const size_t at = out.size();
        out.resize(at + 8 + c.second, 0x90);
        std::copy_n(c.first, 4, out.begin() + static_cast<std::ptrdiff_t>(at));
        PutBe32(out, at + 4, c.second);
    }
    return out;
}

TEST(CDRFileParserMidTest, WalksMidiChunksToTheLastTrack)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;
    };
    const std::vector<uint8_t> tracks = Midi(2, {{"MTrk", 300}, {"MTrk", 9000}});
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
    const uint64_t next = (tracks.size() + kSector - 1) / kSector * kSector;
    Place(disk, next, tracks);
    EXPECT_EQ(Carve(*Registry(), disk), (std::vector<tagCarvedFile>{{0, tracks.size(), "0.mid"},
                                                                     {next / kSector, tracks.size(),
                                                                      Named(next, "mid")}}));
}


TEST(CDRFileParserMidTest, RatesTheHeader)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> head;
        int length;
        int confidence;
    };
    const Case cases[] = {
        {"header chunk", Bytes("MThd"), 512, 4},
        {"511 bytes offered", Bytes("MThd"), 511, 0},
        {"another chunk", Bytes("MTrk"), 512, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> sector = c.head;
        sector.resize(512, 0);
        tagFILE_PARSER_PARA para{0, MakeFileTypeId("mid"), nullptr, nullptr, nullptr};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserMid(&para));
        long long size = 0;
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), c.length, size, 0), c.confidence);
        EXPECT_EQ(size, 0);
    }
}

}  // namespace
}  // namespace NORV
