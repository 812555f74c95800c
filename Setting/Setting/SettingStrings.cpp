/*
 * Wide and narrow string helpers. Most of them forward to BaseCore. Formatting, case-insensitive
 * comparison, and conversion between UTF-8 and the locale's multibyte encoding are done here.
 */
#include "SettingStrings.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string_view>

#include "Core/CharText.h"

namespace VelmoraBased {
namespace {

// The wide buffer starts at 1024 characters and doubles up to 524288, which is ten tries.
constexpr size_t kFirstFormatLength = 1024;
constexpr size_t kMaxWideFormatLength = 524288;

// Only ASCII letters fold, so accented letters compare by exact value.
wchar_t AsciiUpper(wchar_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

}  // namespace

std::wstring trim_left(const wchar_t* s, const wchar_t* chars) { return BaseCore::TrimLeft(s, chars); }
std::wstring trim_right(const wchar_t* s, const wchar_t* chars) { return BaseCore::TrimRight(s, chars); }
std::wstring trim(const wchar_t* s, const wchar_t* chars) { return BaseCore::Trim(s, chars); }
std::wstring upper_case(const wchar_t* s) { return BaseCore::UpperCase(s); }
std::wstring lower_case(const wchar_t* s) { return BaseCore::LowerCase(s); }

std::vector<std::wstring> str_split(const wchar_t* s, const wchar_t* separators)
{
    return BaseCore::Split(s, separators);
}

long str_left_pos(const wchar_t* s, unsigned from, const wchar_t* sub) { return BaseCore::LeftPos(s, from, sub); }
long str_right_pos(const wchar_t* s, unsigned from, const wchar_t* sub) { return BaseCore::RightPos(s, from, sub); }
std::wstring left_str(const wchar_t* s, unsigned n) { return BaseCore::LeftStr(s, n); }
std::wstring right_str(const wchar_t* s, unsigned n) { return BaseCore::RightStr(s, n); }

std::wstring str_replace(const wchar_t* s, const wchar_t* old, const wchar_t* with)
{
    return BaseCore::Replace(s, old, with);
}

long long string_to_long(const wchar_t* s) { return BaseCore::ToLongLong(s); }

std::wstring str_format(const wchar_t* format, ...)
{
    if (!format) return std::wstring();
    // vswprintf does not tell how much room a text needs, only that it did not fit.
    for (size_t length = kFirstFormatLength; length <= kMaxWideFormatLength; length *= 2) {
        std::wstring buffer(length, L'\0');
        va_list args;
        // The list is started anew on each try, because vswprintf uses it up.
        va_start(args, format);
        // The length includes the terminating zero. A format error is also negative, so it is
        // retried at every size and ends empty.
        int written = std::vswprintf(&buffer[0], length, format, args);
        va_end(args);
        if (written >= 0) {
            buffer.resize(static_cast<size_t>(written));
            return buffer;
        }
    }
    return std::wstring();
}

bool wcsnicmp(const wchar_t* a, const wchar_t* b, bool ignoreCase)
{
    std::wstring_view left(a ? a : L"");
    std::wstring_view right(b ? b : L"");
    // True means the texts differ, with null taken as empty. Texts of different lengths differ
    // without a character being compared.
    if (left.size() != right.size()) return true;
    auto same = [ignoreCase](wchar_t x, wchar_t y) { return ignoreCase ? AsciiUpper(x) == AsciiUpper(y) : x == y; };
    return !std::equal(left.begin(), left.end(), right.begin(), same);
}

std::string utf8_2_local(const char* s)
{
    if (!s || !*s) return std::string();
    std::wstring text = utf8_2_wide(s);
    std::string out;
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (wchar_t c : text) {
        // A character the locale cannot encode stops the conversion, and the text before it is
        // kept.
        size_t length = std::wcrtomb(bytes, c, &state);
        if (length == static_cast<size_t>(-1)) break;
        out.append(bytes, length);
    }
    return out;
}

std::string local_2_utf8(const char* s)
{
    if (!s || !*s) return std::string();
    std::string_view bytes(s);
    std::wstring text;
    std::mbstate_t state{};
    while (!bytes.empty()) {
        wchar_t c = 0;
        size_t length = std::mbrtowc(&c, bytes.data(), bytes.size(), &state);
        // A rejected or cut-short sequence ends the text.
        if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2) || length == 0) break;
        text.push_back(c);
        bytes.remove_prefix(length);
    }
    return wide_2_utf8(text.c_str());
}

std::string str_format(const char* format, ...)
{
    if (!format) return std::string();
    std::string buffer(kFirstFormatLength, '\0');
    va_list args;
    va_start(args, format);
    va_list again;
    // The second pass needs its own list, because the first vsnprintf uses up args.
    va_copy(again, args);
    int needed = std::vsnprintf(&buffer[0], buffer.size(), format, args);
    va_end(args);
    // vsnprintf gives the full length without the zero: 1500 needed against 1024 makes room for
    // 1501 and formats again.
    if (needed >= 0 && static_cast<size_t>(needed) >= buffer.size()) {
        buffer.assign(static_cast<size_t>(needed) + 1, '\0');
        std::vsnprintf(&buffer[0], buffer.size(), format, again);
    }
    va_end(again);
    // Drops the zero and spare room; a format error gives empty text.
    buffer.resize(needed < 0 ? 0 : static_cast<size_t>(needed));
    return buffer;
}

}  // namespace VelmoraBased
