// String functions that the Setting library exports beside the base
// library's own (VelmoraBasedString.h, VelmoraBasedCodec.h): wide-character
// overloads, which behave as their narrow namesakes, and the locale-aware
// local conversions and the unbounded narrow str_format that replace the
// base library's versions in this library.
#pragma once

#include <string>
#include <vector>

#include "VelmoraBasedString.h"

namespace VelmoraBased {

std::wstring trim_left(const wchar_t* s, const wchar_t* chars);
std::wstring trim_right(const wchar_t* s, const wchar_t* chars);
std::wstring trim(const wchar_t* s, const wchar_t* chars);
// ASCII letters only.
std::wstring upper_case(const wchar_t* s);
std::wstring lower_case(const wchar_t* s);
std::vector<std::wstring> str_split(const wchar_t* s, const wchar_t* separators);
long str_left_pos(const wchar_t* s, unsigned from, const wchar_t* sub);
long str_right_pos(const wchar_t* s, unsigned from, const wchar_t* sub);
std::wstring left_str(const wchar_t* s, unsigned n);
std::wstring right_str(const wchar_t* s, unsigned n);
std::wstring str_replace(const wchar_t* s, const wchar_t* old, const wchar_t* with);
long long string_to_long(const wchar_t* s);
// printf-style into at most 524,288 characters; longer text, and a null
// format, give "".
std::wstring str_format(const wchar_t* format, ...);

// True when the texts differ: different lengths always differ; otherwise the
// whole texts are compared, ignoring ASCII letter case when asked.
bool wcsnicmp(const wchar_t* a, const wchar_t* b, bool ignoreCase);

// In this library utf8_2_local and local_2_utf8 convert through the current
// locale of the process, stopping at the first character it cannot convert,
// and the narrow str_format is not limited in length.

}  // namespace VelmoraBased
