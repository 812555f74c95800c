/*
 * Encodes by packing three bytes into 24 bits and writing four 6-bit symbols, padding a short tail
 * with "=". Decodes by reversing this, four characters at a time.
 */
#include "TarskBased/ZBase64.h"

#include <cstdint>

namespace TarskBased {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr int kGroupsPerLine = 19;  // 76 characters a line

uint8_t SixBits(char c)
{
    if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    // Both "=" and any other character read as 0; Decode uses "=" only to decide which bytes to
    // drop.
    return 0;
}

void AppendGroup(std::string& out, uint32_t bits, int bytes)
{
    out += kAlphabet[(bits >> 18) & 0x3F];
    out += kAlphabet[(bits >> 12) & 0x3F];
    out += bytes > 1 ? kAlphabet[(bits >> 6) & 0x3F] : kPad;
    out += bytes > 2 ? kAlphabet[bits & 0x3F] : kPad;
}

}  // namespace

std::string ZBase64::Encode(const unsigned char* data, int n, bool lineBreaks)
{
    std::string out;
    if (!data || n <= 0) return out;
    size_t count = static_cast<size_t>(n);
    // Reserves four characters per started group plus two per full 57-byte line: n = 5 reserves 8.
    out.reserve((count + 2) / 3 * 4 + (lineBreaks ? count / 57 * 2 : 0));
    size_t i = 0;
    // With 57 bytes the output ends in "\r\n"; with 58 the lone padded group follows that break.
    for (int groups = 1; count - i >= 3; ++groups, i += 3) {
        AppendGroup(out, (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2], 3);
        if (lineBreaks && groups % kGroupsPerLine == 0) out += "\r\n";
    }
    // Two bytes left give three symbols and one "=", and one byte gives two symbols and "==".
    if (count - i == 2) AppendGroup(out, (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8), 2);
    if (count - i == 1) AppendGroup(out, uint32_t(data[i]) << 16, 1);
    return out;
}

std::string ZBase64::Decode(const char* text, int n, int& outLen)
{
    std::string out;
    size_t count = text && n > 0 ? static_cast<size_t>(n) : 0;
    size_t i = 0;
    while (i < count) {
        // Line breaks are skipped only where a group would start.
        if (text[i] == '\r' || text[i] == '\n') {
            ++i;
            continue;
        }
        if (count - i < 4) break;  // an incomplete last group is dropped
        uint32_t bits = (uint32_t(SixBits(text[i])) << 18) | (uint32_t(SixBits(text[i + 1])) << 12) |
                        (uint32_t(SixBits(text[i + 2])) << 6) | SixBits(text[i + 3]);
        out += static_cast<char>(bits >> 16);
        // A "=" in the third or fourth place drops that byte: "TQ==" gives bits 0x4D0000 and the
        // single byte 0x4D.
        if (text[i + 2] != kPad) out += static_cast<char>((bits >> 8) & 0xFF);
        if (text[i + 3] != kPad) out += static_cast<char>(bits & 0xFF);
        i += 4;
    }
    outLen = static_cast<int>(out.size());
    return out;
}

}  // namespace TarskBased
