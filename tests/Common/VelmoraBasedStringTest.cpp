#include "VelmoraBasedString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VelmoraBased;

namespace {

TEST(VelmoraString, TrimAndCase)
{
    struct Case {
        const char* why;
        const char* s;
        const char* chars;
        const char* left;
        const char* right;
        const char* both;
    } cases[] = {
        {"blanks and tabs", " \tab c\t ", " \t", "ab c\t ", " \tab c", "ab c"},
        {"every character listed", "xyx", "xy", "", "", ""},
        {"empty chars keeps s", "  a  ", "", "  a  ", "  a  ", "  a  "},
        {"null s", nullptr, " ", "", "", ""},
        {"null chars", " a ", nullptr, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(trim_left(c.s, c.chars), c.left);
        EXPECT_EQ(trim_right(c.s, c.chars), c.right);
        EXPECT_EQ(trim(c.s, c.chars), c.both);
    }
    EXPECT_EQ(upper_case("abZ-\xC3\xA9"), "ABZ-\xC3\xA9");  // ASCII letters only
    EXPECT_EQ(lower_case("ABz-\xC3\x89"), "abz-\xC3\x89");
    EXPECT_EQ(lower_case(""), "");
}

TEST(VelmoraString, Split)
{
    using Parts = std::vector<std::string>;
    struct Case {
        const char* why;
        const char* s;
        const char* separators;
        Parts expected;
    } cases[] = {
        {"empty parts dropped", "a,,b,,", ",", {"a", "b"}},
        {"any listed separator", "/usr\\lib/x", "\\/", {"usr", "lib", "x"}},
        {"separators only", ",,,", ",", {}},
        {"empty separators", "a,b", "", {"a,b"}},
        {"empty s", "", ",", {}},
        {"null s", nullptr, ",", {}},
        {"null separators", "a,b", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(str_split(c.s, c.separators), c.expected);
    }
}

TEST(VelmoraString, Positions)
{
    struct Case {
        const char* why;
        const char* s;
        unsigned from;
        const char* sub;
        long left;
        long right;
    } cases[] = {
        {"from the start", "abcabc", 0, "bc", 1, -1},
        {"from the middle", "abcabc", 2, "bc", 4, 1},
        {"from past the last character", "abcabc", 100, "bc", -1, 4},
        {"sub must fit after from", "abcabc", 5, "c", 5, 5},
        {"sub does not fit after from", "abcabc", 5, "bc", -1, 4},
        {"sub longer than s", "ab", 0, "abc", -1, -1},
        {"not present", "abcabc", 0, "x", -1, -1},
        {"empty s", "", 0, "a", -1, -1},
        {"empty sub", "abc", 0, "", -1, -1},
        {"null s", nullptr, 0, "a", -1, -1},
        {"null sub", "abc", 0, nullptr, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(str_left_pos(c.s, c.from, c.sub), c.left);
        EXPECT_EQ(str_right_pos(c.s, c.from, c.sub), c.right);
    }
}

TEST(VelmoraString, Cutting)
{
    struct Case {
        const char* why;
        const char* s;
        unsigned n;
        const char* left;
        const char* right;
    } cases[] = {
        {"part", "abcdef", 2, "ab", "ef"},
        {"n equals length", "abc", 3, "abc", "abc"},
        {"n past the end", "abc", 10, "abc", "abc"},
        {"n is 0", "abc", 0, "", ""},
        {"null", nullptr, 2, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(left_str(c.s, c.n), c.left);
        EXPECT_EQ(right_str(c.s, c.n), c.right);
    }

    struct SubCase {
        const char* why;
        const char* s;
        unsigned pos;
        unsigned n;
        const char* expected;
    } subCases[] = {
        {"inside", "abcdef", 1, 3, "bcd"},
        {"up to the end", "abc", 1, 2, "bc"},
        {"past the end is not cut short", "abc", 1, 5, ""},
        {"pos past the end", "abc", 4, 0, ""},
        {"huge n cannot wrap", "abc", 1, 0xFFFFFFFFu, ""},
        {"empty", "", 0, 0, ""},
        {"null", nullptr, 0, 1, ""},
    };
    for (const SubCase& c : subCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(sub_str(c.s, c.pos, c.n), c.expected);
    }
}

TEST(VelmoraString, Replace)
{
    struct Case {
        const char* why;
        const char* s;
        const char* old;
        const char* with;
        const char* expected;
    } cases[] = {
        {"continues after the inserted text", "aaa", "a", "aa", "aaaaaa"},
        {"every occurrence", "a-b-c", "-", "+=", "a+=b+=c"},
        {"removal", "a--b", "-", "", "ab"},
        {"not present", "abc", "x", "y", "abc"},
        {"empty old keeps s", "abc", "", "y", "abc"},
        {"old longer than s keeps s", "ab", "abc", "y", "ab"},
        {"empty s", "", "a", "b", ""},
        {"null s", nullptr, "a", "b", ""},
        {"null old", "abc", nullptr, "b", ""},
        {"null with", "abc", "a", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(str_replace(c.s, c.old, c.with), c.expected);
    }
}

TEST(VelmoraString, WildcardMatch)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool expected;
    } cases[] = {
        {"Report.TXT", "*.txt", true},
        {"ab", "a?b", false},
        {"axb", "a?b", true},
        {"", "*", true},
        {"", "?", false},
        {"abc", "a*", true},
        {"abc", "*c*", true},
        {"abcbd", "a*b?", true},
        {"abcbd", "a*bc", false},
        {"a", "a**", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*c", false},
        {nullptr, "*", false},
        {"a", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "(null)") + " ~ " + (c.pattern ? c.pattern : "(null)"));
        EXPECT_EQ(str_match(c.name, c.pattern), c.expected);
    }
}

TEST(VelmoraString, NumbersAndFormatting)
{
    struct Case {
        const char* text;
        long long expected;
    } cases[] = {
        {"42", 42},
        {"  -17abc", -17},
        {"9223372036854775807", 9223372036854775807LL},
        {"abc", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(string_to_long(c.text), c.expected);
    }
    EXPECT_EQ(long_to_string(-9223372036854775807LL - 1), "-9223372036854775808");

    EXPECT_EQ(int_to_fix_str(255, 4, '0', true), "00ff");
    EXPECT_EQ(int_to_fix_str(7, 3, ' ', false), "  7");
    EXPECT_EQ(int_to_fix_str(-1, 2, '0', true), "ffffffff");
    EXPECT_EQ(int_to_fix_str(1234, 2, '0', false), "1234");

    EXPECT_EQ(str_format("%s-%03d", "x", 7), "x-007");
    EXPECT_EQ(str_format("%s", std::string(5000, 'z').c_str()), std::string(4095, 'z'));
}

TEST(VelmoraString, PrintMessageGoesToStandardError)
{
    testing::internal::CaptureStderr();
    print_msg("page.cpp", 12, "%d files", 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "File: page.cpp, Line: 12, 3 files\n");
}

TEST(VelmoraString, TranslateEscapes)
{
    std::wstring escaped = TranslateC2SW("\\u00e9");
    EXPECT_EQ(escaped, std::wstring(L"\u00E9\0\0\0\0\0", 6));

    struct Case {
        const char* why;
        const char* s;
        std::wstring expected;
    } cases[] = {
        {"every escape letter", "\\x0041\\X0042\\U0043", std::wstring(L"ABC\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 18)},
        {"not four digits", "\\u12g4", L"\\u12g4"},
        {"cut short", "a\\u12", L"a\\u12"},
        {"other letter", "\\n", L"\\n"},
        {"null", nullptr, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(TranslateC2SW(c.s), c.expected);
    }
    // Bytes are taken as signed 8-bit values, multi-byte UTF-8 is not decoded.
    std::wstring raw = TranslateC2SW("\xC3\xA9");
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(raw[0], static_cast<wchar_t>(-61));

    EXPECT_EQ(TranslateC2SA("caf\\u00e9 \\u20AC"), "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(VelmoraString, UrlDecode)
{
    struct Case {
        const char* why;
        std::string data;
        int n;
        std::string expected;
    } cases[] = {
        {"one escape", "a%41b", 5, "aAb"},
        {"either case", "%2f%2F", 6, "//"},
        {"plus stays", "a+b", 3, "a+b"},
        {"percent near the end", "ab%4", 4, "ab%4"},
        {"percent beyond n is not read", "ab%41", 4, "ab%4"},
        {"not hexadecimal", "%zz", 3, "%zz"},
        {"zero byte decoded", "%00x", 4, std::string("\0x", 2)},
        {"n is 0", "abc", 0, ""},
        {"negative n", "abc", -3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(URLDecode(c.data.data(), c.n), c.expected);
    }
}

TEST(VelmoraString, FileSizeText)
{
    struct Case {
        long long bytes;
        const char* expected;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {1073741824, "1.00 GB"},
        {5LL * 1073741824 / 2, "2.50 GB"},
        {1099511627776LL, "1.00 TB"},
        {-5, "-5 B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(convert_file_size(c.bytes), c.expected);
    }
}

}  // namespace
