/*
 * Tests the protected text copier of CDRClusterVolume. It answers -1 when there is no buffer or no
 * text, and the length plus one when the size leaves no room. Otherwise it copies the text, writes
 * no terminator and answers 0.
 */
#include "FileSystem/CDRClusterVolume.h"

#include <gtest/gtest.h>

#include <string>

namespace NORV {
namespace {

// Makes the protected static CopyVolumeText callable from the test through a using-declaration.
struct CVolumeText : CDRClusterVolume {
    using CDRClusterVolume::CopyVolumeText;
};

TEST(CDRClusterVolumeTest, TextGettersAnswerInThreeWays)
{
    struct Case {
        const char* why;
        std::string text;
        bool buffer;
        int size;
        int answer;
        std::string copied;
    };
    const Case kCases[] = {
        {"no buffer", "LABEL", false, 16, -1, "....."},
        {"no text", "", true, 16, -1, "....."},
        {"a buffer without room for a terminator gets the size needed", "LABEL", true, 5, 6, "....."},
        {"a negative size gets the size needed", "LABEL", true, -1, 6, "....."},
        {"the text without a terminator", "LABEL", true, 6, 0, "LABEL"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // The first six bytes are dots, so the checks can tell that nothing was written, or that
        // nothing was written past the five text bytes.
        char out[16] = {'.', '.', '.', '.', '.', '.'};
        EXPECT_EQ(CVolumeText::CopyVolumeText(c.text, c.buffer ? out : nullptr, c.size), c.answer);
        EXPECT_EQ(std::string(out, 5), c.copied);
        EXPECT_EQ(out[5], '.') << "nothing past the text";
    }
}

}  // namespace
}  // namespace NORV
