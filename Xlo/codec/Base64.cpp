/*
 * Encodes bytes to Base64 three at a time and decodes four characters at a time, looking up each
 * character's six-bit value. The encoder breaks the line after every 19 full groups and pads a
 * short tail with '='. The decoder skips line breaks and pads a cut-short group itself.
 */
#include "Base64.h"

#include <cstdint>

namespace xlo {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// 19 groups of four characters make one line of 76.
constexpr long kGroupsPerLine = 19;

uint32_t SixBits(char c)
{
    if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    // Any other character, '=' included, counts as 0, so padding adds no bits to the bytes the
    // decoder keeps.
    return 0;
}

}  // namespace

std::string Base64Encode(const void* data, long length, bool noLineBreaks)
{
    if (data == nullptr || length <= 0) return std::string();
    const auto* bytes = static_cast<const uint8_t*>(data);
    const long fullGroups = length / 3;
    std::string text;
    // Room for every full group, one more group for the tail, and CR LF per full line. For
    // example, 100 bytes give 33 full groups, so (33 + 1) * 4 + 1 * 2 = 138 characters.
    text.reserve(static_cast<size_t>((fullGroups + 1) * 4 + fullGroups / kGroupsPerLine * 2));
    for (long group = 0; group < fullGroups; ++group) {
        const uint8_t* in = bytes + group * 3;
        uint32_t bits = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
        text += kAlphabet[(bits >> 18) & 63];
        text += kAlphabet[(bits >> 12) & 63];
        text += kAlphabet[(bits >> 6) & 63];
        text += kAlphabet[bits & 63];
        // A break follows each 19th group, so an input of exactly 57 bytes ends with CR LF and has
        // no tail after it.
        if (!noLineBreaks && (group + 1) % kGroupsPerLine == 0) text += "\r\n";
    }
    const uint8_t* rest = bytes + fullGroups * 3;
    switch (length % 3) {
    case 1:
        // With one byte left, its 8 bits fill one character and 2 bits of the next. For example,
        // 'M' (0x4D) gives "TQ==".
        text += kAlphabet[rest[0] >> 2];
        text += kAlphabet[(rest[0] & 3) << 4];
        text += "==";
        break;
    case 2:
        text += kAlphabet[rest[0] >> 2];
        text += kAlphabet[((rest[0] & 3) << 4) | (rest[1] >> 4)];
        text += kAlphabet[(rest[1] & 15) << 2];
        text += '=';
        break;
    }
    return text;
}

std::string Base64Decode(const char* text, long length)
{
    if (text == nullptr || length <= 0) return std::string();
    std::string bytes;
    bytes.reserve(static_cast<size_t>(length / 4 * 3 + 3));
    long pos = 0;
    while (pos < length) {
        if (text[pos] == '\r' || text[pos] == '\n') {
            ++pos;
            continue;
        }
        // Characters of the group that lie inside the text; the rest count as "=".
        const long present = length - pos < 4 ? length - pos : 4;
        char c[4] = {'=', '=', '=', '='};
        for (long i = 0; i < present; ++i) c[i] = text[pos + i];
        pos += present;
        if (present < 2) break;  // one character holds no whole byte
        uint32_t bits = (SixBits(c[0]) << 18) | (SixBits(c[1]) << 12) | (SixBits(c[2]) << 6) | SixBits(c[3]);
        bytes += static_cast<char>((bits >> 16) & 0xFF);
        // A '=' in the third or fourth place ends the group early. Only the bytes whose bits all
        // came from real characters are kept.
        if (c[2] == '=') continue;
        bytes += static_cast<char>((bits >> 8) & 0xFF);
        if (c[3] == '=') continue;
        bytes += static_cast<char>(bits & 0xFF);
    }
    return bytes;
}

}  // namespace xlo
