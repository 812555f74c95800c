/*
 * Checks the MP4 parser, registered with "ftyp" at offset 4 beside a JPEG parser. Real fixtures of
 * several brands come out byte exact, both inside and across a window. A file ends before a
 * picture or movie that follows it. Only files holding a walked file-type, movie and media-data
 * box are published. The header is rated and the extension picked from the brand, and a 64-bit box
 * size is stepped whole. Box writes a box with a 32-bit or large size; built files are placed at
 * sector one of a zeroed disk and compared with Carve's list.
 */
#include "FileParser/CDRFileParserMp4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/CDRFileParserJpg.h"
#include "FileSystem/IDRFileSystem.h"
#include "PutBytes.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

const unsigned long long kMp4 = MakeFileTypeId("mp4");
const unsigned long long kJpg = MakeFileTypeId("jpg");

CDRRefPtr<CDRFileParserMgr> Mp4Registry()
{
    return MakeRegistry({{kMp4, CreateFileParserMp4, 4, "ftyp"}, {kJpg, CreateFileParserJpg, 0, "\xFF\xD8"}});
}

// Names are VIDEO_ plus the start sector; offset 512 with "mov" gives VIDEO_1.mov.
std::string Name(uint64_t offset, const char* extension)
{
    return "VIDEO_" + std::to_string(offset / kSector) + "." + extension;
}

// A box of `length` bytes; a length of 2^32 or more is written as a large size.
void Box(std::vector<uint8_t>& out, const char* type, uint64_t length, uint32_t sizeField)
{
    const size_t at = out.size();
    out.resize(at + 8);
    PutBe32(out, at, sizeField);
    std::copy(type, type + 4, out.begin() + static_cast<std::ptrdiff_t>(at + 4));
    // A size field of 1 adds a 64-bit large size behind the type, making the header 16 bytes.
    if (sizeField == 1) {
        out.resize(at + 16);
        PutBe64(out, at + 8, length);
    }
    // Pads with 0x5A up to length only when that is longer than the header written and below
    // 1000000. A 4 GiB box, or one whose size is below its header, is therefore written as a bare
    // header.
    if (length > out.size() - at && length < 1000000) out.resize(at + length, 0x5A);
}

// The size field equals the length, so a length of 1 writes a large size of 1.
void Box(std::vector<uint8_t>& out, const char* type, uint32_t length) { Box(out, type, length, length); }

// Builds a 24-byte ftyp box with the brand at byte 8.
std::vector<uint8_t> FileType(const char* brand = "isom")
{
    std::vector<uint8_t> out;
    Box(out, "ftyp", 24);
    std::copy(brand, brand + 4, out.begin() + 8);
    return out;
}

TEST(CDRFileParserMp4Test, CarvesFilesThatTodaysToolsWriteByteExact)
{
    struct Case {
        const char* fixture;
        const char* extension;
    };
    // clang-format off
    const Case cases[] = {
        {"mp4.mp4", "mp4"},       {"faststart.mp4", "mp4"}, {"fragmented.mp4", "mp4"},
        {"mov.mov", "mov"},       {"m4a.m4a", "m4a"},       {"3gp.3gp", "3gp"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::vector<uint8_t> file = ReadFixture(c.fixture);
        // One inside a window, one across the window's end, followed by zeros.
        std::vector<uint8_t> disk(3 * kWindow, 0);
        Place(disk, kSector, file);
        // This copy starts one sector before the first window ends, so it runs across the
        // boundary.
        Place(disk, kWindow - kSector, file);
        EXPECT_EQ(Carve(*Mp4Registry(), disk), (std::vector<tagCarvedFile>{{1, file.size(), Name(kSector, c.extension)},
                                                                           {(kWindow - kSector) / kSector, file.size(),
                                                                            Name(kWindow - kSector, c.extension)}}));
    }
}

TEST(CDRFileParserMp4Test, EndsBeforeWhatFollowsTheFile)
{
    const std::vector<uint8_t> mp4 = ReadFixture("mp4.mp4");
    const std::vector<uint8_t> jpg = ReadFixture("jfif.jpg");
    const std::vector<uint8_t> mov = ReadFixture("mov.mov");
    // A whole number of sectors puts the picture behind the movie on a sector boundary.
    ASSERT_EQ(mp4.size() % kSector, 0u);
    std::vector<uint8_t> disk(2 * kWindow, 0);
    Place(disk, 0, mp4);
    Place(disk, mp4.size(), jpg);
    const uint64_t second = 8 * kSector;
    Place(disk, second, mp4);
    Place(disk, second + mp4.size(), mov);
    EXPECT_EQ(
        Carve(*Mp4Registry(), disk),
        (std::vector<tagCarvedFile>{{0, mp4.size(), Name(0, "mp4")},
                                    {mp4.size() / kSector, jpg.size(), "IMG_2.jpg"},
                                    {second / kSector, mp4.size(), Name(second, "mp4")},
                                    {(second + mp4.size()) / kSector, mov.size(), Name(second + mp4.size(), "mov")}}));
}

TEST(CDRFileParserMp4Test, PublishesOnlyAWalkedFileTypeMovieAndMediaData)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> file;
        uint64_t size;  // 0: not published
    };
    auto file = [](std::vector<std::pair<const char*, uint32_t>> boxes) {
        std::vector<uint8_t> out = FileType();
        for (const auto& b : boxes) Box(out, b.first, b.second);
        return out;
    };
    // These files use large sizes. large has a media data box of 3000 with a 16-byte header.
    // largeFree has a free box of large size 40 before the media data. largeZero has a free box of
    // large size 0 behind a whole file, which ends it at 24 + 100 + 300.
    std::vector<uint8_t> large = FileType();
    Box(large, "moov", 100);
    Box(large, "mdat", 3000, 1);
    std::vector<uint8_t> largeFree = FileType();
    Box(largeFree, "moov", 100);
    Box(largeFree, "free", 40, 1);
    Box(largeFree, "mdat", 300);
    std::vector<uint8_t> largeZero = FileType();
    Box(largeZero, "moov", 100);
    Box(largeZero, "mdat", 300);
    Box(largeZero, "free", 0, 1);
    // A media data size of 0 runs to the end of the file, so the 300 bytes behind it give no known
    // end and nothing is published.
    std::vector<uint8_t> toTheEnd = FileType();
    Box(toTheEnd, "moov", 100);
    Box(toTheEnd, "mdat", 0);
    toTheEnd.resize(toTheEnd.size() + 300, 0x5A);
    // An unlisted box behind ftyp, moov and mdat ends the file before it. An unlisted box before
    // the media data, a movie box with large size 1, or a missing movie or media data box leaves
    // the file unpublished.
    const Case cases[] = {
        {"file type, media data, movie", file({{"free", 8}, {"mdat", 3000}, {"moov", 700}}), 24 + 8 + 3000 + 700},
        {"an unlisted box behind a whole file ends it", file({{"moov", 700}, {"mdat", 300}, {"abcd", 64}}),
         24 + 700 + 300},
        {"no movie box", file({{"free", 8}, {"mdat", 3000}}), 0},
        {"no media data box", file({{"moov", 700}}), 0},
        {"an unlisted box before the media data", file({{"moov", 700}, {"abcd", 64}, {"mdat", 300}}), 0},
        {"a movie box whose large size is below its header", file({{"moov", 1}}), 0},
        {"a box of size 4 behind a whole file", file({{"moov", 700}, {"mdat", 300}, {"free", 4}}), 24 + 700 + 300},
        {"a large-size media data box", large, 24 + 100 + 3000},
        {"a large size on another listed box", largeFree, 24 + 100 + 40 + 300},
        {"a large size of 0 ends a whole file", largeZero, 24 + 100 + 300},
        {"media data to the end of the file has no known end", toTheEnd, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> disk(2 * kWindow, 0);
        Place(disk, kSector, c.file);
        const std::vector<tagCarvedFile> expected =
            c.size ? std::vector<tagCarvedFile>{{1, c.size, Name(kSector, "mp4")}} : std::vector<tagCarvedFile>{};
        EXPECT_EQ(Carve(*Mp4Registry(), disk), expected);
    }
}

TEST(CDRFileParserMp4Test, RatesTheFileTypeBoxAndPicksTheExtensionFromTheBrand)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> head;
        int confidence;
        const char* extension;
    };
    // Builds one sector holding an ftyp box of the given size with its brand, and the next box's
    // type at size + 4 when it fits. A size of 600 puts that type past the 512 offered bytes,
    // which rates 2 instead of 4.
    auto head = [](const char* brand, uint32_t size, const char* next) {
        std::vector<uint8_t> out(512, 0);
        PutBe32(out, 0, size);
        std::copy_n("ftyp", 4, out.begin() + 4);
        std::copy_n(brand, 4, out.begin() + 8);
        if (size + 8 <= out.size()) std::copy_n(next, 4, out.begin() + size + 4);
        return out;
    };
    // Brand qt gives .mov, M4A gives .m4a, 3gp5 gives .3gp, and every other brand here gives .mp4.
    // An ftyp size below 8 or an unknown second box rates 0, yet the brand's extension is still
    // kept.
    const Case cases[] = {
        {"QuickTime", head("qt  ", 20, "wide"), 4, ".mov"},
        {"M4A audio", head("M4A ", 28, "free"), 4, ".m4a"},
        {"3GPP", head("3gp5", 28, "mdat"), 4, ".3gp"},
        {"ISO", head("isom", 28, "moov"), 4, ".mp4"},
        {"M4V", head("M4V ", 28, "moov"), 4, ".mp4"},
        {"3GPP2", head("3g2a", 28, "moov"), 4, ".mp4"},
        {"a file-type box below 8 bytes", head("isom", 7, "moov"), 0, ".mp4"},
        {"an unknown second box, brand kept", head("qt  ", 20, "abcd"), 0, ".mov"},
        {"a second box past the offered bytes", head("isom", 600, "moov"), 2, ".mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        tagFILE_PARSER_PARA para{7 * kSector, kMp4, nullptr, nullptr, nullptr};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserMp4(&para));
        std::vector<uint8_t> bytes = c.head;
        long long size = 0;
        EXPECT_EQ(parser->CheckFileFormat(bytes.data(), 512, size, 0), c.confidence);
        EXPECT_EQ(parser->CheckFileFormat(bytes.data(), 511, size, 0), 0);
        // Neither rating call changes the size, which stays 0.
        EXPECT_EQ(size, 0);
        // Ended before any parse: the record holds only the name's extension.
        parser->StopParse();
        parser->StartParse();
        CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(static_cast<IDRFileInfo*>(parser->GetFileInfo()));
        char name[64] = {};
        record->GetFileName(name, sizeof(name));
        const std::string named = name;
        EXPECT_EQ(named.substr(named.rfind('.')), c.extension);
    }
}

// A media data box of more than 4 GiB on a small disk: sizes are 64-bit, so
// the walk steps past the disk's end, not to the size's low 32 bits where a
// free box would close a wrong file; the scan goes on to the picture behind.
TEST(CDRFileParserMp4Test, StepsOverALargeSizeBoxOfMoreThan4GiB)
{
    const uint64_t mediaData = (4ull << 30) + 3 * kSector + 100;
    std::vector<uint8_t> head = FileType();
    Box(head, "moov", 200);
    const uint64_t headBytes = head.size();
    Box(head, "mdat", mediaData, 1);
    std::vector<uint8_t> disk(2 * kWindow, 0);
    Place(disk, 0, head);
    std::vector<uint8_t> free;
    Box(free, "free", 16);
    // The free box sits where a 32-bit size would land. mediaData's low 32 bits are 1636, so it is
    // placed at headBytes + 1636 = 224 + 1636 = 1860.
    Place(disk, headBytes + (mediaData & 0xFFFFFFFFu), free);
    const uint64_t jpgAt = 8 * kSector;
    const std::vector<uint8_t> jpg = ReadFixture("jfif.jpg");
    Place(disk, jpgAt, jpg);
    // Only the picture at sector 8 (byte 4096) is carved.
    EXPECT_EQ(Carve(*Mp4Registry(), disk), (std::vector<tagCarvedFile>{{8, jpg.size(), "IMG_8.jpg"}}));

    // The deep scan's last pass ends the walk waiting past the disk:
    // unconfirmed, with the whole 64-bit size it walked.
    CDRRefPtr<IDRFileInfo> record = EndWalkWaitingPastTheDisk(CreateFileParserMp4, kMp4, disk);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetFileType(), 22u);
    // headBytes was taken before the mdat box was added, and Box counts its 16-byte header in the
    // length, so the size is 224 + mediaData.
    EXPECT_EQ(record->GetFileSize(), headBytes + mediaData);
}

}  // namespace
}  // namespace NORV
