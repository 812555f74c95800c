// Text of the INI settings files. The file holds bytes: each byte stands for
// the character of the same value (U+0000 to U+00FF), and a backslash, one of
// x, X, u or U and four hexadecimal digits stand for one 16-bit character.
// The writer escapes, as "\x" and four lower-case digits:
// - characters from U+0100 up; those above U+FFFF as a surrogate pair;
// - control characters, so no text can end its line early, and blanks at
//   either end of a text, which the reader would trim;
// - in keys "=" and "[", and "#" or ";" in front, so no key can split into a
//   key and a value or read as a section header or comment.
// Where backslashes are paired, a backslash is written doubled; elsewhere it
// is written single, or escaped where the text after it would read as an
// escape.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace SettingCore {

enum class eIniField { Name, Key, Value };

// A high and a low surrogate escape in a row give one character; a lone
// surrogate gives U+FFFD. A character 0 ends the text.
std::wstring DecodeIniText(std::string_view bytes, bool pairedBackslashes);

// Nothing when the text holds a character that is not a Unicode scalar value.
std::optional<std::string> EncodeIniText(std::wstring_view text, eIniField field, bool pairedBackslashes);

}  // namespace SettingCore
