// Trimming, case, splitting, positions, cutting, replacing and reading a
// number are the shared core's (tests/Common/Core/CharTextTest.cpp).
#include "VelmoraBasedString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VelmoraBased;

namespace {

// The match ignores case, * takes any run of characters including none, and ? takes exactly one; a
// null name or pattern never matches, and the long run of a's against ten stars ending in c must
// still answer false.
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
        // Null entries are traced as "(null)" because building a std::string from a null pointer
        // is undefined.
        SCOPED_TRACE(std::string(c.name ? c.name : "(null)") + " ~ " + (c.pattern ? c.pattern : "(null)"));
        EXPECT_EQ(str_match(c.name, c.pattern), c.expected);
    }
}

TEST(VelmoraString, NumbersAndFormatting)
{
    // The smallest long long, whose magnitude does not fit in a long long, must print in full.
    EXPECT_EQ(long_to_string(-9223372036854775807LL - 1), "-9223372036854775808");

    // Arguments are value, width, fill character and hex flag; the width is a minimum, so 1234
    // keeps all four digits in width 2.
    EXPECT_EQ(int_to_fix_str(255, 4, '0', true), "00ff");
    EXPECT_EQ(int_to_fix_str(7, 3, ' ', false), "  7");
    // -1 in hex gives eight f digits, more than the requested width of 2.
    EXPECT_EQ(int_to_fix_str(-1, 2, '0', true), "ffffffff");
    EXPECT_EQ(int_to_fix_str(1234, 2, '0', false), "1234");

    EXPECT_EQ(str_format("%s-%03d", "x", 7), "x-007");
    // A 5000-character argument comes back as 4095 characters, so the formatted result is cut at
    // that length.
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
    // The result keeps the input's length: the six-character escape becomes one wide character
    // followed by five zero characters, hence the explicit length 6.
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
        // Malformed escapes (a non-hex digit, fewer than four digits left, or another letter) are
        // copied literally, and null gives an empty string.
        EXPECT_EQ(TranslateC2SW(c.s), c.expected);
    }
    // Bytes are taken as signed 8-bit values, multi-byte UTF-8 is not decoded.
    std::wstring raw = TranslateC2SW("\xC3\xA9");
    ASSERT_EQ(raw.size(), 2u);
    // 0xC3 read as a signed byte is 195 - 256 = -61.
    EXPECT_EQ(raw[0], static_cast<wchar_t>(-61));

    // TranslateC2SA emits each escape as UTF-8 bytes: two for U+00E9 and three for U+20AC.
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
    // n limits how many bytes are read: a % whose two hex digits do not both lie within n is
    // copied as is, + stays +, and an n of 0 or below gives an empty result.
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
        {1048575, "1.00 MB"},           // would read 1024.00 KB
        {1073741824 - 512, "1.00 GB"},  // a 1 GiB disk less one sector, not "1024.00 MB"
        {1073741824 - 10 * 1048576, "1014.00 MB"},
        {1048576, "1.00 MB"},
        {1073741824, "1.00 GB"},
        {5LL * 1073741824 / 2, "2.50 GB"},
        {1099511627776LL, "1.00 TB"},
        {-5, "-5 B"},
    };
    // Units step by 1024 and show two decimals; a value that would round to 1024.00 of one unit is
    // shown as 1.00 of the next (1048575 / 1024 = 1023.999 KB becomes 1.00 MB), while 1014 MB
    // stays as it is; bytes and negative values have no decimals.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(convert_file_size(c.bytes), c.expected);
    }
}

}  // namespace
