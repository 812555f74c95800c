/*
 * Converts UTF-16LE text read from disk to UTF-8. Surrogate pairs are joined into one code point,
 * and each point is written as one to four bytes.
 */
#include "Utf16.h"

namespace diskarb {
namespace {

void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsHigh(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string Utf16LeToUtf8(ByteSpan bytes)
{
    constexpr uint32_t kReplacement = 0xFFFD;
    std::string out;
    // An odd trailing byte makes no unit and is ignored.
    const size_t units = bytes.size / 2;
    for (size_t i = 0; i < units; ++i) {
        uint16_t u = ReadLe16(bytes, i * 2);
        if (u == 0) break;
        if (IsHigh(u) && i + 1 < units && IsLow(ReadLe16(bytes, (i + 1) * 2))) {
            uint16_t lo = ReadLe16(bytes, (i + 1) * 2);
            // For example, units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which is
            // written as four bytes.
            AppendUtf8(out, 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (lo - 0xDC00));
            ++i;
        } else if (IsHigh(u) || IsLow(u)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

}  // namespace diskarb
