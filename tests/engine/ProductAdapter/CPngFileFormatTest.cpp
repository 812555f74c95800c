/*
 * Checks the PNG rename handler on images built from chunk lists by BuildPng, comparing the
 * returned name, the create time and size left in the record, and the zlib helper used for
 * compressed text. The table test shows which text keywords name the file and which wins, the
 * length limit, how compressed and international text is read, and that an eXIf make follows the
 * title. Later tests cover CreationTime parsing, when the chunk walk stops, damaged files, and the
 * output bound of unCompressPngTxt.
 */
#include "ProductAdapter/CPngFileFormat.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "CalendarTicks.h"
#include "MetadataImages.h"
#include "RenameTestFile.h"

using namespace NORV;

namespace {

// TIFF tag numbers for the make and the original date inside the eXIf chunk.
constexpr uint16_t kMake = 271;
constexpr uint16_t kDateTimeOriginal = 36867;

struct tagPngCase {
    const char* why;
    std::vector<Bytes> chunks;
    std::string expected;
};

TEST(CPngFileFormatTest, TextChunksNameTheFile)
{
    const Bytes exif = PngChunk("eXIf", BuildTiff(true, {{kMake, "Canon"}}));
    // clang-format off
    const tagPngCase kCases[] = {
        {"title", {PngText("Title", "Holiday")}, "Holiday_IMAGE_5.png"},
        {"title of 40 bytes", {PngText("Title", std::string(40, 't'))}, std::string(32, 't') + "_IMAGE_5.png"},
        {"title before description", {PngText("Description", "Desc"), PngText("Title", "Tit")}, "Tit_IMAGE_5.png"},
        {"description alone", {PngText("Description", "Desc")}, "Desc_IMAGE_5.png"},
        {"comment alone", {PngText("Comment", "Note")}, "Note_IMAGE_5.png"},
        {"author alone names nothing", {PngText("Author", "Ann")}, "IMAGE_5.png"},
        {"first non-empty title", {PngText("Title", ""), PngText("Title", "One"), PngText("Title", "Two")},
         "One_IMAGE_5.png"},
        {"keywords match whole and exactly", {PngText("title", "a"), PngText("Titles", "b")}, "IMAGE_5.png"},
        {"a chunk type outside the lists ends the walk", {PngChunk("acTL", Bytes(8, 0)), PngText("Title", "T")},
         "IMAGE_5.png"},
        {"compressed comment", {PngCompressedText("Comment", "Nice picture")}, "Nice picture_IMAGE_5.png"},
        {"compressed text of 100 KiB", {PngCompressedText("Comment", std::string(100 * 1024, 'w'))},
         std::string(32, 'w') + "_IMAGE_5.png"},
        {"compressed text above 1 MiB", {PngCompressedText("Comment", std::string(0x100001, 'w'))}, "IMAGE_5.png"},
        {"international title", {PngInternationalText("Title", "\xC3\x89t\xC3\xA9")}, "\xC3\x89t\xC3\xA9_IMAGE_5.png"},
        {"compressed international title", {PngInternationalText("Title", "Zipped", true)}, "Zipped_IMAGE_5.png"},
        {"8-bit Latin title", {PngText("Title", "Caf\xE9")}, "Caf\xC3\xA9_IMAGE_5.png"},
        {"title cut before a split character", {PngText("Title", std::string(31, 'a') + "\xC3\xA9")},
         std::string(31, 'a') + "_IMAGE_5.png"},
        {"a NUL inside the text starts a further pair",
         {PngChunk("tEXt", Concat({ToBytes("Author"), {0}, ToBytes("Ann"), {0}, ToBytes("Title"), {0},
                                   ToBytes("Inner")}))},
         "Inner_IMAGE_5.png"},
        {"EXIF chunk", {exif}, "Canon_IMAGE_5.png"},
        {"title goes in front of the EXIF name", {exif, PngText("Title", "T")}, "T_Canon_IMAGE_5.png"},
        {"zTXt that does not inflate", {PngChunk("zTXt", Concat({ToBytes("Title"), {0, 0, 0x78, 0x9C, 0xFF, 0xFF}}))},
         "IMAGE_5.png"},
    };
    // clang-format on
    for (const tagPngCase& c : kCases) {
        SCOPED_TRACE(c.why);
        RenameTestFile file("IMAGE_5.png", BuildPng(c.chunks));
        // The cases require the following: Title beats an earlier Description, only the first
        // non-empty Title is taken, and Author names nothing. Keywords match whole and by case,
        // and an unlisted chunk type ends the walk. Text is cut to 32 bytes and back to a whole
        // UTF-8 character, and 8-bit Latin text becomes UTF-8. Compressed text of 100 KiB is read,
        // but text of 0x100001 bytes (one byte over 1 MiB) is not.
        EXPECT_EQ(file.RunHandler(CreatePngRename), c.expected);
    }
}

TEST(CPngFileFormatTest, CreationTimeIsTheFirstValidOne)
{
    // The first value has month 13, "Creation Time" is not the keyword, and the third value is the
    // first valid one, so the later 2016 value must not replace it.
    RenameTestFile file(
        "IMAGE_5.png",
        BuildPng({PngText("CreationTime", "2019-13-04T10:20:30"), PngText("Creation Time", "2017-01-01T00:00:00"),
                  PngText("CreationTime", "2019-05-04T10:20:30"), PngText("CreationTime", "2016-05-04T10:20:30")}));
    // CreationTime sets only the time, so the name stays unchanged.
    EXPECT_EQ(file.RunHandler(CreatePngRename), "IMAGE_5.png");
    EXPECT_EQ(file.record->GetCreateTime(), TicksOf(2019, 5, 4, 10, 20, 30));
}

TEST(CPngFileFormatTest, WalkStopsOnceTitleAndTimeAreKnown)
{
    const Bytes exif =
        PngChunk("eXIf", BuildTiff(false, {{kMake, "Canon"}}, {{kDateTimeOriginal, "2000:01:01 00:00:00"}}));
    // With both title and time known, the eXIf chunk after them is not read: the name lacks
    // "Canon" and the time stays 2019, not 2000.
    RenameTestFile file("IMAGE_5.png",
                        BuildPng({PngText("Title", "T"), PngText("CreationTime", "2019-05-04T10:20:30"), exif}));
    EXPECT_EQ(file.RunHandler(CreatePngRename), "T_IMAGE_5.png");
    EXPECT_EQ(file.record->GetCreateTime(), TicksOf(2019, 5, 4, 10, 20, 30));
}

TEST(CPngFileFormatTest, ExifKeepsAFoundCreationTimeAndTheRecordSize)
{
    const Bytes exif =
        PngChunk("eXIf", BuildTiff(false, {{kMake, "Canon"}}, {{kDateTimeOriginal, "2000:01:01 00:00:00"}}));
    // With no title, the walk reaches the eXIf chunk. Its make names the file, but its original
    // date must not replace the CreationTime found earlier.
    const Bytes png = BuildPng({PngText("CreationTime", "2019-05-04T10:20:30"), exif});
    RenameTestFile file("IMAGE_5.png", png);
    EXPECT_EQ(file.RunHandler(CreatePngRename), "Canon_IMAGE_5.png");
    EXPECT_EQ(file.record->GetCreateTime(), TicksOf(2019, 5, 4, 10, 20, 30));
    EXPECT_EQ(file.record->GetFileSize(), png.size());
}

TEST(CPngFileFormatTest, DamagedFilesKeepTheirName)
{
    Bytes noSignature = BuildPng({PngText("Title", "T")});
    noSignature[1] = 'X';
    Bytes hugeLength = BuildPng({PngText("Title", "T")});
    // The 8-byte signature plus a 25-byte IHDR chunk (length 4, type 4, data 13, CRC 4) put the
    // next length at 33. PNG lengths are big-endian, so 0x7F in the top byte makes the length far
    // larger than the file.
    hugeLength[33] = 0x7F;  // length of the chunk after IHDR
    Bytes truncated = BuildPng({PngText("Title", "Holiday")});
    // Keeps the signature, IHDR and 10 bytes of the tEXt chunk.
    truncated.resize(8 + 25 + 10);
    const Bytes kFiles[] = {noSignature, hugeLength, truncated, Bytes{0x89, 'P'}};
    for (const Bytes& bytes : kFiles) {
        RenameTestFile file("IMAGE_5.png", bytes);
        EXPECT_EQ(file.RunHandler(CreatePngRename), "IMAGE_5.png");
    }
}

TEST(CPngFileFormatTest, InflationIsBoundedByTheDestination)
{
    const std::string text(5000, 'q');
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    Bytes zlib(size);
    ASSERT_EQ(compress2(zlib.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9), Z_OK);
    // Skips the two-byte zlib header, so the helper receives the deflate data that follows it.
    const unsigned char* deflate = zlib.data() + 2;
    const unsigned long deflateBytes = size - 2;

    Bytes out(6000, 0);
    // room goes in as the space available and comes back as the bytes written, 5000 here.
    unsigned long room = out.size();
    EXPECT_EQ(unCompressPngTxt(out.data(), &room, deflate, deflateBytes), Z_OK);
    EXPECT_EQ(room, text.size());
    EXPECT_EQ(std::string(out.begin(), out.begin() + 5000), text);

    room = 4000;
    // 4000 bytes of room is less than the 5000 the text needs, so the helper must fail rather than
    // write past the room it was given.
    EXPECT_EQ(unCompressPngTxt(out.data(), &room, deflate, deflateBytes), Z_BUF_ERROR);
    room = out.size();
    // Half of the deflate data is a cut stream and must give Z_DATA_ERROR.
    EXPECT_EQ(unCompressPngTxt(out.data(), &room, deflate, deflateBytes / 2), Z_DATA_ERROR);
}

}  // namespace
