#include "ProductAdapter/DRRecoveryNames.h"

#include <cwctype>

#include "ProductAdapter/DRRecordName.h"

namespace NORV {

namespace {

wchar_t MapChar(wchar_t c)
{
    switch (c) {
    case L'"':
    case L'*':
    case L':':
    case L'?':
    case L'|': return L'~';
    case L'<': return L'(';
    case L'>': return L')';
    case L'/':
    case L'\\': return L'_';
    default: break;
    }
    if (c < 0x20 || c == 0x7F) return L'_';
    return c;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

// The longest prefix of text of at most bytes bytes that ends on a character boundary.
std::string CutUtf8(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes) return text;
    size_t end = bytes;
    while (end > 0 && IsContinuationByte(text[end])) --end;
    return text.substr(0, end);
}

// Length of the well-formed UTF-8 sequence at i, 0 when the bytes there are not one.
size_t SequenceLength(const std::string& text, size_t i)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80                    ? 1
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                          : (lead >> 4) == 0xE           ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || length > text.size() - i) return 0;
    for (size_t k = 1; k < length; ++k)
        if (!IsContinuationByte(text[i + k])) return 0;
    return length;
}

// The name with ReplaceWString's mapping; bytes that are not UTF-8 become '_'.
std::string MapUtf8(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size() && name[i] != '\0';) {
        const size_t length = SequenceLength(name, i);
        if (length == 1) {
            out.push_back(static_cast<char>(MapChar(static_cast<wchar_t>(static_cast<unsigned char>(name[i])))));
        } else if (length > 1) {
            out.append(name, i, length);
        } else {
            out.push_back('_');
        }
        i += length == 0 ? 1 : length;
    }
    return out;
}

}  // namespace

std::wstring ReplaceWString(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'\0') break;
        out.push_back(MapChar(c));
    }
    return out;
}

std::wstring trimRightW(const std::wstring& text)
{
    size_t end = text.size();
    while (end > 1 && static_cast<unsigned long>(text[end - 1]) <= 0xFFu && std::iswspace(text[end - 1])) --end;
    return text.substr(0, end);
}

std::string GetFileName(IDRFileInfo* record) { return RecordNameUtf8(record); }

bool IsPartName(const std::string& name)
{
    const size_t suffix = sizeof(kPartNameSuffix) - 1;
    return name.size() > suffix && name[0] == '.' && name.compare(name.size() - suffix, suffix, kPartNameSuffix) == 0;
}

void SplitName(const std::string& name, std::string& stem, std::string& extension)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
        stem = name;
        extension.clear();
        return;
    }
    stem = name.substr(0, dot);
    extension = name.substr(dot + 1);
}

std::string FitComponent(const std::string& stem, const std::string& suffix, const std::string& extension)
{
    std::string ext = extension.empty() ? std::string() : "." + extension;
    // A hostile extension alone may fill the limit: it gives way first to a
    // stem of at least a few bytes.
    constexpr size_t kMinStemBytes = 16;
    if (suffix.size() + ext.size() + kMinStemBytes > kMaxComponentBytes)
        ext = CutUtf8(ext, kMaxComponentBytes - kMinStemBytes - std::min(suffix.size(), kMaxComponentBytes / 2));
    const size_t room = kMaxComponentBytes - std::min(kMaxComponentBytes, suffix.size() + ext.size());
    return CutUtf8(CutUtf8(stem, room) + suffix, kMaxComponentBytes - ext.size()) + ext;
}

std::string SafeComponent(const std::string& utf8Name)
{
    std::string mapped = MapUtf8(utf8Name);
    // Names made only of dots would walk up or stay in place.
    if (mapped.find_first_not_of('.') == std::string::npos) mapped.insert(0, "_");
    // A copy of a file named like a part would be taken for one left behind.
    if (IsPartName(mapped)) mapped[0] = '_';
    std::string stem;
    std::string extension;
    SplitName(mapped, stem, extension);
    return FitComponent(stem, std::string(), extension);
}

}  // namespace NORV
