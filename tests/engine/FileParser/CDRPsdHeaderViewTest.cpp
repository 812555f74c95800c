/*
 * Checks a reader of a PSD header: signature, version, reserved bytes, channel count, height,
 * width, depth and a colour-mode section length. Header builds a valid version-1 header. Tests
 * read it back through From, then patch one field at a time and expect Check to name the rule
 * broken. The cases include the wider size limit that version 2 allows.
 */
#include "FileParser/CDRPsdHeaderView.h"

#include <gtest/gtest.h>

#include <vector>

#include "PutBytes.h"

namespace NORV {
namespace {

std::vector<uint8_t> Header()
{
    // Fields not written, such as bytes 6 to 11, stay zero.
    std::vector<uint8_t> bytes(CDRPsdHeaderView::kBytes, 0);
    std::copy_n("8BPS", 4, bytes.begin());
    PutBe16(bytes, 4, 1);
    PutBe16(bytes, 12, 3);
    PutBe32(bytes, 14, 20);
    PutBe32(bytes, 18, 24);
    PutBe16(bytes, 22, 8);
    PutBe32(bytes, 26, 768);
    return bytes;
}

TEST(CDRPsdHeaderViewTest, ReadsAValidHeader)
{
    const std::vector<uint8_t> bytes = Header();
    const std::optional<CDRPsdHeaderView> view = CDRPsdHeaderView::From(ondisk::ByteSpan(bytes));
    ASSERT_TRUE(view);
    // A version-1 header does not report itself as a large document.
    EXPECT_FALSE(view->IsLargeDocument());
    EXPECT_EQ(view->Channels(), 3u);
    EXPECT_EQ(view->Height(), 20u);
    EXPECT_EQ(view->Width(), 24u);
    EXPECT_EQ(view->Depth(), 8u);
    EXPECT_EQ(view->ColourModeBytes(), 768u);
}

TEST(CDRPsdHeaderViewTest, NamesTheRuleADamagedHeaderBreaks)
{
    struct Case {
        const char* why;
        size_t offset;
        size_t width;
        uint32_t value;
        ePsdHeaderCheck expected;
    };
    const Case cases[] = {
        {"another signature", 0, 4, 0x38425053 + 1, ePsdHeaderCheck::BadSignature},
        {"version 3", 4, 2, 3, ePsdHeaderCheck::BadVersion},
        {"no channels", 12, 2, 0, ePsdHeaderCheck::BadChannels},
        {"57 channels", 12, 2, 57, ePsdHeaderCheck::BadChannels},
        {"height 0", 14, 4, 0, ePsdHeaderCheck::BadSize},
        {"a PSD wider than 30,000", 18, 4, 30001, ePsdHeaderCheck::BadSize},
        {"width 2^31", 18, 4, 0x80000000u, ePsdHeaderCheck::BadSize},
        {"12 bits per channel", 22, 2, 12, ePsdHeaderCheck::BadDepth},
        {"a PSB may be 300,000 wide", 4, 2, 2, ePsdHeaderCheck::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> bytes = Header();
        // Patches c.width bytes at c.offset of a fresh header.
        PutBe(bytes, c.offset, c.value, c.width);
        // Only the Ok case, which switches to version 2, also gets width 300000. That is ten times
        // the 30,000 that version 1 refuses at 30001.
        if (c.expected == ePsdHeaderCheck::Ok) PutBe32(bytes, 18, 300000);
        EXPECT_EQ(CDRPsdHeaderView::Check(ondisk::ByteSpan(bytes)), c.expected);
    }
    std::vector<uint8_t> cut = Header();
    // One byte short of kBytes.
    cut.pop_back();
    EXPECT_EQ(CDRPsdHeaderView::Check(ondisk::ByteSpan(cut)), ePsdHeaderCheck::TooShort);
}

}  // namespace
}  // namespace NORV
