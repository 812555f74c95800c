/*
 * Checks the conversion between stored INI bytes and wide text. DecodeIniText reads each byte as
 * the character of that value. It also reads a backslash escape made of x, X, u or U plus exactly
 * four hex digits, and joins surrogate pairs. With pairedBackslashes set, it turns each pair of
 * backslashes into one. EncodeIniText does the reverse and escapes whatever the given field (name,
 * key or value) could not hold on one line. The last test checks that encoding then decoding gives
 * back every sample text in each field and mode.
 */
#include "IniText.h"

#include <gtest/gtest.h>

#include <string>

using SettingCore::DecodeIniText;
using SettingCore::eIniField;
using SettingCore::EncodeIniText;

namespace {

struct DecodeCase {
    const char* why;
    std::string bytes;
    // When true, "\\" in the bytes stands for one backslash. When false, backslashes are kept as
    // written and only four-digit escapes are read.
    bool pairedBackslashes;
    std::wstring expected;
};

TEST(IniText, DecodesBytesEscapesAndBackslashPairs)
{
    // Traces: "\\\\\\x0041" holds three backslashes, so the first two pair into one and the third
    // starts \x0041, giving "\A". Unpaired, "\x005cx0041" reads \x005c as a backslash followed by
    // plain "x0041". \xd83d\xde00 joins into U+1F600, while a surrogate with no partner becomes
    // U+FFFD. An escaped character 0 drops the rest of the text.
    const DecodeCase kCases[] = {
        {"plain ASCII", "plain", true, L"plain"},
        {"a byte above 0x7F is the character of that value", "caf\xE9", true, L"caf\u00E9"},
        {"lower-case x", "\\x4e2d", true, L"\u4E2D"},
        {"upper-case X", "\\X4E2D", true, L"\u4E2D"},
        {"u with upper-case digits", "\\u4E2D", true, L"\u4E2D"},
        {"U with lower-case digits", "\\U4e2d", true, L"\u4E2D"},
        {"fewer than four digits read as written", "\\x4e", true, L"\\x4e"},
        {"a non-digit among the four", "\\x4e2g", true, L"\\x4e2g"},
        {"another letter after the backslash", "\\n", true, L"\\n"},
        {"a pair of backslashes is one", "a\\\\b", true, L"a\\b"},
        {"three backslashes are two", "\\\\\\", true, L"\\\\"},
        {"a paired backslash before escape-like text", "\\\\x0041", true, L"\\x0041"},
        {"a paired backslash before an escape", "\\\\\\x0041", true, L"\\A"},
        {"unpaired: two backslashes stay two", "a\\\\b", false, L"a\\\\b"},
        {"unpaired: escapes still read", "\\x005cx0041", false, L"\\x0041"},
        {"a surrogate pair is one character", "\\xd83d\\xde00", true, L"\U0001F600"},
        {"a high surrogate alone", "\\xd83dx", true, L"\uFFFDx"},
        {"a low surrogate alone", "\\xde00", true, L"\uFFFD"},
        {"two high surrogates", "\\xd83d\\xd83d", true, L"\uFFFD\uFFFD"},
        {"an escaped character 0 ends the text", "ab\\x0000cd", true, L"ab"},
        {"an escaped line feed", "a\\x000ab", true, L"a\nb"},
    };
    for (const DecodeCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(DecodeIniText(c.bytes, c.pairedBackslashes), c.expected);
    }
}

struct EncodeCase {
    const char* why;
    std::wstring text;
    // The field decides which characters are escaped. For example, "=" is escaped in a key but
    // kept in a name or a value.
    eIniField field;
    bool pairedBackslashes;
    std::string expected;
};

TEST(IniText, EncodesWhatTheLineCouldNotHold)
{
    // Characters up to U+00FF are written as one byte. Higher ones become \x plus four lower-case
    // hex digits, and those above U+FFFF become a surrogate pair, as with U+10FFFF becoming
    // \xdbff\xdfff. For a key, "=", a leading "[", and a leading "#" or ";" are escaped. In "  ;a"
    // only the first blank is escaped, which stops the line from reading as blanks followed by a
    // comment. Unpaired, a backslash is escaped only when four hex digits follow it.
    const EncodeCase kCases[] = {
        {"empty", L"", eIniField::Value, true, ""},
        {"plain", L"a b", eIniField::Value, true, "a b"},
        {"U+00E9 as one byte", L"\u00E9", eIniField::Value, true, "\xE9"},
        {"U+00FF as one byte", L"\u00FF", eIniField::Value, true, "\xFF"},
        {"U+0100 escaped", L"\u0100", eIniField::Value, true, "\\x0100"},
        {"U+4E2D escaped in lower case", L"\u4E2D", eIniField::Name, true, "\\x4e2d"},
        {"above U+FFFF as a surrogate pair", L"\U0001F600", eIniField::Value, true, "\\xd83d\\xde00"},
        {"the last character", L"\U0010FFFF", eIniField::Value, true, "\\xdbff\\xdfff"},
        {"backslash doubled", L"a\\b", eIniField::Value, true, "a\\\\b"},
        {"line feed", L"a\nb", eIniField::Value, true, "a\\x000ab"},
        {"carriage return", L"a\rb", eIniField::Value, true, "a\\x000db"},
        {"tab", L"\t", eIniField::Value, true, "\\x0009"},
        {"line feed in a name", L"a\n", eIniField::Name, true, "a\\x000a"},
        {"= in a key", L"a=b", eIniField::Key, true, "a\\x003db"},
        {"[ in a key", L"[a]", eIniField::Key, true, "\\x005ba]"},
        {"# in front of a key", L"#a", eIniField::Key, true, "\\x0023a"},
        {"; after blanks in front of a key", L"  ;a", eIniField::Key, true, "\\x0020 ;a"},
        {"blanks at either end", L" a b ", eIniField::Value, true, "\\x0020a b\\x0020"},
        {"a single blank", L" ", eIniField::Name, true, "\\x0020"},
        {"# inside a key stays", L"a#b;", eIniField::Key, true, "a#b;"},
        {"= and [ in a value stay", L"a=[b]", eIniField::Value, true, "a=[b]"},
        {"= in a name stays", L"a=b", eIniField::Name, true, "a=b"},
        {"unpaired: backslash single", L"a\\b", eIniField::Key, false, "a\\b"},
        {"unpaired: backslash before escape-like text", L"\\x0041", eIniField::Key, false, "\\x005cx0041"},
        {"unpaired: backslash before a short escape", L"\\x004", eIniField::Name, false, "\\x004"},
    };
    for (const EncodeCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::optional<std::string> encoded = EncodeIniText(c.text, c.field, c.pairedBackslashes);
        // ASSERT ends this test at the first refused text, so later cases are not checked against
        // a missing value.
        ASSERT_TRUE(encoded.has_value());
        EXPECT_EQ(*encoded, c.expected);
    }
}

TEST(IniText, RefusesCharactersThatAreNotUnicodeScalars)
{
    // 0xD800 and 0xDFFF are surrogates, and 0x110000 is above U+10FFFF. Each of them makes
    // encoding fail in every field and mode shown.
    EXPECT_FALSE(EncodeIniText(std::wstring(1, 0xD800), eIniField::Value, true).has_value());
    EXPECT_FALSE(EncodeIniText(std::wstring(1, 0xDFFF), eIniField::Key, false).has_value());
    EXPECT_FALSE(EncodeIniText(std::wstring(1, 0x110000), eIniField::Name, true).has_value());
}

TEST(IniText, EveryTextReadsBackAsWritten)
{
    // clang-format off
    const std::wstring kTexts[] = {
        L"plain",
        L"\\",
        L"\\\\",
        L"\\x0041",
        L"\\\\x0041",
        L"a\\",
        L"\\u4E2D\\",
        L"\u00E9\u4E2D\U0001F600",
        L"\uFFFF\u0100",
        L"line\nbreak\r\n",
        L"k=v",
        L"[section]",
        L"#comment",
        L";comment",
        L" #x",
        L"  padded  ",
        L"\x7F\x01",
    };
    // clang-format on
    for (const std::wstring& text : kTexts) {
        // Each text is tried in all three fields and both backslash modes, which gives six
        // encodings per text.
        for (eIniField field : {eIniField::Name, eIniField::Key, eIniField::Value}) {
            for (bool paired : {true, false}) {
                SCOPED_TRACE(testing::Message() << "field " << static_cast<int>(field) << " paired " << paired);
                std::optional<std::string> encoded = EncodeIniText(text, field, paired);
                ASSERT_TRUE(encoded.has_value());
                // The encoded text must hold no line feed or carriage return, so it fits on a
                // single INI line.
                EXPECT_EQ(encoded->find_first_of("\n\r"), std::string::npos);
                EXPECT_EQ(DecodeIniText(*encoded, paired), text);
            }
        }
    }
}

}  // namespace
