/*
 * Converts bytes to upper-case hex text and hex text back to bytes. HexToBin splits the text at
 * any separator character. hex2bin lower-cases each part so that chr2hex, which knows only
 * lower-case letters, can give each digit its value.
 */
#include "TarskBased/TarskHex.h"

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskString.h"

namespace TarskBased {

namespace {

constexpr unsigned char kNotHexDigit = 255;

unsigned char DigitValue(char c)
{
    unsigned char value = chr2hex(c);
    // A non-digit is read as 0, so "g1" decodes to 0x01 instead of failing.
    return value == kNotHexDigit ? 0 : value;
}

}  // namespace

std::string BinaryToHexString(const void* data, unsigned n, std::string separator)
{
    if (!data) TARSK_THROW(kErrBadPointer, "Bad pointer");
    static const char kDigits[] = "0123456789ABCDEF";
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    text.reserve(static_cast<size_t>(n) * (2 + separator.size()));
    for (unsigned i = 0; i < n; ++i) {
        // The high nibble comes first: byte 0xA5 gives "A", then "5", then the separator.
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
        text += separator;
    }
    return text;
}

unsigned char chr2hex(char c)
{
    if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned char>(c - 'a' + 10);
    return kNotHexDigit;
}

size_t hex2bin(std::string& hex, std::string& out)
{
    hex = LowerCase(hex);
    if (hex.size() % 2 != 0) return 0;
    out.resize(hex.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char>(DigitValue(hex[2 * i]) * 16 + DigitValue(hex[2 * i + 1]));
    }
    return out.size();
}

size_t HexToBin(std::string& out, const char* text, std::string separators)
{
    out.clear();
    if (!text) return 0;
    // Empty parts are dropped, so "ab  cd" with separator " " yields the bytes 0xAB and 0xCD.
    for (std::string part : StrSplit(text, separators, false)) {
        std::string bytes;
        hex2bin(part, bytes);
        out += bytes;
    }
    return out.size();
}

}  // namespace TarskBased
