/*
 * Tests the library's string helpers, all of them pure functions. ASCII-only case mapping and
 * comparison, trimming by a character set, forward and backward search from an index, and cutting
 * by count are covered. So are splitting at any of several separators, name and value splitting,
 * replace-all, printf-style formatting capped at 255 bytes, integer formatting and parsing, and
 * GUID text. Most tests run a table of cases under SCOPED_TRACE, so a failure names its case.
 */
#include "TarskBased/TarskString.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace TarskBased {
namespace {

using Parts = std::vector<std::string>;

TEST(TarskString, CaseAndComparisonTouchOnlyAscii)
{
    // Only a to z change. The non-ASCII bytes pass through untouched, as does the punctuation.
    EXPECT_EQ(UpperCase("abz\xC3\xA9!"), "ABZ\xC3\xA9!");
    EXPECT_EQ(LowerCase("ABZ\xC3\x89!"), "abz\xC3\x89!");
    // The comparison returns 0 for equal text and a sign for order, ignoring ASCII case ("a" sorts
    // before "B").
    EXPECT_EQ(strCaseInsensitiveCompare("Report.TXT", "report.txt"), 0);
    EXPECT_LT(strCaseInsensitiveCompare("a", "B"), 0);
    EXPECT_GT(strCaseInsensitiveCompare("b", "A"), 0);
}

TEST(TarskString, TrimsCharactersOfTheSet)
{
    // left, right and both are the expected results of TrimLeft, TrimRight and Trim on the same
    // text and set. Any character in the set is removed from that end, and an empty set removes
    // nothing.
    struct Case {
        const char* why;
        std::string s;
        std::string chars;
        std::string left, right, both;
    } cases[] = {
        {"blanks and tabs", " \tab c\t ", " \t", "ab c\t ", " \tab c", "ab c"},
        {"empty set removes nothing", "  a  ", "", "  a  ", "  a  ", "  a  "},
        {"all trimmed", "xyx", "xy", "", "", ""},
        {"empty text", "", " ", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(TrimLeft(c.s, c.chars), c.left);
        EXPECT_EQ(TrimRight(c.s, c.chars), c.right);
        EXPECT_EQ(Trim(c.s, c.chars), c.both);
    }
}

TEST(TarskString, SearchesForward)
{
    // from is the byte index where the search starts, and -1 means no match. An empty sub also
    // gives -1, as does a from at or past the end (3 in "abc").
    struct Case {
        const char* why;
        std::string s;
        unsigned from;
        std::string sub;
        int expected;
    } cases[] = {
        {"first", "abcabc", 0, "bc", 1},
        {"from skips the first", "abcabc", 2, "bc", 4},
        {"from past the end", "abc", 3, "a", -1},
        {"empty sub", "abc", 0, "", -1},
        {"none", "abc", 0, "x", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(StrPos(c.s, c.from, c.sub), c.expected);
    }
}

TEST(TarskString, SearchesBackward)
{
    // from is the last index where a match may start. In "abcabc" with from 3, the "bc" at 4 is
    // excluded and the one at 1 is found. A larger from is limited to the last character, and a
    // match must fit wholly inside the text, so "abc" in "abcab" is found at 0.
    struct Case {
        const char* why;
        std::string s;
        unsigned from;
        std::string sub;
        int expected;
    } cases[] = {
        {"last", "abcabc", 5, "bc", 4},
        {"at or before from", "abcabc", 3, "bc", 1},
        {"from limited to the last character", "abcabc", 100, "abc", 3},
        {"must lie wholly inside", "abcab", 100, "abc", 0},
        {"empty text", "", 0, "a", -1},
        {"empty sub", "abc", 2, "", -1},
        {"none", "abc", 2, "x", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(StrRPos(c.s, c.from, c.sub), c.expected);
    }
}

TEST(TarskString, CutsLeftRightAndMiddle)
{
    EXPECT_EQ(LeftStr("abcdef", 2), "ab");
    EXPECT_EQ(LeftStr("ab", 5), "ab");
    EXPECT_EQ(RightStr("abcdef", 2), "ef");
    EXPECT_EQ(RightStr("ab", 5), "ab");
    // SubStr takes a start and a count. The count is cut to what remains, so "abc" from 1 for 5
    // gives "bc", and a start at the end gives an empty string.
    EXPECT_EQ(SubStr("abcdef", 2, 3), "cde");
    EXPECT_EQ(SubStr("abc", 1, 5), "bc");
    EXPECT_EQ(SubStr("abc", 3, 1), "");
}

TEST(TarskString, SplitsAtAnySeparator)
{
    // keepEmpty decides whether empty pieces are returned, whether they lie between separators or
    // before or after them. Empty text gives one empty piece when kept and none when dropped. An
    // empty separator set leaves the text whole.
    struct Case {
        const char* why;
        std::string s;
        std::string separators;
        bool keepEmpty;
        Parts expected;
    } cases[] = {
        {"empty part dropped", "a,,b", ",", false, {"a", "b"}},
        {"empty part kept", "a,,b", ",", true, {"a", "", "b"}},
        {"empty text kept", "", ",", true, {""}},
        {"empty text dropped", "", ",", false, {}},
        {"leading and trailing separators kept", ",a,", ",", true, {"", "a", ""}},
        {"several separators", "a;b,c", ",;", false, {"a", "b", "c"}},
        {"no separators", "a,b", "", false, {"a,b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(StrSplit(c.s, c.separators, c.keepEmpty), c.expected);
    }
    // The wide-character version follows the same rules for wchar_t text.
    EXPECT_EQ(WStrSplit(L"a,,\x00E9", L",", true), (std::vector<std::wstring>{L"a", L"", L"\x00E9"}));
}

TEST(TarskString, SplitsNameAndValueAtTheFirstSeparator)
{
    // Only the first separator splits, so "a=b=c" gives "a" and "b=c". When the call returns
    // false, name and value keep what they held before ("old"). That includes a separator at the
    // very start, which would leave an empty name.
    struct Case {
        const char* why;
        std::string text;
        std::string separator;
        bool expected;
        std::string name, value;
    } cases[] = {
        {"first separator", "a=b=c", "=", true, "a", "b=c"},
        {"long separator", "key::", "::", true, "key", ""},
        {"separator at the start", "=x", "=", false, "old", "old"},
        {"empty separator", "a=b", "", false, "old", "old"},
        {"separator longer than text", "a", "==", false, "old", "old"},
        {"missing", "ab", "=", false, "old", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string name = "old", value = "old";
        EXPECT_EQ(GetNameValue(c.text, c.separator, name, value), c.expected);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(value, c.value);
    }
}

TEST(TarskString, ReplacesEveryOccurrenceWithoutRescanningInsertions)
{
    // After each replacement the search resumes past the inserted text. Replacing "a" with "aa" in
    // "aaa" therefore stops after three replacements with six characters, instead of running
    // forever.
    EXPECT_EQ(StrReplaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(StrReplaceAll("a.b.c", ".", "/"), "a/b/c");
    // An empty pattern would match everywhere, so the text comes back unchanged.
    EXPECT_EQ(StrReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(StrReplaceAll("abab", "ab", ""), "");
}

TEST(TarskString, FormatKeepsAtMost255Bytes)
{
    EXPECT_EQ(Format("%s_%d", "name", 7), "name_7");
    std::string long300(300, 'x');
    // Output longer than 255 bytes is cut, not grown: 300 'x' come back as 255.
    EXPECT_EQ(Format("%s", long300.c_str()), std::string(255, 'x'));
}

TEST(TarskString, FormatsIntegers)
{
    // width pads on the left with fill and never cuts, so 12345 stays whole at width 2. In hex a
    // negative value prints as its 32-bit two's complement, so -1 gives "ffffffff". The fill goes
    // before the minus sign, giving "00-12".
    struct Case {
        int value;
        int width;
        char fill;
        bool hex;
        std::string expected;
    } cases[] = {
        {255, 4, '0', true, "00ff"},   {7, 3, ' ', false, "  7"},       {-1, 0, '0', true, "ffffffff"},
        {-12, 5, '0', false, "00-12"}, {12345, 2, '0', false, "12345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(IntToFixStr(c.value, c.width, c.fill, c.hex), c.expected);
    }
    EXPECT_EQ(IntToStr(-42), "-42");
    // The smallest 64-bit value is written as minus one less than the literal, because
    // 9223372036854775808 does not fit in a long long.
    EXPECT_EQ(Int64ToString(-9223372036854775807LL - 1), "-9223372036854775808");
}

TEST(TarskString, ReadsTheNumberAtTheStart)
{
    // Both readers skip leading blanks, accept a sign and stop at the first non-digit, and text
    // with no digits gives 0. StrToInt clamps to the int range, so 9000000000 gives 2147483647
    // while the 64-bit reader keeps the full value.
    struct Case {
        const char* text;
        long long expected64;
        int expected;
    } cases[] = {
        {"  -12abc", -12, -12}, {"+7", 7, 7}, {"abc", 0, 0}, {"", 0, 0}, {"9000000000", 9000000000LL, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringToInt64(c.text), c.expected64);
        EXPECT_EQ(StrToInt(c.text), c.expected);
    }
    // A null pointer reads as 0 instead of failing.
    EXPECT_EQ(StringToInt64(nullptr), 0);
}

TEST(TarskString, GuidsAreFreshAndWellFormed)
{
    // The pattern requires uppercase hex, the digit 4 at the start of the third group, and 8, 9, A
    // or B at the start of the fourth: the random-UUID form.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::string plain = CreateGUIDString(false);
    EXPECT_TRUE(std::regex_match(plain, form)) << plain;
    std::string braced = CreateGUIDString(true);
    // 36 characters plus the two braces.
    ASSERT_EQ(braced.size(), 38u);
    EXPECT_EQ(braced.front(), '{');
    EXPECT_EQ(braced.back(), '}');
    EXPECT_TRUE(std::regex_match(braced.substr(1, 36), form)) << braced;
    // Two calls must not produce the same value.
    EXPECT_NE(braced.substr(1, 36), plain);
}

}  // namespace
}  // namespace TarskBased
