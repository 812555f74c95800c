#include "VelmoraBasedCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VelmoraBased;

namespace {

TEST(VelmoraCodec, LeadByteLength)
{
    struct Case {
        const char* why;
        const char* text;
        size_t n;
        int expected;
    } cases[] = {
        {"null", nullptr, 4, 0},
        {"n is 0", "a", 0, 0},
        {"zero byte", "", 4, 0},
        {"ASCII", "a", 4, 1},
        {"two-byte lead", "\xC3\xA9", 4, 2},
        {"three-byte lead", "\xE2\x82\xAC", 4, 3},
        {"four-byte lead", "\xF0\x9F\x98\x80", 4, 4},
        {"continuation byte cannot lead", "\x80", 4, -1},
        {"five-byte lead", "\xF8", 4, -1},
        {"0xFF", "\xFF", 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(u8len(c.text, c.n), c.expected);
    }
}

TEST(VelmoraCodec, DecodeOneCharacter)
{
    struct Case {
        const char* why;
        const char* text;
        size_t n;
        int expected;
        wchar_t value;
    } cases[] = {
        {"ASCII", "A", 4, 1, L'A'},
        {"e acute", "\xC3\xA9", 4, 2, 0xE9},
        {"euro sign", "\xE2\x82\xAC", 4, 3, 0x20AC},
        {"emoji", "\xF0\x9F\x98\x80", 4, 4, 0x1F600},
        {"largest four-byte value", "\xF7\xBF\xBF\xBF", 4, 4, 0x1FFFFF},
        {"end of text", "", 4, 0, 0},
        {"bad following byte", "\xC3\x28", 4, -1, 0},
        {"cut short by the zero byte", "\xE2\x82", 4, -1, 0},
        {"cut short by n", "\xC3\xA9", 1, -1, 0},
        {"invalid lead", "\xBF", 4, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        wchar_t out = 0;
        EXPECT_EQ(u8towc(&out, c.text, c.n), c.expected);
        if (c.expected > 0) {
            EXPECT_EQ(out, c.value);
        }
    }
}

TEST(VelmoraCodec, DecodedLengthNeverUnderestimates)
{
    struct Case {
        const char* why;
        const char* text;
        size_t expected;
    } cases[] = {
        {"null", nullptr, 0},
        {"empty", "", 0},
        {"mixed widths", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 4},
        {"invalid lead counts 6", "a\xFF" "b", 8},
        {"bad following byte counts 6, then the byte itself", "\xC3(", 7},
        {"sequence cut short by the end", "ab\xE2\x82", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(u8swcslen(c.text), c.expected);
    }
}

TEST(VelmoraCodec, DecodeText)
{
    const char* text = "a\xC3\xA9z";
    EXPECT_EQ(u8stowcs(nullptr, text, 0), 3);

    std::vector<wchar_t> room(8, L'#');
    ASSERT_EQ(u8stowcs(room.data(), text, room.size()), 4);  // three and the terminator
    EXPECT_EQ(std::wstring(room.data()), L"a\u00E9z");

    std::vector<wchar_t> tight(2, L'#');
    EXPECT_EQ(u8stowcs(tight.data(), text, tight.size()), 2);  // no room for a terminator
    EXPECT_EQ(tight[1], 0xE9);

    std::vector<wchar_t> bad(8, 0);
    EXPECT_EQ(u8stowcs(bad.data(), "ab\xFF" "c", bad.size()), -1);
    EXPECT_EQ(std::wstring(bad.data()), L"ab");
}

TEST(VelmoraCodec, EncodeOneCharacterAtEveryBound)
{
    struct Case {
        wchar_t c;
        int length;
        const char* bytes;
    } cases[] = {
        {0x41, 1, "A"},
        {0x7F, 1, "\x7F"},
        {0x80, 2, "\xC2\x80"},
        {0x7FF, 2, "\xDF\xBF"},
        {0x800, 3, "\xE0\xA0\x80"},
        {0xFFFF, 3, "\xEF\xBF\xBF"},
        {0x10000, 4, "\xF0\x90\x80\x80"},
        {0x1FFFFF, 4, "\xF7\xBF\xBF\xBF"},
        {0x200000, -1, nullptr},
        {static_cast<wchar_t>(-1), -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<long>(c.c));
        EXPECT_EQ(wcu8len(c.c), c.length);
        char out[5] = {'#', '#', '#', '#', '#'};
        ASSERT_EQ(wctou8(out, c.c), c.length);
        if (c.bytes) {
            EXPECT_EQ(std::string(out), c.bytes);  // zero byte follows
            wchar_t back = 0;
            EXPECT_EQ(u8towc(&back, out, 4), c.length);
            EXPECT_EQ(back, c.c);
        }
    }
}

TEST(VelmoraCodec, EncodeText)
{
    const wchar_t text[] = {L'a', 0xE9, 0x300000, L'z', 0};
    EXPECT_EQ(wcsu8slen(text), 1u + 2u + 6u + 1u);
    EXPECT_EQ(wcstou8s(nullptr, text, 0), 10u);

    char all[11] = {};
    ASSERT_EQ(wcstou8s(all, text, 10), 10u);
    EXPECT_EQ(std::string(all), "a\xC3\xA9&#x00;z");

    // The e acute does not fit in the two bytes left after "a".
    char cut[3] = {'#', '#', '#'};
    ASSERT_EQ(wcstou8s(cut, text, 2), 1u);
    EXPECT_EQ(std::string(cut), "a");
}

TEST(VelmoraCodec, Conversions)
{
    struct Case {
        const char* why;
        const char* utf8;
        std::wstring wide;
    } cases[] = {
        {"plain", "name.txt", L"name.txt"},
        {"accents and emoji", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", L"\u00E9t\u00E9 \U0001F600"},
        {"stops at an invalid byte after two characters", "ab\xFF" "cd", L"ab"},
        {"null", nullptr, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(utf8_2_wide(c.utf8), c.wide);
    }
    EXPECT_EQ(wide_2_utf8(L"\u00E9t\u00E9 \U0001F600"), "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80");
    const wchar_t tooLarge[] = {L'x', 0x200000, 0};
    EXPECT_EQ(wide_2_utf8(tooLarge), "x&#x00;");
    EXPECT_EQ(local_2_utf8("\xC3\xA9"), "\xC3\xA9");
    EXPECT_EQ(utf8_2_local("\xC3\xA9"), "\xC3\xA9");
}

}  // namespace
