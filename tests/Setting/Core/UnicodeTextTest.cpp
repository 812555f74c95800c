/*
 * Checks IsUnicodeText. For UTF-8 it accepts only well-formed sequences of Unicode scalar values,
 * and rejects over-long forms, encoded surrogates, values above U+10FFFF, cut-short sequences and
 * stray bytes. For wide text it accepts only scalar values. It also checks that DecodeStrictUtf8
 * turns a four-byte sequence into a single wide character.
 */
#include "UnicodeText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* why;
    std::string utf8;
    bool valid;
};

TEST(UnicodeText, AcceptsOnlyWellFormedUtf8OfScalarValues)
{
    // "\xF4\x90\x80\x80" is the first sequence past U+10FFFF. "caf\xE9" is refused because 0xE9
    // here has no following bytes.
    const Case kCases[] = {
        {"empty", "", true},
        {"ASCII", "abc", true},
        {"two bytes", "\xC3\xA9", true},
        {"three bytes", "\xE4\xB8\xAD", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"over-long slash", "\xC0\xAF", false},
        {"over-long three bytes", "\xE0\x80\xAF", false},
        {"encoded surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short", "a\xE4\xB8", false},
        {"bad following byte", "\xC3\x28", false},
        {"lone following byte", "\x80", false},
        {"byte that cannot lead", "\xF8\x88\x80\x80\x80", false},
        {"Latin-1 byte", "caf\xE9", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SettingCore::IsUnicodeText(c.utf8), c.valid);
    }
    EXPECT_EQ(SettingCore::DecodeStrictUtf8("a\xF0\x9F\x98\x80"), std::optional<std::wstring>(L"a\U0001F600"));
}

TEST(UnicodeText, WideTextHoldsScalarValuesOnly)
{
    EXPECT_TRUE(SettingCore::IsUnicodeText(std::wstring(L"a\u00E9\U0010FFFF")));
    EXPECT_FALSE(SettingCore::IsUnicodeText(std::wstring(1, 0xD800)));
    EXPECT_FALSE(SettingCore::IsUnicodeText(std::wstring(1, 0x110000)));
    // -1 stored in a wchar_t is negative or far above 0x10FFFF, so it is never a scalar value.
    EXPECT_FALSE(SettingCore::IsUnicodeText(std::wstring(1, -1)));
}

}  // namespace
