#include "TarskBased/TarskUtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace TarskBased {
namespace {

TEST(Utf8Codec, LeadByteLength)
{
    struct Case {
        const char* why;
        const char* bytes;
        size_t n;
        int expected;
    } cases[] = {
        {"null text", nullptr, 4, 0},
        {"no bytes allowed", "a", 0, 0},
        {"end of text", "", 1, 0},
        {"ascii", "A", 1, 1},
        {"two-byte lead", "\xC3", 1, 2},
        {"three-byte lead", "\xE2", 1, 3},
        {"four-byte lead", "\xF0", 1, 4},
        {"F8 leads nothing", "\xF8", 1, -1},
        {"follow byte cannot lead", "\x80", 1, -1},
        {"FF leads nothing", "\xFF", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(u8len(c.bytes, c.n), c.expected);
    }
}

TEST(Utf8Codec, DecodesOneCharacter)
{
    struct Case {
        const char* why;
        std::string bytes;
        size_t n;
        int expected;
        uint32_t codePoint;
    } cases[] = {
        {"e acute", "\xC3\xA9", 2, 2, 0xE9},
        {"follow byte outside 80-BF", "\xC3\x28", 2, -1, 0},
        {"euro sign", "\xE2\x82\xAC", 3, 3, 0x20AC},
        {"emoji", "\xF0\x9F\x98\x80", 4, 4, 0x1F600},
        {"above U+10FFFF is still decoded", "\xF4\x90\x80\x80", 4, 4, 0x110000},
        {"largest four-byte value", "\xF7\xBF\xBF\xBF", 4, 4, 0x1FFFFF},
        {"surrogate is not rejected", "\xED\xA0\x80", 3, 3, 0xD800},
        {"over-long slash is not rejected", "\xC0\xAF", 2, 2, 0x2F},
        {"n cuts the sequence short", "\xE2\x82\xAC", 2, -1, 0},
        {"end of text inside the sequence", std::string("\xC3\0", 2), 2, -1, 0},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", 5, -1, 0},
        {"end of text", std::string(1, '\0'), 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        wchar_t out = 0;
        EXPECT_EQ(u8towc(&out, c.bytes.data(), c.n), c.expected);
        if (c.expected > 0) {
            EXPECT_EQ(static_cast<uint32_t>(out), c.codePoint);
        }
    }
    EXPECT_EQ(u8towc(nullptr, "a", 1), -1);
    wchar_t out = 0;
    EXPECT_EQ(u8towc(&out, nullptr, 1), 0);
}

TEST(Utf8Codec, CountsWideCharactersNeverTooFew)
{
    struct Case {
        const char* why;
        const char* text;
        size_t expected;
    } cases[] = {
        {"empty", "", 0},
        {"ascii", "abc", 3},
        {"two-byte and ascii", "\xC3\xA9x", 2},
        {"bad lead counts six", "a\xFF", 7},
        {"each stray follow byte counts six", "\x80\x80", 12},
        {"sequence cut short ends the count", "a\xE2\x82", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(u8swcslen(c.text), c.expected);
    }
    EXPECT_EQ(u8swcslen(nullptr), 0u);
}

TEST(Utf8Codec, DecodesTextIntoABoundedBuffer)
{
    wchar_t out[4] = {L'#', L'#', L'#', L'#'};
    EXPECT_EQ(u8stowcs(out, "ab", 2), 2);  // full before the end: no terminator
    EXPECT_EQ(out[2], L'#');
    EXPECT_EQ(u8stowcs(out, "ab", 3), 3);  // characters + 1, terminator written
    EXPECT_EQ(out[2], L'\0');
    EXPECT_EQ(u8stowcs(out, "x\xC3(", 4), -1);
    EXPECT_EQ(out[0], L'x');
    EXPECT_EQ(u8stowcs(nullptr, "a\xFF", 0), 7);
}

TEST(Utf8Codec, EncodesOneCodePoint)
{
    struct Case {
        uint32_t codePoint;
        std::string bytes;
    } cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD800, "\xED\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, "\xF4\x90\x80\x80"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePoint);
        char out[5] = {'#', '#', '#', '#', '#'};
        wchar_t wc = static_cast<wchar_t>(c.codePoint);
        ASSERT_EQ(wctou8(out, wc), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(std::string(out), c.bytes);
        EXPECT_EQ(wcu8len(wc), static_cast<int>(c.bytes.size()));
        wchar_t back = 0;
        EXPECT_EQ(u8towc(&back, out, c.bytes.size()), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(back, wc);
    }
    char out[5] = {};
    EXPECT_EQ(wctou8(out, static_cast<wchar_t>(0x200000)), -1);
    EXPECT_EQ(wcu8len(static_cast<wchar_t>(0x200000)), -1);
    EXPECT_EQ(wcu8len(static_cast<wchar_t>(-1)), -1);
}

TEST(Utf8Codec, EncodesTextWithinTheByteLimit)
{
    const wchar_t text[] = {L'a', 0xE9, L'b', 0};
    char out[8] = {};
    EXPECT_EQ(wcstou8s(out, text, 2), 1);  // e acute needs two more bytes
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(wcstou8s(out, text, 3), 3);
    EXPECT_STREQ(out, "a\xC3\xA9");
    EXPECT_EQ(wcstou8s(out, text, 0), 0);
    EXPECT_STREQ(out, "");
    const wchar_t wide[] = {L'a', static_cast<wchar_t>(0x200000), 0};
    EXPECT_EQ(wcsu8slen(wide), 7u);
    EXPECT_EQ(wcstou8s(nullptr, wide, 0), 7);
}

TEST(Utf8Conversion, Utf8ToWideKeepsWhatDecodedBeforeAFault)
{
    struct Case {
        const char* why;
        const char* text;
        std::wstring expected;
    } cases[] = {
        {"valid", "h\xC3\xA9llo", L"h\x00E9llo"},
        {"invalid byte after two characters", "ab\xFF" "cd", L"ab"},
        {"bad follow byte", "ab\xC3(cd", L"ab"},
        {"cut short at the end", "ab\xC3", L"ab"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", std::wstring(1, static_cast<wchar_t>(0x110000))},
        {"surrogate", "\xED\xA0\x80", std::wstring(1, static_cast<wchar_t>(0xD800))},
        {"null", nullptr, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(utf8_to_wide(c.text), c.expected);
    }
}

TEST(Utf8Conversion, WideToUtf8ReplacesUnencodableCodePoints)
{
    struct Case {
        const char* why;
        std::wstring text;
        std::string expected;
    } cases[] = {
        {"e acute", L"\x00E9", "\xC3\xA9"},
        {"above 0x1FFFFF", std::wstring{L'a', static_cast<wchar_t>(0x200000), L'b'}, "a&#x00;b"},
        {"negative wchar_t", std::wstring(1, static_cast<wchar_t>(-1)), "&#x00;"},
        {"above U+10FFFF is encoded", std::wstring(1, static_cast<wchar_t>(0x110000)),
         "\xF4\x90\x80\x80"},
        {"empty", L"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(wide_to_utf8(c.text.c_str()), c.expected);
    }
    EXPECT_EQ(wide_to_utf8(nullptr), "");
}

TEST(Utf8Conversion, LocalFormIsACopyAndNullIsAProgrammingError)
{
    EXPECT_EQ(local_to_utf8("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(utf8_to_local("a\xFF"), "a\xFF");
    EXPECT_DEATH(local_to_utf8(nullptr), "pText");
    EXPECT_DEATH(utf8_to_local(nullptr), "pText");
}

}  // namespace
}  // namespace TarskBased
