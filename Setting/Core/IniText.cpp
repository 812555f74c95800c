/*
 * Converts between the byte form of INI texts and wide strings. DecodeIniText walks the bytes: it
 * turns paired backslashes and six-character escapes into characters, joins surrogate pairs and
 * stops at a character 0. EncodeIniText goes the other way. It writes characters up to U+00FF as
 * single bytes and uses NeedsEscape to decide which of them must be written as escapes. It refuses
 * any character that is not a scalar value.
 */
#include "IniText.h"

#include <cstdio>

#include "UnicodeText.h"

namespace SettingCore {
namespace {

// Every escape is exactly this long, which is why EscapeAt needs six characters and the decoder
// steps by this amount.
constexpr size_t kEscapeLength = 6;  // backslash, letter, four digits
constexpr wchar_t kReplacement = 0xFFFD;

int HexDigit(wchar_t c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The 16-bit value of the escape at the start of text, or -1.
template <class Char>
long EscapeAt(std::basic_string_view<Char> text)
{
    // Fewer than six characters left, for example a trailing "\x00", are taken as plain bytes.
    if (text.size() < kEscapeLength || text[0] != '\\') return -1;
    Char letter = text[1];
    if (letter != 'x' && letter != 'X' && letter != 'u' && letter != 'U') return -1;
    long value = 0;
    for (size_t i = 2; i < kEscapeLength; ++i) {
        int digit = HexDigit(static_cast<wchar_t>(text[i]));
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

bool IsHighSurrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendEscape(std::string& out, unsigned unit)
{
    char text[kEscapeLength + 1];
    // Writes the unit as two bytes of two lower-case digits each: U+263A becomes "\x263a".
    std::snprintf(text, sizeof text, "\\x%02x%02x", (unit >> 8) & 0xFF, unit & 0xFF);
    out.append(text, kEscapeLength);
}

bool NeedsEscape(std::wstring_view text, size_t at, eIniField field, bool pairedBackslashes)
{
    wchar_t c = text[at];
    // Tab and other control characters are escaped, while 0x7F and 0x80 to 0xFF pass as single raw
    // bytes, so "é" is written as the byte 0xE9, not as UTF-8.
    if (c < 0x20 || c > 0xFF) return true;
    // The reader trims blanks around lines, names, keys and values.
    if (c == ' ') return at == 0 || at + 1 == text.size();
    // With single backslashes, the backslash of the text "\x0041" is written as "\x005c", so the
    // reader sees a backslash and then "x0041".
    if (c == '\\') return !pairedBackslashes && EscapeAt(text.substr(at)) >= 0;
    if (field != eIniField::Key) return false;
    return c == '=' || c == '[' || ((c == '#' || c == ';') && at == 0);
}

}  // namespace

std::wstring DecodeIniText(std::string_view bytes, bool pairedBackslashes)
{
    std::wstring text;
    text.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size()) {
        std::string_view rest = bytes.substr(at);
        if (pairedBackslashes && rest.size() >= 2 && rest[0] == '\\' && rest[1] == '\\') {
            text.push_back('\\');
            at += 2;
            continue;
        }
        long unit = EscapeAt(rest);
        if (unit < 0) {
            // Going through unsigned char makes byte 0xE9 give U+00E9 rather than a negative
            // value.
            text.push_back(static_cast<unsigned char>(rest[0]));
            ++at;
            continue;
        }
        at += kEscapeLength;
        wchar_t c = static_cast<wchar_t>(unit);
        if (IsHighSurrogate(unit)) {
            long low = EscapeAt(bytes.substr(at));
            if (IsLowSurrogate(low)) {
                // "\xd83d\xde00" gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                c = static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                at += kEscapeLength;
            } else {
                // Only the high escape is consumed here, so the escape that follows is decoded on
                // its own in the next round.
                c = kReplacement;
            }
        } else if (IsLowSurrogate(unit)) {
            c = kReplacement;
        }
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

std::optional<std::string> EncodeIniText(std::wstring_view text, eIniField field, bool pairedBackslashes)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        wchar_t c = text[at];
        if (!IsScalarValue(c)) return std::nullopt;
        if (c == '\\' && pairedBackslashes) {
            out.append("\\\\");
        } else if (!NeedsEscape(text, at, field, pairedBackslashes)) {
            out.push_back(static_cast<char>(c));
        } else if (c <= 0xFFFF) {
            AppendEscape(out, static_cast<unsigned>(c));
        } else {
            // U+1F600 leaves 0xF600 above the plane; shifting by 10 gives 0x3D, so 0xD83D, and the
            // low ten bits 0x200 give 0xDE00.
            unsigned above = static_cast<unsigned>(c) - 0x10000;
            AppendEscape(out, 0xD800 + (above >> 10));
            AppendEscape(out, 0xDC00 + (above & 0x3FF));
        }
    }
    return out;
}

}  // namespace SettingCore
