/*
 * Checks the MIDI parser through the carving harness. Midi assembles a header chunk followed by
 * the listed chunks in memory. Each case is carved from sector one and must end behind the last
 * track the header counts. Two copies placed back to back on the disk must both be found. The
 * header rating is checked separately, on one offered sector.
 */
#include "FileParser/CDRFileParserMid.h"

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
    return MakeRegistry({{MakeFileTypeId("mid"), CreateFileParserMid, 0, "MThd"}});
}

// MThd with `tracks` tracks, followed by the chunks given as type and data length.
std::vector<uint8_t> Midi(uint16_t tracks, const std::vector<std::pair<const char*, uint32_t>>& chunks)
{
    // The 14-byte header holds the magic, a big-endian length of 6 at byte 4, format 1 at byte 8,
    // the track count at byte 10 and 96 at byte 12.
    std::vector<uint8_t> out = TextBytes("MThd", 14);
    PutBe32(out, 4, 6);
    PutBe16(out, 8, 1);
    PutBe16(out, 10, tracks);
    PutBe16(out, 12, 96);
    for (const auto& c : chunks) {
        const size_t at = out.size();
        // Each chunk takes 8 header bytes plus its data, filled with 0x90 before the type and
        // length are written over the front; {"MTrk", 40} adds 48 bytes.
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
    // Expected sizes count the 14-byte header plus 8 plus the data of each chunk. An unknown chunk
    // between tracks is counted. A header announcing 3 tracks over 2 present carves nothing (0),
    // and 0 tracks ends right after the header.
    const Case cases[] = {
        {"one track", Midi(1, {{"MTrk", 40}}), 14 + 48},
        {"two tracks across sectors", tracks, 14 + 308 + 9008},
        {"an unknown chunk between tracks", Midi(2, {{"MTrk", 30}, {"XFIH", 12}, {"MTrk", 30}}), 14 + 38 + 20 + 38},
        {"a track missing", Midi(3, {{"MTrk", 30}, {"MTrk", 30}}), 0},
        {"no tracks", Midi(0, {}), 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ExpectCarvedAtSectorOne(*Registry(), c.file, c.size, "mid");
    }
    std::vector<uint8_t> disk(2 * kCarveWindow, 0);
    Place(disk, 0, tracks);
    // Rounds the first file's length up to a multiple of kCarveSector, so the second copy starts
    // on the first sector boundary behind it.
    const uint64_t next = (tracks.size() + kCarveSector - 1) / kCarveSector * kCarveSector;
    Place(disk, next, tracks);
    EXPECT_EQ(Carve(*Registry(), disk),
              (std::vector<tagCarvedFile>{{0, tracks.size(), "0.mid"},
                                          {next / kCarveSector, tracks.size(), CarvedName(next, "mid")}}));
}

TEST(CDRFileParserMidTest, RatesTheHeader)
{
    ExpectHeaderRatings(CreateFileParserMid, MakeFileTypeId("mid"),
                        {
                            {"header chunk", TextBytes("MThd"), 512, 4},
                            {"511 bytes offered", TextBytes("MThd"), 511, 0},
                            {"another chunk", TextBytes("MTrk"), 512, 0},
                        });
}

}  // namespace
}  // namespace NORV
