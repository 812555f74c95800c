// The string functions Setting exports, called through the library.
#include "SettingStrings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

using namespace VelmoraBased;

TEST(SettingStrings, WcsnicmpTellsWhetherTextsDiffer)
{
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool ignoreCase;
        bool differ;
    } const kCases[] = {
        {L"ABC", L"abc", true, false}, {L"ABC", L"abc", false, true},  {L"ab", L"abc", true, true},
        {L"ab", L"abc", false, true},  {L"abc", L"abc", false, false}, {L"\u00C9", L"\u00E9", true, true},
        {L"", L"", false, false},
    };
    for (const auto& c : kCases) {
        // &c - kCases is the index of the current case, shown when a check fails.
        SCOPED_TRACE(testing::Message() << "case " << (&c - kCases));
        // wcsnicmp answers whether the texts differ, not how they order. Case folding covers only
        // ASCII letters, so U+00C9 and U+00E9 still differ, and a prefix differs from the longer
        // text.
        EXPECT_EQ(wcsnicmp(c.a, c.b, c.ignoreCase), c.differ);
    }
}

// The wide functions are the core's (tests/Common/Core/CharTextTest.cpp);
// here each must be reachable through the library's export list.
TEST(SettingStrings, WideFunctionsAreExported)
{
    EXPECT_EQ(trim_left(L" x ", L" "), L"x ");
    EXPECT_EQ(trim_right(L" x ", L" "), L" x");
    EXPECT_EQ(trim(L" x ", L" "), L"x");
    // Only the ASCII letter is raised; U+00E9 is left as it is.
    EXPECT_EQ(upper_case(L"a\u00E9"), L"A\u00E9");
    EXPECT_EQ(lower_case(L"A"), L"a");
    EXPECT_EQ(str_split(L"a,b", L","), (std::vector<std::wstring>{L"a", L"b"}));
    // The forward search starts at index 2 and finds bc at 4; the backward search starts at index
    // 3 and finds bc at 1.
    EXPECT_EQ(str_left_pos(L"abcabc", 2, L"bc"), 4);
    EXPECT_EQ(str_right_pos(L"abcabc", 3, L"bc"), 1);
    EXPECT_EQ(left_str(L"abc", 2), L"ab");
    EXPECT_EQ(right_str(L"abc", 2), L"bc");
    EXPECT_EQ(str_replace(L"a-b", L"-", L"+"), L"a+b");
    // string_to_long skips the leading blank and stops at the first non-digit.
    EXPECT_EQ(string_to_long(L" -12abc"), -12);
}

TEST(SettingStrings, WideFormatGrowsUpToItsLimit)
{
    EXPECT_EQ(str_format(L"%d-%ls", 7, L"\u4E2D"), L"7-\u4E2D");
    std::wstring longText(5000, L'x');
    EXPECT_EQ(str_format(L"%ls", longText.c_str()), longText);
    // Past the formatter's limit the result is empty text, not a cut one, while 5000 characters
    // fit.
    std::wstring tooLong(524288, L'x');
    EXPECT_EQ(str_format(L"%ls", tooLong.c_str()), L"");
    // A null format gives empty text in both the wide and narrow forms.
    EXPECT_EQ(str_format(static_cast<const wchar_t*>(nullptr)), L"");
}

TEST(SettingStrings, NarrowFormatIsNotCut)
{
    std::string longText(5000, 'x');
    EXPECT_EQ(str_format("%s", longText.c_str()), longText);
    EXPECT_EQ(str_format("%d", 12), "12");
    EXPECT_EQ(str_format("%s", ""), "");
    EXPECT_EQ(str_format(static_cast<const char*>(nullptr)), "");
}

class LocaleScope {
public:
    // setlocale with a null name only queries the current locale. The result is copied into
    // m_saved because the next setlocale call may overwrite the returned text.
    explicit LocaleScope(const char* name) : m_saved(std::setlocale(LC_ALL, nullptr))
    {
        // m_active records whether the requested locale exists on this system, so the test can
        // assert on it before relying on it.
        m_active = std::setlocale(LC_ALL, name) != nullptr;
    }
    // Restores the saved locale, so the locale change never leaks into later tests.
    ~LocaleScope() { std::setlocale(LC_ALL, m_saved.c_str()); }
    bool Active() const { return m_active; }

private:
    std::string m_saved;
    bool m_active = false;
};

TEST(SettingStrings, LocalConversionsFollowTheLocale)
{
    EXPECT_EQ(utf8_2_local(nullptr), "");
    EXPECT_EQ(local_2_utf8(""), "");
    {
        LocaleScope utf8("C.UTF-8");
        ASSERT_TRUE(utf8.Active());
        EXPECT_EQ(utf8_2_local("caf\xC3\xA9\xE4\xB8\xAD"), "caf\xC3\xA9\xE4\xB8\xAD");
        EXPECT_EQ(local_2_utf8("caf\xC3\xA9\xE4\xB8\xAD"), "caf\xC3\xA9\xE4\xB8\xAD");
        // A trailing, incomplete multi-byte sequence ends the text, keeping ab.
        EXPECT_EQ(local_2_utf8("ab\xC3"), "ab");
    }
    {
        // ASCII only: the first character it cannot convert ends the text.
        LocaleScope plain("C");
        EXPECT_EQ(utf8_2_local("ab\xC3\xA9z"), "ab");
        EXPECT_EQ(local_2_utf8("ab\xE9z"), "ab");
    }
}

TEST(SettingStrings, BaseFunctionsKeepTheirBehaviour)
{
    // A start or length past the end gives empty text.
    EXPECT_EQ(sub_str("abc", 1, 5), "");
    EXPECT_TRUE(str_match("File.TXT", "*.t?t"));
    EXPECT_EQ(TranslateC2SA("\\u00e9"), "\xC3\xA9");
    EXPECT_EQ(URLDecode("a%41b", 5), "aAb");
    EXPECT_EQ(utf8_2_wide("caf\xC3\xA9"), L"caf\u00E9");
    EXPECT_EQ(wide_2_utf8(L"\u4E2D"), "\xE4\xB8\xAD");
    EXPECT_EQ(long_to_string(-5), "-5");
    // The narrow split drops the empty piece between the two commas.
    EXPECT_EQ(str_split("a,,b", ","), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
