/*
 * Text helpers, most of them thin forwards to BaseCore. Wildcard matching, fixed-width numbers,
 * diagnostic printing, escape translation, percent decoding and size formatting are done here.
 * HexNumber serves both TranslateC2SW and URLDecode and rejects a whole group when one digit is
 * bad, so the caller falls back to copying the byte. FormatInto bounds a printf-style expansion to
 * a fixed capacity.
 */
#include "VelmoraBasedString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Core/CharText.h"

namespace VelmoraBased {

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Value of the hex digits at s[0..count), or -1 when one is not a digit.
int HexNumber(const char* s, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        int digit = HexValue(s[i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

std::string FormatInto(size_t capacity, const char* format, va_list args)
{
    // The string is sized to capacity, so vsnprintf writes at most capacity - 1 bytes plus a zero,
    // and the resize then drops the unused zeros. args is consumed here, so the caller ends it.
    std::string buffer(capacity, '\0');
    std::vsnprintf(&buffer[0], capacity, format, args);
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

}  // namespace

std::string trim_left(const char* s, const char* chars) { return BaseCore::TrimLeft(s, chars); }

std::string trim_right(const char* s, const char* chars) { return BaseCore::TrimRight(s, chars); }

std::string trim(const char* s, const char* chars) { return BaseCore::Trim(s, chars); }

std::string upper_case(const char* s) { return BaseCore::UpperCase(s); }

std::string lower_case(const char* s) { return BaseCore::LowerCase(s); }

std::vector<std::string> str_split(const char* s, const char* separators) { return BaseCore::Split(s, separators); }

long str_left_pos(const char* s, unsigned from, const char* sub) { return BaseCore::LeftPos(s, from, sub); }

long str_right_pos(const char* s, unsigned from, const char* sub) { return BaseCore::RightPos(s, from, sub); }

std::string left_str(const char* s, unsigned n) { return BaseCore::LeftStr(s, n); }

std::string right_str(const char* s, unsigned n) { return BaseCore::RightStr(s, n); }

std::string sub_str(const char* s, unsigned pos, unsigned n) { return BaseCore::SubStr(s, pos, n); }

std::string str_replace(const char* s, const char* old, const char* with) { return BaseCore::Replace(s, old, with); }

bool str_match(const char* name, const char* pattern)
{
    if (!name || !pattern) return false;
    // Greedy with one back-up point: the last "*" and the name position it
    // matched up to. Linear in practice, never exponential.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern && (*pattern == '?' || AsciiUpper(*pattern) == AsciiUpper(*name))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            // On a mismatch after a star, the star absorbs one more name character and matching
            // retries; "abcb" against "*b" backs up from "abcb" to "bcb", later from "cb" to "b",
            // and matches.
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

long long string_to_long(const char* s) { return BaseCore::ToLongLong(s); }

std::string long_to_string(long long value) { return std::to_string(value); }

std::string int_to_fix_str(int value, int width, char fill, bool hex)
{
    // 16 bytes hold the longest result, "-2147483648", with its zero.
    char digits[16] = {};
    if (hex) {
        std::snprintf(digits, sizeof(digits), "%x", static_cast<unsigned>(value));
    } else {
        std::snprintf(digits, sizeof(digits), "%d", value);
    }
    std::string out(digits);
    // A longer number is never cut: 12345 with width 3 stays "12345", while 7 with width 4 and
    // fill '0' gives "0007".
    if (width > 0 && out.size() < static_cast<size_t>(width)) out.insert(0, width - out.size(), fill);
    return out;
}

void print_msg(const char* file, unsigned line, const char* format, ...)
{
    char where[1024] = {};
    std::snprintf(where, sizeof(where), "File: %s, Line: %d", file ? file : "", static_cast<int>(line));
    std::string message;
    if (format) {
        va_list args;
        va_start(args, format);
        // The message is cut to 1023 bytes, and the whole line to 2047 bytes with its line feed.
        message = FormatInto(1024, format, args);
        va_end(args);
    }
    char text[2048] = {};
    std::snprintf(text, sizeof(text), "%s, %s\n", where, message.c_str());
    std::fputs(text, stderr);
}

std::wstring TranslateC2SW(const char* s)
{
    if (!s) return std::wstring();
    size_t n = std::strlen(s);
    std::wstring out(n, L'\0');
    size_t written = 0;
    for (size_t i = 0; i < n;) {
        // "\u" and its kin need the backslash, the letter and four digits.
        bool escape = s[i] == '\\' && n - i >= 6 && std::strchr("uUxX", s[i + 1]) != nullptr;
        int value = escape ? HexNumber(s + i + 2, 4) : -1;
        if (value >= 0) {
            out[written++] = static_cast<wchar_t>(value);
            i += 6;
        } else {
            // The cast through signed char makes bytes above 0x7F negative before they are
            // widened.
            out[written++] = static_cast<wchar_t>(static_cast<signed char>(s[i]));
            i += 1;
        }
    }
    // out keeps its length n, so each six-byte escape leaves five trailing zeros.
    return out;
}

std::string TranslateC2SA(const char* s) { return wide_2_utf8(TranslateC2SW(s).c_str()); }

std::string URLDecode(const void* data, int n)
{
    std::string out;
    if (!data || n <= 0) return out;
    const char* text = static_cast<const char*>(data);
    size_t length = static_cast<size_t>(n);
    out.reserve(length);
    for (size_t i = 0; i < length;) {
        // "%41" yields 'A'; "%zz", or a "%" within the last two bytes, is copied as it is.
        int value = (text[i] == '%' && length - i >= 3) ? HexNumber(text + i + 1, 2) : -1;
        if (value >= 0) {
            out.push_back(static_cast<char>(value));
            i += 3;
        } else {
            out.push_back(text[i]);
            i += 1;
        }
    }
    return out;
}

std::string convert_file_size(long long bytes)
{
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    constexpr int kLastUnit = 3;
    char text[64] = {};
    // Negative sizes also take this branch and print as plain bytes.
    if (bytes < 1024) {
        std::snprintf(text, sizeof(text), "%lld B", bytes);
        return text;
    }
    // 1536 bytes gives 1.5, printed as "1.50 KB"; 1048575 bytes gives 1023.999 KB, which moves on
    // to "1.00 MB".
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    // The next unit as soon as two decimals would read 1024.00, so no size
    // takes a fifth digit before the point ("1024.00 MB" is "1.00 GB").
    while (unit < kLastUnit && value >= 1023.995) {
        value /= 1024.0;
        ++unit;
    }
    // TB is the last unit, so larger sizes keep growing in front of the point.
    std::snprintf(text, sizeof(text), "%.02f %s", value, kUnits[unit]);
    return text;
}

}  // namespace VelmoraBased
