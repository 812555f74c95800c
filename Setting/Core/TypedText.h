// The text forms of typed values: integers as "%lld", floating-point values as
// "%lf" with six decimals, booleans as "1" and "0". Numbers are read and
// written with the "C" decimal point whatever locale the process has chosen,
// so a file reads back the same on every machine.
#pragma once

#include <string>

namespace SettingCore {

// Leading white space is skipped and reading stops at the first character
// that does not fit; text that does not begin with a number gives 0.
long long ParseInteger(const char* text);
long long ParseInteger(const wchar_t* text);
double ParseDouble(const char* text);
double ParseDouble(const wchar_t* text);

// False exactly for "0" and for "false" in any letter case.
bool IsFalseText(const char* text);
bool IsFalseText(const wchar_t* text);

std::string FormatInteger(long long value);
std::string FormatDouble(double value);
inline std::string FormatBoolean(bool value) { return value ? "1" : "0"; }

// The typed texts above are ASCII.
inline std::wstring WidenAscii(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace SettingCore
