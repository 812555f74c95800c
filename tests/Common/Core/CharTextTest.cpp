// One table per function, run for both character types: every row is written
// in ASCII and widened for wchar_t, so the narrow and the wide forms are held
// to the same answers.
#include "Core/CharText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace BaseCore {
namespace {

// A row's text as the character type under test; null stays null.
template <class C>
class Text {
public:
    // Copies each byte into C one by one, so for wchar_t every ASCII byte becomes the same code
    // point. A null source is remembered apart, because its text is empty just like "".
    explicit Text(const char* s) : m_null(s == nullptr)
    {
        if (s) m_text.assign(s, s + std::strlen(s));
    }
    // Returns nullptr for a null row, so the functions under test see a real null and not an empty
    // string.
    const C* get() const { return m_null ? nullptr : m_text.c_str(); }
    const std::basic_string<C>& str() const { return m_text; }

private:
    bool m_null;
    std::basic_string<C> m_text;
};

// Expected answers are built the same way, and a null row gives an empty string, which is what
// every function is expected to return for null input.
template <class C>
std::basic_string<C> Widen(const char* s)
{
    return Text<C>(s).str();
}

template <class C>
class CoreCharText : public testing::Test {
};
using CharTypes = testing::Types<char, wchar_t>;
// Each TYPED_TEST below runs twice, once with C as char and once as wchar_t.
TYPED_TEST_SUITE(CoreCharText, CharTypes);

TYPED_TEST(CoreCharText, TrimAndCase)
{
    using C = TypeParam;
    // chars is a set of characters, not a substring: "xyx" trimmed of "xy" loses every character.
    // Empty chars leaves s as it is, while a null s or null chars gives an empty result.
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
        {"nothing left", "xx", "x", "", "", ""},
        {"one side only", " x  ", " ", "x  ", " x", "x"},
        {"empty chars keeps s", "  a  ", "", "  a  ", "  a  ", "  a  "},
        {"null s", nullptr, " ", "", "", ""},
        {"null chars", " a ", nullptr, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Text<C> s(c.s);
        Text<C> chars(c.chars);
        EXPECT_EQ(TrimLeft(s.get(), chars.get()), Widen<C>(c.left));
        EXPECT_EQ(TrimRight(s.get(), chars.get()), Widen<C>(c.right));
        EXPECT_EQ(Trim(s.get(), chars.get()), Widen<C>(c.both));
    }

    // Only letters change case; '-', '1' and '!' pass through, and null gives an empty string.
    struct CaseCase {
        const char* s;
        const char* upper;
        const char* lower;
    } letters[] = {
        {"abZ-1!", "ABZ-1!", "abz-1!"},
        {"", "", ""},
        {nullptr, "", ""},
    };
    for (const CaseCase& c : letters) {
        SCOPED_TRACE(c.s ? c.s : "(null)");
        Text<C> s(c.s);
        EXPECT_EQ(UpperCase(s.get()), Widen<C>(c.upper));
        EXPECT_EQ(LowerCase(s.get()), Widen<C>(c.lower));
    }
}

TYPED_TEST(CoreCharText, Split)
{
    using C = TypeParam;
    // Any character in separators splits, runs of them make no empty parts, and empty separators
    // return s whole. A null s or null separators give no parts at all.
    struct Case {
        const char* why;
        const char* s;
        const char* separators;
        std::vector<const char*> expected;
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
        std::vector<std::basic_string<C>> expected;
        for (const char* part : c.expected) expected.push_back(Widen<C>(part));
        // The Text temporaries live to the end of the full expression, so the pointers from get()
        // stay valid during Split.
        EXPECT_EQ(Split(Text<C>(c.s).get(), Text<C>(c.separators).get()), expected);
    }
}

TYPED_TEST(CoreCharText, Positions)
{
    using C = TypeParam;
    // LeftPos gives the first match starting at or after from, and the match must fit: "bc" from 5
    // in "abcabc" gives -1. RightPos gives the last match starting at or before from: from 3 gives
    // 1, and from 100 gives 4 because from is held to the end.
    struct Case {
        const char* why;
        const char* s;
        unsigned from;
        const char* sub;
        long left;
        long right;
    } cases[] = {
        {"from the start", "abcabc", 0, "bc", 1, -1},
        {"from the first match", "abcabc", 1, "bc", 1, 1},
        {"from the middle", "abcabc", 2, "bc", 4, 1},
        {"from the second match", "abcabc", 3, "bc", 4, 1},
        {"from past the last character", "abcabc", 100, "bc", -1, 4},
        {"sub must fit after from", "abcabc", 5, "c", 5, 5},
        {"sub does not fit after from", "abcabc", 5, "bc", -1, 4},
        {"sub does not fit at the end", "abc", 2, "bc", -1, 1},
        {"sub longer than s", "ab", 0, "abc", -1, -1},
        {"not present", "abcabc", 0, "x", -1, -1},
        {"empty s", "", 0, "a", -1, -1},
        {"empty sub", "abc", 0, "", -1, -1},
        {"null s", nullptr, 0, "a", -1, -1},
        {"null sub", "abc", 0, nullptr, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Text<C> s(c.s);
        Text<C> sub(c.sub);
        EXPECT_EQ(LeftPos(s.get(), c.from, sub.get()), c.left);
        EXPECT_EQ(RightPos(s.get(), c.from, sub.get()), c.right);
    }
}

TYPED_TEST(CoreCharText, Cutting)
{
    using C = TypeParam;
    // LeftStr takes the first n characters and RightStr the last n; an n at or past the length
    // gives the whole string.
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
        Text<C> s(c.s);
        EXPECT_EQ(LeftStr(s.get(), c.n), Widen<C>(c.left));
        EXPECT_EQ(RightStr(s.get(), c.n), Widen<C>(c.right));
    }

    // SubStr gives an empty string when pos + n runs past the end instead of cutting the result
    // short. With pos 1 and n 0xFFFFFFFF, a 32-bit sum would wrap to 0 and look in range, so that
    // sum must not decide.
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
        EXPECT_EQ(SubStr(Text<C>(c.s).get(), c.pos, c.n), Widen<C>(c.expected));
    }
}

TYPED_TEST(CoreCharText, Replace)
{
    using C = TypeParam;
    // The search resumes after the inserted text: "aaa" with "a" replaced by "aa" gives six a's
    // and does not loop. A null argument of any kind gives an empty result.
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
        EXPECT_EQ(Replace(Text<C>(c.s).get(), Text<C>(c.old).get(), Text<C>(c.with).get()), Widen<C>(c.expected));
    }
}

TYPED_TEST(CoreCharText, LeadingNumber)
{
    using C = TypeParam;
    // Leading blanks are skipped, a sign is read, and digits are read up to the first non-digit;
    // no digits gives 0. The largest long long must parse exactly.
    struct Case {
        const char* text;
        long long expected;
    } cases[] = {
        {"42", 42}, {"  -17abc", -17}, {" -12abc", -12}, {"9223372036854775807", 9223372036854775807LL},
        {"abc", 0}, {"", 0},           {nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(ToLongLong(Text<C>(c.text).get()), c.expected);
    }
}

TEST(CoreCharText, OnlyAsciiLettersChangeCase)
{
    // Bytes above 0x7F are left as they are in narrow strings, so multi-byte sequences are not cut
    // apart.
    EXPECT_EQ(UpperCase("abZ-\xC3\xA9"), "ABZ-\xC3\xA9");
    EXPECT_EQ(LowerCase("ABz-\xC3\x89"), "abz-\xC3\x89");
    // Wide characters outside ASCII keep their case, letters or not.
    EXPECT_EQ(UpperCase(L"abz\u00E9\u4E2D!"), L"ABZ\u00E9\u4E2D!");
    EXPECT_EQ(LowerCase(L"ABZ\u00C9"), L"abz\u00C9");
}

TEST(CoreCharText, WideCharactersBeyondAsciiTrim)
{
    // The trim set may hold a wide character beyond ASCII. Only the left end is trimmed, so the
    // trailing blank and wide space stay.
    EXPECT_EQ(TrimLeft(L" \u3000x \u3000", L" \u3000"), L"x \u3000");
    EXPECT_EQ(Split(L"\u4E2D,\u00E9", L","), (std::vector<std::wstring>{L"\u4E2D", L"\u00E9"}));
}

}  // namespace
}  // namespace BaseCore
