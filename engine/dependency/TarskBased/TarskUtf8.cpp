#include "TarskBased/TarskUtf8.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

#include "TarskBased/TarskGuard.h"

namespace TarskBased {

namespace {

constexpr uint32_t kMaxCodePoint = 0x1FFFFF;
// What stands in for a code point that four bytes cannot hold.
constexpr char kUnencodable[] = "&#x00;";
constexpr int kUnencodableLength = sizeof(kUnencodable) - 1;
// A byte that cannot lead a sequence counts this many wide characters.
constexpr size_t kBadLeadCount = 6;

uint8_t ByteAt(const char* s, size_t i)
{
    return static_cast<uint8_t>(s[i]);
}

}  // namespace

int u8len(const char* s, size_t n)
{
    if (!s || n == 0 || s[0] == 0) return 0;
    uint8_t lead = ByteAt(s, 0);
    if (lead <= 0x7F) return 1;
    if (lead >= 0xC0 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    return -1;
}

int u8towc(wchar_t* out, const char* s, size_t n)
{
    int length = u8len(s, n);
    if (length == 0) return 0;
    if (!out || length < 0 || static_cast<size_t>(length) > n) return -1;
    static const uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t value = ByteAt(s, 0) & kLeadMask[length];
    for (int i = 1; i < length; ++i) {
        uint8_t follow = ByteAt(s, i);
        if (follow < 0x80 || follow > 0xBF) return -1;
        value = (value << 6) | (follow & 0x3F);
    }
    *out = static_cast<wchar_t>(value);
    return length;
}

size_t u8swcslen(const char* s)
{
    if (!s) return 0;
    size_t count = 0;
    while (*s) {
        int length = u8len(s, 1);
        if (length < 0) {
            count += kBadLeadCount;
            ++s;
            continue;
        }
        for (int i = 1; i < length; ++i) {
            if (s[i] == 0) return count;  // cut short by the end of the text
        }
        ++count;
        s += length;
    }
    return count;
}

long long u8stowcs(wchar_t* out, const char* s, size_t count)
{
    if (!out) return static_cast<long long>(u8swcslen(s));
    if (!s) s = "";
    size_t left = std::strlen(s);
    size_t written = 0;
    while (written < count) {
        int used = u8towc(&out[written], s, left);
        if (used < 0) return -1;
        if (used == 0) {
            out[written] = 0;
            return static_cast<long long>(written) + 1;
        }
        s += used;
        left -= static_cast<size_t>(used);
        ++written;
    }
    return static_cast<long long>(count);
}

int wcu8len(wchar_t c)
{
    uint32_t value = static_cast<uint32_t>(c);
    if (value <= 0x7F) return 1;
    if (value <= 0x7FF) return 2;
    if (value <= 0xFFFF) return 3;
    if (value <= kMaxCodePoint) return 4;
    return -1;
}

int wctou8(char* out, wchar_t c)
{
    int length = wcu8len(c);
    if (!out || length < 0) return -1;
    uint32_t value = static_cast<uint32_t>(c);
    static const uint8_t kLeadMark[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    for (int i = length - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (value & 0x3F));
        value >>= 6;
    }
    out[0] = static_cast<char>(kLeadMark[length] | value);
    out[length] = 0;
    return length;
}

size_t wcsu8slen(const wchar_t* s)
{
    size_t bytes = 0;
    for (; s && *s; ++s) {
        int length = wcu8len(*s);
        bytes += length < 0 ? kUnencodableLength : static_cast<size_t>(length);
    }
    return bytes;
}

long long wcstou8s(char* out, const wchar_t* s, size_t n)
{
    if (!out) return static_cast<long long>(wcsu8slen(s));
    size_t used = 0;
    out[0] = 0;
    for (; s && *s; ++s) {
        char piece[kUnencodableLength + 1];
        int length = wctou8(piece, *s);
        if (length < 0) {
            std::memcpy(piece, kUnencodable, kUnencodableLength);
            length = kUnencodableLength;
        }
        if (static_cast<size_t>(length) > n - used) break;
        std::memcpy(out + used, piece, static_cast<size_t>(length));
        used += static_cast<size_t>(length);
        out[used] = 0;
    }
    return static_cast<long long>(used);
}

std::wstring utf8_to_wide(const char* s)
{
    size_t capacity = u8swcslen(s);
    std::wstring wide(capacity + 1, L'\0');
    // On an invalid sequence the characters before it stay in the zeroed buffer.
    u8stowcs(&wide[0], s, capacity + 1);
    wide.resize(std::wcslen(wide.c_str()));
    return wide;
}

std::string wide_to_utf8(const wchar_t* s)
{
    size_t bytes = wcsu8slen(s);
    std::string text(bytes + 1, '\0');
    long long used = wcstou8s(&text[0], s, bytes);
    text.resize(static_cast<size_t>(used));
    return text;
}

std::string local_to_utf8(const char* pText)
{
    TARSK_CHECK(pText);
    return pText;
}

std::string utf8_to_local(const char* pText)
{
    TARSK_CHECK(pText);
    return pText;
}

}  // namespace TarskBased
