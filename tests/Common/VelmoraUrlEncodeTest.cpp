/*
 * Checks velmora_url_encode against a table: a space becomes a plus, letters, digits and -_.!~*'()
 * stay, and every other byte, zero and high bytes included, becomes a percent sign and two
 * upper-case hex digits.
 */
#include "VelmoraUrlEncode.h"

#include <gtest/gtest.h>

namespace {

TEST(VelmoraUrlEncodeTest, EncodesEveryByteAsAFormExpects)
{
    struct Case {
        const char* why;
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"a space becomes a plus", "a b", "a+b"},
        {"the marks that stay", "-_.!~*'()", "-_.!~*'()"},
        {"letters and digits stay", "AZaz09", "AZaz09"},
        {"a slash and a plus are encoded", "/+", "%2F%2B"},
        {"high bytes in upper-case hex", "\xE4", "%E4"},
        {"a zero byte", std::string("a\0b", 3), "a%00b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(VelmoraBased::velmora_url_encode(c.text), c.expected);
    }
}

}  // namespace
