// Small string functions of the engine: case, trimming, searching, cutting,
// splitting, replacing, numbers and printf-style formatting.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

namespace TarskBased {

// strcasecmp: negative, 0 or positive.
int strCaseInsensitiveCompare(const std::string& a, const std::string& b);
// Only ASCII letters change.
std::string UpperCase(const std::string& s);
std::string LowerCase(const std::string& s);

// Remove every leading / trailing character that occurs in chars.
std::string TrimLeft(const std::string& s, const std::string& chars);
std::string TrimRight(const std::string& s, const std::string& chars);
std::string Trim(const std::string& s, const std::string& chars);

// Positions are 0-based; -1 means not found.
int StrPos(const std::string& s, unsigned from, const std::string& sub);
// Last occurrence that starts at or before from and lies wholly inside s.
int StrRPos(const std::string& s, unsigned from, const std::string& sub);
std::string LeftStr(const std::string& s, unsigned n);
std::string RightStr(const std::string& s, unsigned n);
std::string SubStr(const std::string& s, unsigned pos, unsigned n);

// Cuts at every character of separators. keepEmpty keeps the empty parts
// between, before and after separators (an empty s gives one empty part).
std::vector<std::string> StrSplit(const std::string& s, const std::string& separators, bool keepEmpty);
std::vector<std::wstring> WStrSplit(const std::wstring& s, const std::wstring& separators, bool keepEmpty);
// Splits at the first separator; false (outputs untouched) when the separator
// is empty, missing or at position 0.
bool GetNameValue(const std::string& text, const std::string& separator, std::string& name, std::string& value);
// Replaces every occurrence, going on after each inserted text.
std::string StrReplaceAll(const std::string& s, const std::string& from, const std::string& to);

// printf-style into 256 bytes: the result keeps at most 255. The format must
// be a literal of the code, never text read from a disk or typed by a user.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
std::string IntToStr(int value);
// Right-aligned in width characters padded with fill; hex is lower case and
// shows a negative value as its 32-bit two's complement.
std::string IntToFixStr(int value, int width, char fill, bool hex);
// The decimal number at the start (blanks skipped, sign allowed); 0 when none.
int StrToInt(const std::string& s);
long long StringToInt64(const char* s);
std::string Int64ToString(long long value);
// A new random UUID, 36 characters; in "{...}" when withBraces.
std::string CreateGUIDString(bool withBraces);

}  // namespace TarskBased
