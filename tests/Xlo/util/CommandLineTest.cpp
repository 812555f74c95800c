/*
 * Checks SplitCommandLine against a table in which each command line is paired with the arguments
 * it must produce. The loop checks both the returned count and the filled vector, covering quotes,
 * backslash escapes, runs of blanks and tabs.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace xlo;

namespace {

TEST(CommandLineTest, Splitting)
{
    using Args = std::vector<std::string>;
    struct Case {
        const char* why;
        const char* text;
        Args args;
    };
    const Case cases[] = {
        {"quoted program path with blanks, then options",
         "\"/Applications/A B.app/Contents/MacOS/X\" -n /tmp/m -s 1 -p 2",
         Args{"/Applications/A B.app/Contents/MacOS/X", "-n", "/tmp/m", "-s", "1", "-p", "2"}},
        {"a quote inside a word is kept", "ab\"cd ef", Args{"ab\"cd", "ef"}},
        {"runs of blanks separate once", "  a   b  ", Args{"a", "b"}},
        {"an empty quoted argument counts", "\"\" x", Args{"", "x"}},
        {"a quote not followed by a blank stays inside", "\"a\"b c\"", Args{"a\"b c"}},
        {"a quote closes before the end of the text", "\"a b\"", Args{"a b"}},
        {"escaped backslash", "a\\\\b", Args{"a\\b"}},
        {"escaped quote inside quotes", "\"say \\\"hi\\\"\" z", Args{"say \"hi\"", "z"}},
        {"other escapes keep their backslash", "a\\nb", Args{"a\\nb"}},
        {"an open quote ends with the text", "x \"open quote", Args{"x", "open quote"}},
        {"blanks only", "   ", Args{}},
        {"tabs are not separators", "a\tb", Args{"a\tb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The vector starts with a stray entry, so the test shows that the split replaces the
        // contents rather than appending to them. For the blanks-only case the result must be
        // empty.
        Args args{"left over"};
        EXPECT_EQ(SplitCommandLine(c.text, args), c.args.size());
        EXPECT_EQ(args, c.args);
    }
}

}  // namespace
