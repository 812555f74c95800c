/*
 * Checks a reader of icon directories: a 6-byte header of reserved word, type and entry count,
 * then 16-byte entries with width, height, a reserved byte, planes, bits per pixel, image size and
 * image offset. Directory builds a valid two-entry directory. Each test either reads fields back
 * through From, or damages one field and expects Check to name the rule it breaks.
 */
#include "FileParser/CDRIconDirectoryView.h"

#include <gtest/gtest.h>

#include <vector>

#include "PutBytes.h"

namespace NORV {
namespace {

// Two entries: 16 x 16 of 1128 bytes at 38, 32 x 32 of 4264 bytes at 1166.
std::vector<uint8_t> Directory()
{
    // 6 header bytes plus two 16-byte entries make 38 bytes, which is the DirectoryBytes value and
    // the first image's offset; no image bytes follow.
    std::vector<uint8_t> bytes(6 + 32, 0);
    PutLe16(bytes, 2, 1);
    PutLe16(bytes, 4, 2);
    const uint32_t sizes[] = {1128, 4264};
    const uint32_t offsets[] = {38, 1166};
    for (int i = 0; i < 2; ++i) {
        const size_t entry = 6 + 16 * i;
        // Width and height are 16 << 0 = 16 for the first entry and 16 << 1 = 32 for the second.
        bytes[entry] = bytes[entry + 1] = static_cast<uint8_t>(16 << i);
        PutLe16(bytes, entry + 4, 1);
        PutLe32(bytes, entry + 8, sizes[i]);
        PutLe32(bytes, entry + 12, offsets[i]);
    }
    return bytes;
}

TEST(CDRIconDirectoryViewTest, ReadsTheEntries)
{
    const std::vector<uint8_t> bytes = Directory();
    const std::optional<CDRIconDirectoryView> view = CDRIconDirectoryView::From(ondisk::ByteSpan(bytes));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Count(), 2u);
    EXPECT_EQ(view->DirectoryBytes(), 38u);
    // Entry 1 starts at byte 22, so these read the second entry's size and offset.
    EXPECT_EQ(view->ImageBytes(1), 4264u);
    EXPECT_EQ(view->ImageOffset(1), 1166u);
}

TEST(CDRIconDirectoryViewTest, NamesTheRuleADamagedDirectoryBreaks)
{
    struct Case {
        const char* why;
        size_t offset;
        size_t width;
        uint32_t value;
        eIconDirectoryCheck expected;
    };
    // A count of 3 needs 6 + 3 * 16 = 54 bytes, not 38. A second image at 1167 starts one past the
    // first image's end, 38 + 1128 = 1166. A second image at 38 overlaps the first entirely and is
    // still accepted.
    const Case cases[] = {
        {"reserved not 0", 0, 2, 1, eIconDirectoryCheck::BadReserved},
        {"a cursor", 2, 2, 2, eIconDirectoryCheck::NotAnIcon},
        {"no images", 4, 2, 0, eIconDirectoryCheck::NoImages},
        {"more entries than bytes", 4, 2, 3, eIconDirectoryCheck::CutShort},
        {"first entry's reserved byte 7", 9, 1, 7, eIconDirectoryCheck::BadEntry},
        {"first entry of 2 planes", 10, 2, 2, eIconDirectoryCheck::BadEntry},
        {"second entry of 2 planes", 26, 2, 2, eIconDirectoryCheck::BadEntry},
        {"second entry's reserved byte unlike the first's", 25, 1, 0xFF, eIconDirectoryCheck::BadEntry},
        {"3 bits per pixel", 28, 2, 3, eIconDirectoryCheck::BadEntry},
        {"64 bits per pixel", 12, 2, 64, eIconDirectoryCheck::BadEntry},
        {"32 bits per pixel", 28, 2, 32, eIconDirectoryCheck::Ok},
        {"an empty image", 14, 4, 0, eIconDirectoryCheck::BadImage},
        {"an image of 199 MB", 30, 4, 199000000, eIconDirectoryCheck::BadImage},
        {"an image of 4 MiB and one byte", 30, 4, (4u << 20) + 1, eIconDirectoryCheck::BadImage},
        {"an image inside the directory", 18, 4, 37, eIconDirectoryCheck::BadImage},
        {"an image far behind the others", 34, 4, 0x0C000000, eIconDirectoryCheck::BadImage},
        {"an image one byte past the others' span", 34, 4, 1167, eIconDirectoryCheck::BadImage},
        {"two images sharing their bytes", 34, 4, 38, eIconDirectoryCheck::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = Directory();
        // Patches c.width bytes at c.offset of a fresh directory. Bytes 6 to 21 are the first
        // entry and 22 to 37 the second, so 9/25 are the reserved bytes, 10/26 the planes, 12/28
        // the bits per pixel, 14/30 the sizes and 18/34 the offsets.
        PutLe(bytes, c.offset, c.value, c.width);
        EXPECT_EQ(CDRIconDirectoryView::Check(ondisk::ByteSpan(bytes)), c.expected);
    }
    // Five bytes cannot hold the 6-byte header.
    const std::vector<uint8_t> cut(5, 0);
    EXPECT_EQ(CDRIconDirectoryView::Check(ondisk::ByteSpan(cut)), eIconDirectoryCheck::TooShort);
    // Some writers put 0xFF in every entry's reserved byte.
    std::vector<uint8_t> marked = Directory();
    // Unlike the case where only the second entry's reserved byte is 0xFF, both entries agree
    // here, and the directory passes.
    marked[9] = marked[25] = 0xFF;
    EXPECT_EQ(CDRIconDirectoryView::Check(ondisk::ByteSpan(marked)), eIconDirectoryCheck::Ok);
}

TEST(CDRIconDirectoryViewTest, TheFileEndsWithItsLastImage)
{
    std::vector<uint8_t> bytes = Directory();
    // The second image first, the first behind it.
    PutLe32(bytes, 18, 38 + 4264);
    // Image 1 moves to 4302, where image 2 now ends, and image 2 moves to 38.
    PutLe32(bytes, 34, 38);
    const std::optional<CDRIconDirectoryView> view = CDRIconDirectoryView::From(ondisk::ByteSpan(bytes));
    ASSERT_TRUE(view);
    // FileBytes is the largest image end, not the last entry's: image 1 ends at 4302 + 1128 =
    // 5430.
    EXPECT_EQ(view->FileBytes(), 38u + 1128 + 4264);
}

}  // namespace
}  // namespace NORV
