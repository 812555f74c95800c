/*
 * Checks a reader of a JPEG start-of-frame segment: marker, 16-bit length, precision, height,
 * width, component count, then three-byte component records of id, packed sampling factors and
 * table. Tests read a valid frame back, and check that bad counts or cut-off bytes name the
 * matching rule.
 */
#include "FileParser/CDRJpegFrameView.h"

#include <gtest/gtest.h>

#include <vector>

namespace NORV {
namespace {

// SOF0 of 100 x 80, three components sampled 2x2, 1x1, 1x1.
std::vector<uint8_t> Frame()
{
    // Length 0x11 = 17 plus the 2 marker bytes gives 19 SegmentBytes. 0x22 packs horizontal 2 and
    // vertical 2, high nibble first.
    return {0xFF, 0xC0, 0x00, 0x11, 8, 0, 80, 0, 100, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
}

TEST(CDRJpegFrameViewTest, ReadsTheFrame)
{
    const std::vector<uint8_t> bytes = Frame();
    const std::optional<CDRJpegFrameView> view = CDRJpegFrameView::From(ondisk::ByteSpan(bytes));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->SegmentBytes(), 19u);
    EXPECT_EQ(view->Height(), 80u);
    EXPECT_EQ(view->Width(), 100u);
    EXPECT_EQ(view->Components(), 3u);
    EXPECT_EQ(view->ComponentId(2), 3u);
    EXPECT_EQ(view->Horizontal(0), 2u);
    EXPECT_EQ(view->Vertical(1), 1u);
}

TEST(CDRJpegFrameViewTest, NamesTheRuleADamagedFrameBreaks)
{
    struct Case {
        const char* why;
        uint8_t components;
        size_t keep;
        eJpegFrameCheck expected;
    };
    const Case cases[] = {
        {"no components", 0, 19, eJpegFrameCheck::BadComponentCount},
        {"five components", 5, 19, eJpegFrameCheck::BadComponentCount},
        {"four components (CMYK)", 4, 22, eJpegFrameCheck::Ok},
        {"component records past the bytes", 3, 18, eJpegFrameCheck::ComponentsCutShort},
        {"cut before the count", 3, 9, eJpegFrameCheck::TooShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = Frame();
        // Padding to 22 = 10 + 4 * 3 bytes leaves room for a fourth component record. The resize
        // to keep then cuts back: 18 drops the last byte of the third record, and 9 drops the
        // count itself.
        bytes.resize(22, 0);
        bytes[9] = c.components;
        bytes.resize(c.keep);
        EXPECT_EQ(CDRJpegFrameView::Check(ondisk::ByteSpan(bytes)), c.expected);
    }
}

}  // namespace
}  // namespace NORV
