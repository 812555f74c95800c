/*
 * Form-encodes bytes and decodes such text one byte at a time. The encoder keeps letters, digits
 * and a few marks, turns a blank into '+', and writes every other byte as '%' with two hex digits.
 * The decoder turns a valid '%XX' back into its byte.
 */
#include "UrlCodec.h"

#include <cstdint>
#include <cstring>

namespace xlo {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool StaysAsIs(uint8_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && strchr("-_.!~*'()", c) != nullptr);
}

}  // namespace

std::string UrlEncode(const void* data, long length)
{
    if (data == nullptr || length <= 0) return std::string();
    static const char kHex[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string text;
    // Three characters per byte is the most any byte can take.
    text.reserve(static_cast<size_t>(length) * 3);
    for (long i = 0; i < length; ++i) {
        const uint8_t c = bytes[i];
        if (c == ' ') {
            text += '+';
        } else if (StaysAsIs(c)) {
            text += static_cast<char>(c);
        } else {
            text += '%';
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    return text;
}

std::string UrlDecode(const char* text, long length)
{
    if (text == nullptr || length <= 0) return std::string();
    std::string bytes;
    bytes.reserve(static_cast<size_t>(length));
    for (long i = 0; i < length; ++i) {
        // Both digits must lie inside the text.
        if (text[i] == '%' && length - i > 2) {
            int high = HexValue(text[i + 1]);
            int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        bytes += text[i];
    }
    return bytes;
}

}  // namespace xlo
