/*
 * Checks the TIFF rename handler against files that BuildTiff assembles in memory, in both byte
 * orders where that matters. Each test wraps the bytes in a RenameTestFile, runs the handler made
 * by CreateTiffRename, and reads back the new name and the record's modify and create times. Names
 * come from text tags of the first directory followed by the old name; times come from DateTime in
 * the first directory and DateTimeOriginal in the second. Damaged counts and offsets must either
 * leave the name as it was or still be read within the file.
 */
#include "ProductAdapter/CTiffFileFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CalendarTicks.h"
#include "MetadataImages.h"
#include "RenameTestFile.h"

using namespace NORV;

namespace {

// Standard TIFF tag numbers: DocumentName, ImageDescription, Make, Model, Software and DateTime,
// plus the Exif DateTimeOriginal.
constexpr uint16_t kDocumentName = 269;
constexpr uint16_t kDescription = 270;
constexpr uint16_t kMake = 271;
constexpr uint16_t kModel = 272;
constexpr uint16_t kSoftware = 305;
constexpr uint16_t kDateTime = 306;
constexpr uint16_t kDateTimeOriginal = 36867;

// One naming case: a trace label, the text entries of the first directory, and the name the
// handler is expected to give "1234.tif".
struct tagTiffNameCase {
    const char* why;
    std::vector<tagTiffText> first;
    std::string expected;
};

// The cases fix the priority DocumentName, then Description, then Make joined to Model, then
// Software. Blanks are dropped and the title is capped at 30 bytes without splitting a UTF-8
// sequence, so 29 'a' plus a two-byte 'é' keeps only the 29 'a'.
TEST(CTiffFileFormatTest, TitleIsChosenInOrderWithoutBlanksInBothByteOrders)
{
    const std::string forty(40, 'x');
    // clang-format off
    const tagTiffNameCase kCases[] = {
        {"maker and model joined", {{kMake, "NIKON CORPORATION"}, {kModel, "NIKON D70"}},
         "NIKONCORPORATIONNIKOND70_1234.tif"},
        {"document name wins",
         {{kSoftware, "Editor"}, {kMake, "Canon"}, {kDescription, "Beach"}, {kDocumentName, "Scan 7"}},
         "Scan7_1234.tif"},
        {"description before maker", {{kMake, "Canon"}, {kDescription, "Beach day"}}, "Beachday_1234.tif"},
        {"software last", {{kSoftware, "Photo Tool 2"}}, "PhotoTool2_1234.tif"},
        {"title cut to 30 bytes", {{kDocumentName, forty}}, std::string(30, 'x') + "_1234.tif"},
        {"short text kept in the entry itself", {{kMake, "HP"}}, "HP_1234.tif"},
        {"UTF-8 accents stay UTF-8", {{kDescription, "Caf\xC3\xA9"}}, "Caf\xC3\xA9_1234.tif"},
        {"8-bit Latin text becomes UTF-8", {{kDescription, "Caf\xE9"}}, "Caf\xC3\xA9_1234.tif"},
        {"a character across the cut is left out", {{kDocumentName, std::string(29, 'a') + "\xC3\xA9"}},
         std::string(29, 'a') + "_1234.tif"},
        {"blanks only", {{kDescription, "   "}}, "1234.tif"},
        {"nothing to name by", {{kDateTime, "2019:05:04 13:22:10"}}, "1234.tif"},
    };
    // clang-format on
    for (const bool big : {false, true}) {
        for (const tagTiffNameCase& c : kCases) {
            SCOPED_TRACE(std::string(c.why) + (big ? " (big-endian)" : " (little-endian)"));
            // "HP" plus its terminator is 3 bytes, so it fits in the entry's own 4-byte value
            // field rather than at an offset.
            RenameTestFile file("1234.tif", BuildTiff(big, c.first));
            EXPECT_EQ(file.RunHandler(CreateTiffRename), c.expected);
        }
    }
}

TEST(CTiffFileFormatTest, DatesOfBothDirectoriesSetTheTimes)
{
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        RenameTestFile file("1234.tif", BuildTiff(big, {{kMake, "Canon"}, {kDateTime, "2019:05:04 13:22:10"}},
                                                  {{kDateTimeOriginal, "2018:12:31 23:59:58"}}));
        EXPECT_EQ(file.RunHandler(CreateTiffRename), "Canon_1234.tif");
        // The modify time comes from DateTime in the first directory and the create time from
        // DateTimeOriginal in the second; TicksOf gives the expected tick counts.
        EXPECT_EQ(file.record->GetModifyTime(), TicksOf(2019, 5, 4, 13, 22, 10));
        EXPECT_EQ(file.record->GetCreateTime(), TicksOf(2018, 12, 31, 23, 59, 58));
    }
}

TEST(CTiffFileFormatTest, InvalidDatesSetNothing)
{
    // Each date is out of range in one field (month 13, day 0, February 30, hour 24) or is not a
    // date at all.
    const char* const kDates[] = {"2019:13:04 13:22:10", "2019:05:00 13:22:10", "2019:02:30 10:00:00",
                                  "2019:05:04 24:00:00", "not a date at all"};
    for (const char* date : kDates) {
        SCOPED_TRACE(date);
        RenameTestFile file("1234.tif", BuildTiff(false, {{kDateTime, date}}, {{kDateTimeOriginal, date}}));
        // The preset values 7 and 8 show that a rejected date writes nothing.
        file.record->SetModifyTime(7);
        file.record->SetCreateTime(8);
        file.RunHandler(CreateTiffRename);
        EXPECT_EQ(file.record->GetModifyTime(), 7u);
        EXPECT_EQ(file.record->GetCreateTime(), 8u);
    }
}

TEST(CTiffFileFormatTest, PresetFlagsKeepTheirFieldsUnread)
{
    RenameTestFile file("1234.tif", BuildTiff(false, {{kMake, "Canon"}}, {{kDateTimeOriginal, "2018:12:31 23:59:58"}}));
    file.record->SetCreateTime(8);
    CDRRefPtr<IRenameFile> handler = CDRRefPtr<IRenameFile>::Adopt(CreateTiffRename());
    handler->Init(file.record.Get(), file.stream.Get());
    // Flags set beforehand mark the maker and time taken as already found, so neither field is
    // read.
    handler->SetCheckNum(kTiffFoundTimeTaken | kTiffFoundMaker);
    handler->RenameFile(32);
    EXPECT_EQ(file.Name(), "1234.tif");
    EXPECT_EQ(file.record->GetCreateTime(), 8u);
}

struct tagDamageCase {
    const char* why;
    size_t offset;
    std::vector<uint8_t> bytes;
    const char* expected;
};

TEST(CTiffFileFormatTest, DamagedStructuresLeaveTheNameOrStayInBounds)
{
    // II 42, directory at 8: maker "Canon" at entry 0; text at the end.
    const Bytes valid = BuildTiff(false, {{kMake, "Canon"}});
    // The header is 8 bytes and the entry count 2, so the first entry starts at 10. Its type is at
    // +2, its count at +4 and its value or offset at +8.
    const size_t entry = 10;
    const tagDamageCase kCases[] = {
        {"bad magic", 2, {43}, "1234.tif"},
        {"directory offset past the end", 4, {0xF0, 0xFF, 0, 0}, "1234.tif"},
        {"directory with no entries", 8, {0, 0}, "1234.tif"},
        // The first entry is still read from the directory's start.
        {"entry count far above the file", 8, {0xFF, 0xFF}, "Canon_1234.tif"},
        {"text count of 1025", entry + 4, {0x01, 0x04, 0, 0}, "1234.tif"},
        {"text count of all ones", entry + 4, {0xFF, 0xFF, 0xFF, 0xFF}, "1234.tif"},
        {"text offset past the end", entry + 8, {0xF0, 0xFF, 0xFF, 0xFF}, "1234.tif"},
        {"text of another type", entry + 2, {3, 0}, "1234.tif"},
    };
    for (const tagDamageCase& c : kCases) {
        SCOPED_TRACE(c.why);
        Bytes bytes = valid;
        // Overwrites the valid file at the case's offset; the cast allows the iterator arithmetic.
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(c.offset));
        RenameTestFile file("1234.tif", bytes);
        EXPECT_EQ(file.RunHandler(CreateTiffRename), c.expected);
    }
}

TEST(CTiffFileFormatTest, ShortFilesAndUnknownExtensionsAreLeftAlone)
{
    // The header is whole, but its directory offset 0x40 lies past this 8-byte file.
    RenameTestFile eight("1234.tif", {'I', 'I', 42, 0, 0x40, 0, 0, 0});
    EXPECT_EQ(eight.RunHandler(CreateTiffRename), "1234.tif");
    RenameTestFile noExtension("1234", BuildTiff(false, {{kMake, "Canon"}}));
    EXPECT_EQ(noExtension.RunHandler(CreateTiffRename), "1234");
}

TEST(CTiffFileFormatTest, ExifDirectoryPointingBackIsWalkedOnce)
{
    // The directory is at 8, its count takes 2 bytes and one 12-byte entry follows, so the second
    // entry's value field starts at 8 + 2 + 12 + 8 = 30.
    Bytes bytes = BuildTiff(false, {{kDateTime, "2019:05:04 13:22:10"}}, {{kDateTimeOriginal, "2018:12:31 23:59:58"}});
    // The pointer entry is the second of the first directory; aim it at that directory.
    const size_t pointerValue = 8 + 2 + 12 + 8;
    // Writes 8 in little-endian order, so the Exif pointer leads back to the first directory.
    bytes[pointerValue] = 8;
    bytes[pointerValue + 1] = bytes[pointerValue + 2] = bytes[pointerValue + 3] = 0;
    RenameTestFile file("1234.tif", bytes);
    file.RunHandler(CreateTiffRename);
    EXPECT_EQ(file.record->GetModifyTime(), TicksOf(2019, 5, 4, 13, 22, 10));
    // The Exif directory can no longer be reached, and the one directory read has no
    // DateTimeOriginal, so the create time stays 0.
    EXPECT_EQ(file.record->GetCreateTime(), 0u);
}

}  // namespace
