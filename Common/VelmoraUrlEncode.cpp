/*
 * Encodes byte by byte, so each byte of a multi-byte UTF-8 character becomes its own %XX group.
 * For example, "a b" gives "a+b".
 */
#include "VelmoraUrlEncode.h"

#include <cstring>

namespace VelmoraBased {

namespace {

bool StaysAsItIs(unsigned char byte)
{
    const bool letterOrDigit =
        (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
    // The NUL test is needed because strchr also matches the terminator; without it a zero byte
    // would stay unencoded instead of becoming %00.
    return letterOrDigit || (byte != '\0' && std::strchr("-_.!~*'()", byte) != nullptr);
}

}  // namespace

std::string velmora_url_encode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == ' ') {
            encoded += '+';
        } else if (StaysAsItIs(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            // The high nibble comes first: byte 0xE9 gives "%E9".
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

}  // namespace VelmoraBased
