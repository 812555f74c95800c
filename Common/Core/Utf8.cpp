#include "Core/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace BaseCore {

namespace {

constexpr uint32_t kMaxCodePoint = 0x1FFFFF;
// A C string ends at its zero byte, which no sequence can run over.
constexpr size_t kUnbounded = static_cast<size_t>(-1);
// Written in place of a code point that four UTF-8 bytes cannot hold.
constexpr char kUnencodable[] = "&#x00;";
constexpr size_t kUnencodableLength = sizeof(kUnencodable) - 1;
// What a byte that does not start a valid sequence counts in u8swcslen.
constexpr size_t kInvalidCount = 6;

// Lead byte plus the following bytes that are continuation bytes, up to length;
// stops at the first other byte (a zero byte included), so nothing past it is read.
int ValidPrefix(const char* s, int length)
{
    int valid = 1;
    while (valid < length) {
        unsigned char b = static_cast<unsigned char>(s[valid]);
        if (b < 0x80 || b > 0xBF) break;
        ++valid;
    }
    return valid;
}

}  // namespace

int u8len(const char* s, size_t n)
{
    if (!s || n == 0 || *s == 0) return 0;
    unsigned char lead = static_cast<unsigned char>(*s);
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
    if (ValidPrefix(s, length) != length) return -1;
    static const unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t value = static_cast<unsigned char>(s[0]) & kLeadBits[length];
    for (int i = 1; i < length; ++i) value = (value << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    *out = static_cast<wchar_t>(value);
    return length;
}

size_t u8swcslen(const char* s)
{
    if (!s) return 0;
    size_t count = 0;
    while (*s) {
        int length = u8len(s, kUnbounded);
        int valid = length > 0 ? ValidPrefix(s, length) : 0;
        if (valid == length) {
            count += 1;
            s += length;
        } else if (length > 0 && s[valid] == 0) {
            break;  // cut short by the end of the text
        } else {
            count += kInvalidCount;
            s += 1;
        }
    }
    return count;
}

long long u8stowcs(wchar_t* out, const char* s, size_t count)
{
    if (!out) return static_cast<long long>(u8swcslen(s));
    size_t written = 0;
    while (written < count) {
        int used = u8towc(out + written, s, kUnbounded);
        if (used < 0) return -1;
        if (used == 0) {
            out[written] = 0;
            return static_cast<long long>(written + 1);
        }
        s += used;
        ++written;
    }
    return static_cast<long long>(count);
}

int wcu8len(wchar_t c)
{
    uint32_t cp = static_cast<uint32_t>(c);
    if (cp <= 0x7F) return 1;
    if (cp <= 0x7FF) return 2;
    if (cp <= 0xFFFF) return 3;
    if (cp <= kMaxCodePoint) return 4;
    return -1;
}

int wctou8(char* out, wchar_t c)
{
    int length = wcu8len(c);
    if (!out || length < 0) return -1;
    uint32_t cp = static_cast<uint32_t>(c);
    static const unsigned char kLeadMark[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    for (int i = length - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (cp & 0x3F));
        cp >>= 6;
    }
    out[0] = static_cast<char>(kLeadMark[length] | cp);
    out[length] = 0;
    return length;
}

size_t wcsu8slen(const wchar_t* s)
{
    if (!s) return 0;
    size_t bytes = 0;
    for (; *s; ++s) {
        int length = wcu8len(*s);
        bytes += length > 0 ? static_cast<size_t>(length) : kUnencodableLength;
    }
    return bytes;
}

size_t wcstou8s(char* out, const wchar_t* s, size_t n)
{
    if (!out) return wcsu8slen(s);
    size_t written = 0;
    out[0] = 0;
    for (; s && *s; ++s) {
        int length = wcu8len(*s);
        size_t need = length > 0 ? static_cast<size_t>(length) : kUnencodableLength;
        if (need > n - written) break;
        if (length > 0) {
            wctou8(out + written, *s);
        } else {
            std::copy(kUnencodable, kUnencodable + kUnencodableLength + 1, out + written);
        }
        written += need;
    }
    return written;
}

std::wstring Utf8ToWide(const char* s)
{
    if (!s) return std::wstring();
    // Zero-filled, so the text ends after the characters decoded before an invalid sequence.
    std::vector<wchar_t> buffer(u8swcslen(s) + 1, 0);
    u8stowcs(buffer.data(), s, buffer.size());
    return std::wstring(buffer.data());
}

std::string WideToUtf8(const wchar_t* s)
{
    if (!s) return std::string();
    size_t bytes = wcsu8slen(s);
    std::vector<char> buffer(bytes + 1, 0);
    size_t written = wcstou8s(buffer.data(), s, bytes);
    return std::string(buffer.data(), written);
}

}  // namespace BaseCore
