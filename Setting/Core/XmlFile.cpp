#include "XmlFile.h"

#include <tinyxml.h>

#include "SettingsFile.h"
#include "UnicodeText.h"
#include "XmlShape.h"

namespace SettingCore {
namespace {

struct CharRange {
    wchar_t first;
    wchar_t last;
};

// NameStartChar of XML 1.0 (fifth edition) beyond ASCII.
// clang-format off
constexpr CharRange kNameStartRanges[] = {
    {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},     {0x37F, 0x1FFF},
    {0x200C, 0x200D}, {0x2070, 0x218F}, {0x2C00, 0x2FEF}, {0x3001, 0xD7FF},   {0xF900, 0xFDCF},
    {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF},
};
// clang-format on
// What NameChar adds beyond ASCII.
constexpr CharRange kNameRanges[] = {{0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}};

bool InRanges(wchar_t c, const CharRange* begin, const CharRange* end)
{
    for (const CharRange* range = begin; range != end; ++range) {
        if (c >= range->first && c <= range->last) return true;
    }
    return false;
}

bool IsAsciiLetter(wchar_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// ":" may not begin a name here: the XML library reads names that begin
// with a letter or "_" only.
bool IsNameStart(wchar_t c)
{
    return IsAsciiLetter(c) || c == '_' || InRanges(c, std::begin(kNameStartRanges), std::end(kNameStartRanges));
}

// The XML library skips a byte-order mark where a name begins, so a name
// that begins with one would come back without it.
constexpr wchar_t kByteOrderMark = 0xFEFF;

bool IsNameChar(wchar_t c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' ||
           InRanges(c, std::begin(kNameRanges), std::end(kNameRanges));
}

// A settings file has a root and sections under it; a few levels more are
// tolerated and left unread. Sections of thousands of keys are beyond any
// real file.
constexpr size_t kMaxFileBytes = 1024 * 1024;
constexpr size_t kMaxDepth = 32;
constexpr size_t kMaxAttributes = 4096;

// A value that SetString would refuse: an entity can stand for a surrogate, a
// character past U+10FFFF or U+0000.
bool IsStorableValue(const std::string& value) { return value.find('\0') == std::string::npos && IsUnicodeText(value); }

XmlSection ReadSection(const TiXmlElement& element)
{
    XmlSection section{element.ValueStr(), {}};
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        if (!attribute->NameTStr().empty() && IsStorableValue(attribute->ValueStr())) {
            section.keys.emplace_back(attribute->NameTStr(), attribute->ValueStr());
        }
    }
    return section;
}

// The library reads text only up to its terminating zero and steps over a
// multi-byte character whole, also past the end of text cut inside one: the
// text must be well-formed UTF-8 without U+0000, and small and shallow
// enough for its recursive, quadratic parse.
bool IsParsable(const std::string& text)
{
    if (text.find('\0') != std::string::npos || !DecodeStrictUtf8(text)) return false;
    XmlShape shape = MeasureXml(text);
    return shape.depth <= kMaxDepth && shape.attributes <= kMaxAttributes;
}

// Line ends as the library's own file reading leaves them: CR LF and a lone CR become LF.
std::string WithLineFeeds(const std::string& text)
{
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            lines += text[i];
        } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
            lines += '\n';
        }
    }
    return lines;
}

}  // namespace

std::optional<std::vector<XmlSection>> ReadXmlFile(const std::string& path)
{
    std::optional<std::string> bytes = ReadWholeFile(path, kMaxFileBytes);
    if (!bytes) return std::nullopt;
    // Measured as parsed.
    const std::string text = WithLineFeeds(*bytes);
    if (!IsParsable(text)) return std::nullopt;
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) return std::nullopt;
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr) return std::nullopt;
    std::vector<XmlSection> sections;
    for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        if (!element->ValueStr().empty()) sections.push_back(ReadSection(*element));
    }
    return sections;
}

std::optional<std::string> FormatXmlFile(const Utf8Sections& sections)
{
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlNode* root = document.InsertEndChild(TiXmlElement("doc"));
    for (const auto& section : sections) {
        // A larger section goes into several elements of the same name,
        // which the reader merges, so every file written reads back.
        auto key = section.second.begin();
        do {
            TiXmlElement element(section.first);
            for (size_t n = 0; n < kMaxAttributes && key != section.second.end(); ++n, ++key) {
                element.SetAttribute(key->first, key->second);
            }
            root->InsertEndChild(element);
        } while (key != section.second.end());
    }
    TiXmlPrinter printer;
    document.Accept(&printer);
    if (printer.Size() > kMaxFileBytes) return std::nullopt;
    return std::string(printer.CStr(), printer.Size());
}

bool IsXmlName(std::wstring_view name)
{
    if (name.empty() || !IsNameStart(name[0]) || name[0] == kByteOrderMark) return false;
    for (wchar_t c : name.substr(1)) {
        if (!IsNameChar(c)) return false;
    }
    return true;
}

}  // namespace SettingCore
