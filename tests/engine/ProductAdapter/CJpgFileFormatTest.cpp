/*
 * Checks the JPEG rename handler against small JPEG images built in memory, comparing the name it
 * returns and the times and size it leaves in the record. Each case writes its image under the
 * fixed name IMG_12.jpg through RenameTestFile and runs CreateJpgRename. The expected names put
 * comment text first, then the EXIF make and model joined without spaces, then the old name. Later
 * tests cover EXIF dates, text offsets that lead outside the APP1 payload, and files of 2 GiB or
 * more.
 */
#include "ProductAdapter/CJpgFileFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CalendarTicks.h"
#include "MetadataImages.h"
#include "RenameTestFile.h"

using namespace NORV;

namespace {

// TIFF tag numbers used as keys when building EXIF blocks: make, model, modify date and original
// date.
constexpr uint16_t kMake = 271;
constexpr uint16_t kModel = 272;
constexpr uint16_t kDateTime = 306;
constexpr uint16_t kDateTimeOriginal = 36867;

// The expected results read make and model as "CanonEOS5D" with the space dropped, DateTime as the
// modify time and DateTimeOriginal as the create time.
Bytes CanonExif()
{
    return ExifSegment(BuildTiff(false, {{kMake, "Canon"}, {kModel, "EOS 5D"}, {kDateTime, "2019:05:04 13:22:10"}},
                                 {{kDateTimeOriginal, "2018:12:31 23:59:58"}}));
}

// One table row: a label that SCOPED_TRACE prints on failure, the whole file image, and the name
// the handler must return.
struct tagJpgCase {
    const char* why;
    Bytes file;
    std::string expected;
};

TEST(CJpgFileFormatTest, CommentsAndExifNameTheFile)
{
    // An APP1 segment whose payload begins with the XMP namespace rather than an EXIF header; the
    // expected result shows that placing it first stops the EXIF segment after it from being read.
    const Bytes xmp = JpegSegment(0xE1, ToBytes("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>"));
    // The comment follows a complete image, so it comes after the start of scan and must not be
    // used.
    const Bytes scanThenComment = Concat({BuildJpeg({}), CommentSegment("Late")});
    Bytes fourComponents = BuildJpeg({});
    // After SOI (2 bytes) and APP0 (18): the frame, its component count at 9.
    fourComponents[20 + 9] = 4;
    // Adds a 6-byte COM segment holding "Late" (its length field of 6 counts itself plus the four
    // letters) at offset 39, right after the frame. The frame's length still fits three
    // components, so the handler must stop at the frame and never reach "Late".
    fourComponents.insert(fourComponents.begin() + 20 + 19, {0xFF, 0xFE, 0, 6, 'L', 'a', 't', 'e'});
    // clang-format off
    const tagJpgCase kCases[] = {
        {"comment", BuildJpeg({CommentSegment("My Photo")}), "MyPhoto_IMG_12.jpg"},
        {"comment of 40 letters", BuildJpeg({CommentSegment(std::string(40, 'c'))}),
         std::string(30, 'c') + "_IMG_12.jpg"},
        {"blank comment, then a comment", BuildJpeg({CommentSegment("   "), CommentSegment("Second")}),
         "Second_IMG_12.jpg"},
        {"comment starting with NUL, then a comment",
         BuildJpeg({CommentSegment(std::string("\0abc", 4)), CommentSegment("Second")}), "Second_IMG_12.jpg"},
        {"only the first comment", BuildJpeg({CommentSegment("First"), CommentSegment("Second")}),
         "First_IMG_12.jpg"},
        {"EXIF then comment", BuildJpeg({CanonExif(), CommentSegment("Trip")}), "Trip_CanonEOS5D_IMG_12.jpg"},
        {"XMP takes the APP1 turn", BuildJpeg({xmp, CanonExif()}), "IMG_12.jpg"},
        {"8-bit Latin comment", BuildJpeg({CommentSegment("Caf\xE9")}), "Caf\xC3\xA9_IMG_12.jpg"},
        {"UTF-8 comment cut before a split character",
         BuildJpeg({CommentSegment(std::string(29, 'a') + "\xC3\xA9")}), std::string(29, 'a') + "_IMG_12.jpg"},
        {"comment after the start of scan", scanThenComment, "IMG_12.jpg"},
        {"frame of four components ends the walk", fourComponents, "IMG_12.jpg"},
        {"fill bytes before a comment",
         Concat({{0xFF, 0xD8}, Bytes(700, 0xFF), {0xFE, 0, 5, 'F', 'i', 'l'}, BuildJpeg({})}), "Fil_IMG_12.jpg"},
        {"no metadata", BuildJpeg({}), "IMG_12.jpg"},
        {"two bytes", {0xFF, 0xD8}, "IMG_12.jpg"},
        {"bytes that start no marker", Bytes(600, 0x41), "IMG_12.jpg"},
    };
    // clang-format on
    for (const tagJpgCase& c : kCases) {
        // All cases share one loop, so the trace label shows which case failed.
        SCOPED_TRACE(c.why);
        RenameTestFile file("IMG_12.jpg", c.file);
        // Taken together, the cases require that comment text is cut to 30 bytes and then back to
        // a whole UTF-8 character, that an 8-bit Latin comment is converted to UTF-8, that blank
        // or NUL-leading comments are skipped, and that only the first usable comment is taken.
        EXPECT_EQ(file.RunHandler(CreateJpgRename), c.expected);
    }
}

TEST(CJpgFileFormatTest, ExifDatesSetTheTimesAndTheRecordKeepsItsSize)
{
    const Bytes jpeg = BuildJpeg({CanonExif()});
    RenameTestFile file("IMG_12.jpg", jpeg);
    EXPECT_EQ(file.RunHandler(CreateJpgRename), "CanonEOS5D_IMG_12.jpg");
    // Naming must not change the size the record holds, which stays the length of the image.
    EXPECT_EQ(file.record->GetFileSize(), jpeg.size());
    EXPECT_EQ(file.record->GetCreateTime(), TicksOf(2018, 12, 31, 23, 59, 58));
    EXPECT_EQ(file.record->GetModifyTime(), TicksOf(2019, 5, 4, 13, 22, 10));
}

TEST(CJpgFileFormatTest, ExifOffsetsStayInsideTheSegment)
{
    // The text offset points past the APP1 payload, into the bytes after it:
    // the TIFF handler reads only the payload, so nothing is found.
    Bytes tiff = BuildTiff(false, {{kMake, "Canon"}});
    // Overwrites the value offset of the first directory entry: an 8-byte header, a 2-byte entry
    // count, and 8 bytes into the entry give 18.
    tiff[18] = 0x00;
    tiff[19] = 0x01;  // text at 256, beyond the 32-byte block
    // The 300-byte comment after the EXIF segment places real bytes at the offset, so a read past
    // the segment would find text instead of running off the file.
    RenameTestFile file("IMG_12.jpg", BuildJpeg({ExifSegment(tiff), CommentSegment(std::string(300, 'z'))}));
    // Only the comment, cut to 30 bytes, reaches the name, which shows the make was not read.
    EXPECT_EQ(file.RunHandler(CreateJpgRename), std::string(30, 'z') + "_IMG_12.jpg");
}

TEST(CJpgFileFormatTest, FilesOfTwoGibibytesOrMoreAreSkipped)
{
    RenameTestFile file("IMG_12.jpg", BuildJpeg({CommentSegment("Big")}));
    // 0x80000000 is exactly 2 GiB, so the name must stay unchanged and the size must stay as set.
    file.record->SetFileSize(0x80000000ull);
    EXPECT_EQ(file.RunHandler(CreateJpgRename), "IMG_12.jpg");
    EXPECT_EQ(file.record->GetFileSize(), 0x80000000ull);
}

}  // namespace
