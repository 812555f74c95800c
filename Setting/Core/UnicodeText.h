// Strict Unicode checks for what may enter a store: every character must be a
// Unicode scalar value (no surrogates, nothing above U+10FFFF), and UTF-8
// must be well-formed (no over-long forms), so that every file form can hold
// it and read it back whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace SettingCore {

bool IsScalarValue(wchar_t c);

// Nothing for text that is not well-formed UTF-8 of scalar values.
std::optional<std::wstring> DecodeStrictUtf8(std::string_view utf8);

bool IsUnicodeText(std::string_view utf8);
bool IsUnicodeText(std::wstring_view text);

}  // namespace SettingCore
