/*
 * ASCII case mapping, trimming, searching, splitting and formatting helpers on std::string, plus a
 * random upper-case GUID. Positions are returned as int through AsPosition, with -1 meaning none.
 * Format and vformat render into a 256-byte buffer, so longer output is cut.
 */
#include "TarskBased/TarskString.h"

#include <strings.h>
#include <uuid/uuid.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace TarskBased {

namespace {

constexpr size_t kFormatBufferBytes = 256;

// Only ASCII letters change. Every other byte, including the bytes of UTF-8 sequences, passes
// through unchanged.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

template <class Text>
std::vector<Text> SplitAtAny(const Text& s, const Text& separators, bool keepEmpty)
{
    std::vector<Text> parts;
    size_t start = 0;
    for (;;) {
        size_t cut = s.find_first_of(separators, start);
        // Takes the text up to the next separator, or the rest of the text when no separator is
        // left.
        Text part = s.substr(start, cut == Text::npos ? Text::npos : cut - start);
        if (keepEmpty || !part.empty()) parts.push_back(part);
        if (cut == Text::npos) return parts;
        // Each separator character ends a part. "a,,b" with "," gives a, "" and b when keepEmpty
        // is set, and a and b otherwise.
        start = cut + 1;
    }
}

int AsPosition(size_t pos)
{
    // A position above INT_MAX is also reported as -1, the same as no match.
    return pos == std::string::npos || pos > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(pos);
}

}  // namespace

int strCaseInsensitiveCompare(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()); }

std::string UpperCase(const std::string& s)
{
    std::string result = s;
    for (char& c : result) c = AsciiUpper(c);
    return result;
}

std::string LowerCase(const std::string& s)
{
    std::string result = s;
    for (char& c : result) c = AsciiLower(c);
    return result;
}

std::string TrimLeft(const std::string& s, const std::string& chars)
{
    // An empty set of characters trims nothing.
    if (chars.empty()) return s;
    size_t first = s.find_first_not_of(chars);
    return first == std::string::npos ? std::string() : s.substr(first);
}

std::string TrimRight(const std::string& s, const std::string& chars)
{
    if (chars.empty()) return s;
    size_t last = s.find_last_not_of(chars);
    return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

std::string Trim(const std::string& s, const std::string& chars) { return TrimLeft(TrimRight(s, chars), chars); }

int StrPos(const std::string& s, unsigned from, const std::string& sub)
{
    // A start at or past the end, or an empty sub, is never found.
    if (from >= s.size() || sub.empty()) return -1;
    return AsPosition(s.find(sub, from));
}

int StrRPos(const std::string& s, unsigned from, const std::string& sub)
{
    if (s.empty() || sub.empty()) return -1;
    // A start past the end is moved back to the last character; rfind then finds a match that
    // begins at or before it.
    size_t start = from < s.size() ? from : s.size() - 1;
    return AsPosition(s.rfind(sub, start));
}

std::string LeftStr(const std::string& s, unsigned n) { return s.substr(0, n); }

std::string RightStr(const std::string& s, unsigned n) { return n >= s.size() ? s : s.substr(s.size() - n); }

std::string SubStr(const std::string& s, unsigned pos, unsigned n)
{
    if (pos >= s.size()) return std::string();
    // An n larger than what remains returns the rest of the text.
    return LeftStr(s.substr(pos), n);
}

std::vector<std::string> StrSplit(const std::string& s, const std::string& separators, bool keepEmpty)
{
    return SplitAtAny(s, separators, keepEmpty);
}

std::vector<std::wstring> WStrSplit(const std::wstring& s, const std::wstring& separators, bool keepEmpty)
{
    return SplitAtAny(s, separators, keepEmpty);
}

bool GetNameValue(const std::string& text, const std::string& separator, std::string& name, std::string& value)
{
    if (separator.empty() || separator.size() > text.size()) return false;
    size_t at = text.find(separator);
    // A separator at position 0 would give an empty name, so it is refused. Only the first
    // occurrence splits: "a=b=c" with "=" gives a and b=c.
    if (at == std::string::npos || at == 0) return false;
    name = text.substr(0, at);
    value = text.substr(at + separator.size());
    return true;
}

std::string StrReplaceAll(const std::string& s, const std::string& from, const std::string& to)
{
    if (from.empty()) return s;
    std::string result;
    size_t start = 0;
    // The search resumes after each replacement, so matches never overlap and replaced text is not
    // searched again. "aaa" with "aa" replaced by "b" gives "ba".
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, start)) {
        result.append(s, start, at - start).append(to);
        start = at + from.size();
    }
    return result.append(s, start, std::string::npos);
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    return text;
}

std::string vformat(const char* format, va_list args)
{
    char buffer[kFormatBufferBytes] = {};
    // Output longer than 255 characters is cut, and the buffer keeps its terminator.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    return buffer;
}

std::string IntToStr(int value) { return std::to_string(value); }

std::string IntToFixStr(int value, int width, char fill, bool hex)
{
    // Hex mode prints the unsigned bit pattern of value in lower-case digits.
    std::string digits = hex ? Format("%x", static_cast<unsigned>(value)) : IntToStr(value);
    if (width > 0 && digits.size() < static_cast<size_t>(width)) {
        // Fill goes on the left: 42 with width 5 and fill '0' gives 00042. A longer number is not
        // cut.
        digits.insert(0, static_cast<size_t>(width) - digits.size(), fill);
    }
    return digits;
}

int StrToInt(const std::string& s)
{
    long long value = StringToInt64(s.c_str());
    // Values outside the int range are clamped rather than wrapped.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

long long StringToInt64(const char* s)
{
    if (!s) return 0;
    // strtoll stops at the first non-digit, gives 0 when no digit is read, and saturates at the
    // long long limits on overflow.
    return std::strtoll(s, nullptr, 10);
}

std::string Int64ToString(long long value) { return std::to_string(value); }

std::string CreateGUIDString(bool withBraces)
{
    uuid_t id;
    uuid_generate_random(id);
    // Room for the 36 characters of the canonical form plus the terminator.
    char text[37] = {};
    uuid_unparse_upper(id, text);
    return withBraces ? "{" + std::string(text) + "}" : std::string(text);
}

}  // namespace TarskBased
