/*
 * Exercises the shared UTF-8 core at three levels: lead-byte length and single-character decode or
 * encode, whole-text counting and conversion into bounded buffers, and the string wrappers built
 * on them. The decoder accepts surrogates, over-long forms and values up to 0x1FFFFF; only broken
 * byte patterns fail. Each level reports a bad byte its own way: -1 from the single-character
 * calls, six counted units from the length functions, the decoded prefix from Utf8ToWide, and the
 * text &#x00; from the encoders. Each encode case is decoded again with u8towc, so encoder and
 * decoder must agree at every length boundary.
 */
#include "Core/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace BaseCore {
namespace {

TEST(CoreUtf8, LeadByteLength)
{
    struct Case {
        const char* why;
        const char* bytes;
        // Byte limit: with 0 nothing is read even when the text has bytes, so the result is 0 and
        // not 1.
        size_t n;
        // 0 means nothing to read (null text, zero limit or a zero byte); -1 means the byte cannot
        // start a sequence. Only the lead byte decides: 0xC3 is 110 00011, two leading ones, so 2.
        int expected;
    } cases[] = {
        {"null text", nullptr, 4, 0},        {"no bytes allowed", "a", 0, 0},
        {"end of text", "", 1, 0},           {"ascii", "A", 1, 1},
        {"two-byte lead", "\xC3", 1, 2},     {"three-byte lead", "\xE2", 1, 3},
        {"four-byte lead", "\xF0", 1, 4},    {"two-byte lead with its follow byte", "\xC3\xA9", 4, 2},
        {"F8 leads nothing", "\xF8", 1, -1}, {"follow byte cannot lead", "\x80", 1, -1},
        {"FF leads nothing", "\xFF", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(u8len(c.bytes, c.n), c.expected);
    }
}

TEST(CoreUtf8, DecodesOneCharacter)
{
    struct Case {
        const char* why;
        std::string bytes;
        // May exceed the bytes really present, as in the ascii case, because decoding stops at the
        // length the lead byte asks for.
        size_t n;
        int expected;
        // Checked only when decoding succeeds; the value left in out after a failure is not
        // pinned.
        uint32_t codePoint;
    } cases[] = {
        {"ascii", "A", 4, 1, 'A'},
        {"e acute", "\xC3\xA9", 2, 2, 0xE9},
        {"euro sign", "\xE2\x82\xAC", 3, 3, 0x20AC},
        {"emoji", "\xF0\x9F\x98\x80", 4, 4, 0x1F600},
        {"above U+10FFFF is still decoded", "\xF4\x90\x80\x80", 4, 4, 0x110000},
        {"largest four-byte value", "\xF7\xBF\xBF\xBF", 4, 4, 0x1FFFFF},
        {"surrogate is not rejected", "\xED\xA0\x80", 3, 3, 0xD800},
        {"over-long slash is not rejected", "\xC0\xAF", 2, 2, 0x2F},
        {"follow byte outside 80-BF", "\xC3\x28", 2, -1, 0},
        {"n cuts the sequence short", "\xE2\x82\xAC", 2, -1, 0},
        {"n of 1 cuts a two-byte sequence", "\xC3\xA9", 1, -1, 0},
        {"end of text inside the sequence", std::string("\xC3\0", 2), 2, -1, 0},
        {"zero byte inside a three-byte sequence", std::string("\xE2\x82\0", 3), 4, -1, 0},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", 5, -1, 0},
        {"follow byte as lead", "\xBF", 4, -1, 0},
        {"end of text", std::string(1, '\0'), 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        wchar_t out = 0;
        // The result is the number of bytes used. For C3 A9 the lead keeps 0x03 and the follow
        // byte keeps 0x29, so (0x03 << 6) | 0x29 = 0xE9.
        EXPECT_EQ(u8towc(&out, c.bytes.data(), c.n), c.expected);
        if (c.expected > 0) {
            EXPECT_EQ(static_cast<uint32_t>(out), c.codePoint);
        }
    }
    // A null output is an error (-1), while a null text is treated like end of text (0).
    EXPECT_EQ(u8towc(nullptr, "a", 1), -1);
    wchar_t out = 0;
    EXPECT_EQ(u8towc(&out, nullptr, 1), 0);
}

TEST(CoreUtf8, CountsWideCharactersNeverTooFew)
{
    struct Case {
        const char* why;
        const char* text;
        size_t expected;
    } cases[] = {
        {"null", nullptr, 0},
        {"empty", "", 0},
        {"ascii", "abc", 3},
        {"two-byte and ascii", "\xC3\xA9x", 2},
        {"mixed widths", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 4},
        {"bad lead counts six", "a\xFF", 7},
        {"bad lead between characters",
         "a\xFF"
         "b",
         8},
        {"each stray follow byte counts six", "\x80\x80", 12},
        {"bad following byte counts 6, then the byte itself", "\xC3(", 7},
        {"sequence cut short ends the count", "a\xE2\x82", 1},
        {"sequence cut short after two characters", "ab\xE2\x82", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Counting never stops at a bad byte: an invalid lead or stray follow byte counts six and
        // skips one byte, so "a\xFF" gives 1 + 6 = 7. Only a sequence cut short by the terminator
        // ends the count, dropping that partial character.
        EXPECT_EQ(u8swcslen(c.text), c.expected);
    }
}

TEST(CoreUtf8, DecodesTextIntoABoundedBuffer)
{
    const char* text = "a\xC3\xA9z";
    // With a null destination the limit is ignored and the result equals u8swcslen, six-unit
    // counts included.
    EXPECT_EQ(u8stowcs(nullptr, text, 0), 3);
    EXPECT_EQ(u8stowcs(nullptr, "a\xFF", 0), 7);

    std::vector<wchar_t> room(8, L'#');
    // When room allows, the result counts the characters plus the terminator: 3 + 1 = 4.
    ASSERT_EQ(u8stowcs(room.data(), text, room.size()), 4);  // three and the terminator
    EXPECT_EQ(std::wstring(room.data()), L"a\u00E9z");

    std::vector<wchar_t> tight(2, L'#');
    // Both slots hold characters and the result is 2 with no terminator, so the caller cannot read
    // this buffer as a string.
    EXPECT_EQ(u8stowcs(tight.data(), text, tight.size()), 2);  // no room for a terminator
    EXPECT_EQ(tight[1], 0xE9);

    wchar_t out[4] = {L'#', L'#', L'#', L'#'};
    // A limit equal to the character count writes no terminator and leaves out[2] untouched.
    EXPECT_EQ(u8stowcs(out, "ab", 2), 2);  // full before the end: no terminator
    EXPECT_EQ(out[2], L'#');
    EXPECT_EQ(u8stowcs(out, "ab", 3), 3);  // characters + 1, terminator written
    EXPECT_EQ(out[2], L'\0');

    struct Case {
        const char* why;
        const char* text;
        std::wstring before;
    } bad[] = {
        {"invalid lead",
         "ab\xFF"
         "c",
         L"ab"},
        {"bad follow byte", "x\xC3(", L"x"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.why);
        std::vector<wchar_t> buffer(8, 0);
        // Decoding stops with -1 at the first bad byte; the characters before it stay in the
        // buffer, which starts zeroed so the prefix reads as a string.
        EXPECT_EQ(u8stowcs(buffer.data(), c.text, buffer.size()), -1);
        EXPECT_EQ(std::wstring(buffer.data()), c.before);
    }
}

TEST(CoreUtf8, EncodesOneCodePointAtEveryBound)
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
        // Each case sits on one side of a length boundary: 0x7F/0x80, 0x7FF/0x800, 0xFFFF/0x10000,
        // up to 0x1FFFFF, the largest four-byte value. For 0x80 the lead is 0xC0 | (0x80 >> 6) =
        // 0xC2 and the follow byte 0x80 | 0x00 = 0x80.
        ASSERT_EQ(wctou8(out, wc), static_cast<int>(c.bytes.size()));
        // The buffer starts filled with '#', so this passes only if wctou8 writes a zero byte
        // after the sequence.
        EXPECT_EQ(std::string(out), c.bytes);  // zero byte follows
        EXPECT_EQ(wcu8len(wc), static_cast<int>(c.bytes.size()));
        wchar_t back = 0;
        EXPECT_EQ(u8towc(&back, out, c.bytes.size()), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(back, wc);
    }
    // 0x200000 needs 22 bits, one more than four bytes carry; -1 falls outside the range whether
    // wchar_t is signed or not.
    const wchar_t unencodable[] = {static_cast<wchar_t>(0x200000), static_cast<wchar_t>(-1)};
    for (wchar_t wc : unencodable) {
        SCOPED_TRACE(static_cast<long>(wc));
        char out[5] = {};
        EXPECT_EQ(wctou8(out, wc), -1);
        EXPECT_EQ(wcu8len(wc), -1);
    }
    EXPECT_EQ(wctou8(nullptr, L'a'), -1);
}

TEST(CoreUtf8, EncodesTextWithinTheByteLimit)
{
    const wchar_t text[] = {L'a', 0xE9, 0x300000, L'z', 0};
    // Each unencodable code point counts as the six bytes of &#x00;; the terminator is not
    // counted.
    EXPECT_EQ(wcsu8slen(text), 1u + 2u + 6u + 1u);
    EXPECT_EQ(wcstou8s(nullptr, text, 0), 10u);
    char all[11] = {};
    // A limit of exactly 10 takes all content bytes; all[] has an eleventh byte for the
    // terminator.
    ASSERT_EQ(wcstou8s(all, text, 10), 10u);
    EXPECT_EQ(std::string(all), "a\xC3\xA9&#x00;z");

    struct Case {
        const char* why;
        size_t n;
        size_t written;
        const char* text;
    } cases[] = {
        {"e acute needs two more bytes", 2, 1, "a"},
        {"e acute fits", 3, 3, "a\xC3\xA9"},
        {"no room", 0, 0, ""},
        {"the stand-in does not fit", 8, 3, "a\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        char out[12];
        std::fill(std::begin(out), std::end(out), '#');
        // The limit counts content bytes only and the zero byte goes after them, so out needs n +
        // 1 bytes: with n of 3, out[3] must be zero. Text that would pass the limit is left out
        // whole, so with n of 8 the six-byte replacement after three bytes is dropped.
        EXPECT_EQ(wcstou8s(out, text, c.n), c.written);
        EXPECT_STREQ(out, c.text);
    }
    EXPECT_EQ(wcsu8slen(nullptr), 0u);
    char out[4] = {'#'};
    // A null text still writes a zero byte to the output.
    EXPECT_EQ(wcstou8s(out, nullptr, 3), 0u);
    EXPECT_EQ(out[0], 0);
}

TEST(CoreUtf8, Utf8ToWideKeepsWhatDecodedBeforeAFault)
{
    struct Case {
        const char* why;
        const char* text;
        std::wstring expected;
    } cases[] = {
        {"plain", "name.txt", L"name.txt"},
        {"valid", "h\xC3\xA9llo", L"h\x00E9llo"},
        {"accents and emoji", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", L"\u00E9t\u00E9 \U0001F600"},
        {"invalid byte after two characters",
         "ab\xFF"
         "cd",
         L"ab"},
        {"bad follow byte", "ab\xC3(cd", L"ab"},
        {"cut short at the end", "ab\xC3", L"ab"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", std::wstring(1, static_cast<wchar_t>(0x110000))},
        {"surrogate", "\xED\xA0\x80", std::wstring(1, static_cast<wchar_t>(0xD800))},
        {"null", nullptr, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // No replacement is made: the result is what decoded before the first fault, and a null
        // text gives the empty string.
        EXPECT_EQ(Utf8ToWide(c.text), c.expected);
    }
}

TEST(CoreUtf8, WideToUtf8ReplacesUnencodableCodePoints)
{
    struct Case {
        const char* why;
        std::wstring text;
        std::string expected;
    } cases[] = {
        {"e acute", L"\x00E9", "\xC3\xA9"},
        {"accents and emoji", L"\u00E9t\u00E9 \U0001F600", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"},
        {"above 0x1FFFFF", std::wstring{L'a', static_cast<wchar_t>(0x200000), L'b'}, "a&#x00;b"},
        {"above 0x1FFFFF at the end", std::wstring{L'x', static_cast<wchar_t>(0x200000)}, "x&#x00;"},
        {"negative wchar_t", std::wstring(1, static_cast<wchar_t>(-1)), "&#x00;"},
        {"above U+10FFFF is encoded", std::wstring(1, static_cast<wchar_t>(0x110000)), "\xF4\x90\x80\x80"},
        {"empty", L"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Unencodable code points become &#x00; and encoding goes on after them; 0x110000 is still
        // encoded as four bytes.
        EXPECT_EQ(WideToUtf8(c.text.c_str()), c.expected);
    }
    EXPECT_EQ(WideToUtf8(nullptr), "");
}

}  // namespace
}  // namespace BaseCore
