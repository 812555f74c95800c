#include "SettingStrings.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string_view>

namespace VelmoraBased {
namespace {

constexpr size_t kFirstFormatLength = 1024;
constexpr size_t kMaxWideFormatLength = 524288;

wchar_t AsciiUpper(wchar_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
wchar_t AsciiLower(wchar_t c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

template <class Change>
std::wstring ChangeLetters(const wchar_t* s, Change change)
{
    std::wstring out = s ? s : L"";
    std::transform(out.begin(), out.end(), out.begin(), change);
    return out;
}

}  // namespace

std::wstring trim_left(const wchar_t* s, const wchar_t* chars)
{
    if (!s || !chars) return std::wstring();
    std::wstring_view text(s);
    size_t first = text.find_first_not_of(chars);
    return first == std::wstring_view::npos ? std::wstring() : std::wstring(text.substr(first));
}

std::wstring trim_right(const wchar_t* s, const wchar_t* chars)
{
    if (!s || !chars) return std::wstring();
    std::wstring_view text(s);
    size_t last = text.find_last_not_of(chars);
    return last == std::wstring_view::npos ? std::wstring() : std::wstring(text.substr(0, last + 1));
}

std::wstring trim(const wchar_t* s, const wchar_t* chars)
{
    if (!s || !chars) return std::wstring();
    return trim_left(trim_right(s, chars).c_str(), chars);
}

std::wstring upper_case(const wchar_t* s) { return ChangeLetters(s, AsciiUpper); }
std::wstring lower_case(const wchar_t* s) { return ChangeLetters(s, AsciiLower); }

std::vector<std::wstring> str_split(const wchar_t* s, const wchar_t* separators)
{
    std::vector<std::wstring> parts;
    if (!s || !*s || !separators) return parts;
    std::wstring_view text(s);
    std::wstring_view cuts(separators);
    for (size_t start = 0; start < text.size();) {
        size_t end = cuts.empty() ? text.size() : std::min(text.find_first_of(cuts, start), text.size());
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

long str_left_pos(const wchar_t* s, unsigned from, const wchar_t* sub)
{
    if (!s || !*s || !sub || !*sub) return -1;
    std::wstring_view text(s);
    std::wstring_view needle(sub);
    if (from > text.size() || needle.size() > text.size() - from) return -1;
    size_t pos = text.find(needle, from);
    return pos == std::wstring_view::npos ? -1 : static_cast<long>(pos);
}

long str_right_pos(const wchar_t* s, unsigned from, const wchar_t* sub)
{
    if (!s || !*s || !sub || !*sub) return -1;
    std::wstring_view text(s);
    std::wstring_view needle(sub);
    if (needle.size() > text.size()) return -1;
    size_t pos = text.rfind(needle, std::min<size_t>(from, text.size() - needle.size()));
    return pos == std::wstring_view::npos ? -1 : static_cast<long>(pos);
}

std::wstring left_str(const wchar_t* s, unsigned n)
{
    if (!s || n == 0) return std::wstring();
    return std::wstring(std::wstring_view(s).substr(0, n));
}

std::wstring right_str(const wchar_t* s, unsigned n)
{
    if (!s || n == 0) return std::wstring();
    std::wstring_view text(s);
    return std::wstring(text.substr(text.size() - std::min<size_t>(n, text.size())));
}

std::wstring str_replace(const wchar_t* s, const wchar_t* old, const wchar_t* with)
{
    if (!s || !*s || !old || !with) return std::wstring();
    std::wstring_view text(s);
    std::wstring_view from(old);
    if (from.empty() || from.size() > text.size()) return std::wstring(text);
    std::wstring out;
    size_t start = 0;
    for (size_t pos = text.find(from); pos != std::wstring_view::npos; pos = text.find(from, start)) {
        out.append(text.substr(start, pos - start)).append(with);
        start = pos + from.size();
    }
    return out.append(text.substr(start));
}

long long string_to_long(const wchar_t* s) { return s ? std::wcstoll(s, nullptr, 10) : 0; }

std::wstring str_format(const wchar_t* format, ...)
{
    if (!format) return std::wstring();
    // vswprintf does not tell how much room a text needs, only that it did not fit.
    for (size_t length = kFirstFormatLength; length <= kMaxWideFormatLength; length *= 2) {
        std::wstring buffer(length, L'\0');
        va_list args;
        va_start(args, format);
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
    va_copy(again, args);
    int needed = std::vsnprintf(&buffer[0], buffer.size(), format, args);
    va_end(args);
    if (needed >= 0 && static_cast<size_t>(needed) >= buffer.size()) {
        buffer.assign(static_cast<size_t>(needed) + 1, '\0');
        std::vsnprintf(&buffer[0], buffer.size(), format, again);
    }
    va_end(again);
    buffer.resize(needed < 0 ? 0 : static_cast<size_t>(needed));
    return buffer;
}

}  // namespace VelmoraBased
