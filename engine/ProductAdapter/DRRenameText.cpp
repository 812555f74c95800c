/*
 * Turns metadata bytes into UTF-8 names: GetStrEnCode keeps strictly valid UTF-8 and otherwise
 * converts byte by byte from ISO 8859-1, while the other helpers cut, filter or convert text that
 * is already decoded.
 */
#include "ProductAdapter/DRRenameText.h"

#include <algorithm>
#include <cstring>

#include "TarskBased/TarskUtf8.h"

namespace NORV {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at text[i] (RFC 3629: no
// over-long forms, no surrogates, nothing above U+10FFFF), 0 when there is
// none.
size_t Utf8SequenceAt(const unsigned char* text, size_t length, size_t i)
{
    const unsigned char lead = text[i];
    if (lead < 0x80) return 1;
    size_t need = 0;
    // Allowed range of the second byte, narrowed below for some lead bytes to reject over-long
    // forms, surrogates and code points above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) low = 0xA0;
        // E0 80 80 (over-long) fails the low bound 0xA0, and ED A0 80 (U+D800) fails the high
        // bound 0x9F.
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Callers keep i below length, so length - i - 1 cannot wrap; it counts the bytes left after
    // the lead byte.
    if (need > length - i - 1) return 0;
    if (text[i + 1] < low || text[i + 1] > high) return 0;
    for (size_t k = 2; k <= need; ++k)
        if (!IsContinuation(text[i + k])) return 0;
    return need + 1;
}

bool IsValidUtf8(const unsigned char* text, size_t length)
{
    for (size_t i = 0; i < length;) {
        const size_t step = Utf8SequenceAt(text, length, i);
        if (step == 0) return false;
        i += step;
    }
    return true;
}

std::string Latin1ToUtf8(const unsigned char* text, size_t length)
{
    std::string out;
    // Each input byte becomes at most two output bytes.
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char byte = text[i];
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte));
        } else {
            // 0xE9 gives 0xC3 0xA9; bytes 0x80 to 0xFF become U+0080 to U+00FF.
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

}  // namespace

std::string CutUtf8(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes) return text;
    size_t cut = maxBytes;
    while (cut > 0 && IsContinuation(static_cast<unsigned char>(text[cut]))) --cut;
    return text.substr(0, cut);
}

std::string GetStrEnCode(const unsigned char* text, int length)
{
    if (!text || length <= 0) return std::string();
    const size_t used = strnlen(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    if (IsValidUtf8(text, used)) return std::string(reinterpret_cast<const char*>(text), used);
    return Latin1ToUtf8(text, used);
}

std::string RemoveChar(const std::string& text, char character)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\0') break;
        if (c != character) out.push_back(c);
    }
    return out;
}

void TrimWStr2Utf8(const std::wstring& text, std::string& output, int count)
{
    // A zero or negative count gives empty output, and a count beyond the text takes all of it.
    const size_t keep = count <= 0 ? 0 : std::min(text.size(), static_cast<size_t>(count));
    output = TarskBased::wide_to_utf8(text.substr(0, keep).c_str());
}

}  // namespace NORV
