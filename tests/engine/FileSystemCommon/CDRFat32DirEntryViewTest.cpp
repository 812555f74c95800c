/*
 * Checks CDRFat32DirEntryView on a 32-byte short entry and on a long-name entry, and that Check
 * refuses fewer than 32 bytes. The short entry shows that FirstCluster joins a high word at byte
 * 20 with a low word at byte 26. The long entry shows that its 13 UTF-16 units come back in order
 * from three separate stretches of the entry.
 */
#include "FileSystemCommon/CDRFat32DirEntryView.h"

#include <gtest/gtest.h>

#include <vector>

#include "PutBytes.h"

namespace NORV {
namespace {

TEST(CDRFat32DirEntryViewTest, ReadsShortAndLongForms)
{
    std::vector<uint8_t> entry(32, 0);
    PutLe16(entry, 20, 0x0012);
    PutLe16(entry, 26, 0x3456);
    PutLe32(entry, 28, 99);
    // Attribute 0x10 marks a folder.
    entry[11] = 0x10;
    std::optional<CDRFat32DirEntryView> view = CDRFat32DirEntryView::From(ByteSpan(entry));
    ASSERT_TRUE(view);
    // High word 0x0012 and low word 0x3456 give 0x00123456.
    EXPECT_EQ(view->FirstCluster(), 0x00123456u);
    EXPECT_EQ(view->FileSizeBytes(), 99u);
    EXPECT_TRUE(view->IsFolder());

    // Units sit at bytes 1-10, 14-25 and 28-31.
    std::vector<uint8_t> longEntry(32, 0);
    longEntry[11] = CDRFat32DirEntryView::kAttrLongName;
    const size_t offsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    // Each unit is a distinct letter, so a unit read from a wrong offset or in the wrong order
    // fails the loop below.
    for (uint16_t k = 0; k < 13; ++k) PutLe16(longEntry, offsets[k], static_cast<uint16_t>('a' + k));
    view = CDRFat32DirEntryView::From(ByteSpan(longEntry));
    ASSERT_TRUE(view);
    uint16_t units[13];
    view->LongNameUnits(units);
    for (uint16_t k = 0; k < 13; ++k) EXPECT_EQ(units[k], 'a' + k);
    EXPECT_TRUE(view->IsLongName());
}

TEST(CDRFat32DirEntryViewTest, NeedsThirtyTwoBytes)
{
    const std::vector<uint8_t> entry(32, 0);
    EXPECT_EQ(CDRFat32DirEntryView::Check(ByteSpan(entry.data(), 31)), eFat32DirEntryCheck::TooShort);
    EXPECT_EQ(CDRFat32DirEntryView::Check(ByteSpan()), eFat32DirEntryCheck::TooShort);
    EXPECT_EQ(CDRFat32DirEntryView::Check(ByteSpan(entry)), eFat32DirEntryCheck::Ok);
}

}  // namespace
}  // namespace NORV
