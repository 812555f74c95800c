/*
 * Checks ParseCommandLine against a table. Only blanks separate arguments, and tabs do not. Double
 * quotes group text, and a backslash escapes only a quote or another backslash. The call returns
 * the argument count and replaces the vector's contents.
 */
#include "Core/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BaseCore {
namespace {

TEST(CoreCommandLine, SplitsQuotesAndEscapes)
{
    using Args = std::vector<std::string>;
    // A quote closes a quoted part only before a blank or the end, so "\"a\"b c\"" gives the
    // single argument a"b c.
    struct Case {
        const char* why;
        std::string line;
        Args expected;
    } cases[] = {
        {"quoted blank and escaped quote", "a \"b c\" d\\\"e", {"a", "b c", "d\"e"}},
        {"runs of blanks separate once", "  x   y  ", {"x", "y"}},
        {"tabs do not separate", "x\ty", {"x\ty"}},
        {"tab inside, blank between", "a\tb c", {"a\tb", "c"}},
        {"empty quoted argument is kept", "x \"\" y", {"x", "", "y"}},
        {"quote inside an argument is a character", "ab\"c d", {"ab\"c", "d"}},
        {"quote not followed by a blank stays in the quoted part", "\"a\"b c\"", {"a\"b c"}},
        {"quote inside quotes not before a blank", "\"a\"b\" c", {"a\"b", "c"}},
        {"escaped backslash", "a\\\\b", {"a\\b"}},
        {"other escapes keep the backslash", "a\\nb", {"a\\nb"}},
        {"escape inside quotes", "\"a\\\"b\"", {"a\"b"}},
        {"trailing backslash kept", "a\\", {"a\\"}},
        {"unterminated quote", "\"abc", {"abc"}},
        {"unclosed quote runs to the end", "\"a b", {"a b"}},
        {"blanks only", "   ", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // args starts with "stale", so a parse that appended instead of replacing would fail here.
        Args args{"stale"};
        EXPECT_EQ(ParseCommandLine(c.line, args), static_cast<int>(c.expected.size()));
        EXPECT_EQ(args, c.expected);
    }
}

}  // namespace
}  // namespace BaseCore
