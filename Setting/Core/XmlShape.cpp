#include "XmlShape.h"

#include <algorithm>

namespace SettingCore {
namespace {

constexpr size_t kNone = std::string_view::npos;

bool StartsWith(std::string_view text, size_t at, std::string_view prefix)
{
    return text.substr(at, prefix.size()) == prefix;
}

bool StartsWithIgnoringCase(std::string_view text, size_t at, std::string_view lowerPrefix)
{
    if (text.size() - at < lowerPrefix.size()) return false;
    for (size_t i = 0; i < lowerPrefix.size(); ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerPrefix[i]) return false;
    }
    return true;
}

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The library reads any byte from 127 up as a letter of UTF-8 text.
bool IsLetter(char c)
{
    unsigned char b = static_cast<unsigned char>(c);
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b >= 127;
}

bool IsNameChar(char c)
{
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ':';
}

// The library's white space also takes in the byte-order mark and the two
// non-characters U+FFFE and U+FFFF.
size_t SkipWhiteSpace(std::string_view text, size_t at)
{
    while (at < text.size()) {
        if (StartsWith(text, at, "\xEF\xBB\xBF") || StartsWith(text, at, "\xEF\xBF\xBE") ||
            StartsWith(text, at, "\xEF\xBF\xBF")) {
            at += 3;
        } else if (IsWhiteSpace(text[at])) {
            ++at;
        } else {
            break;
        }
    }
    return at;
}

// Just past the end marker, or the end of the text when there is none.
size_t PastMarker(std::string_view text, size_t from, std::string_view marker)
{
    size_t found = text.find(marker, std::min(from, text.size()));
    return found == kNone ? text.size() : found + marker.size();
}

// A character reference from its "&": the library takes everything up to the
// next ";" and reads it backwards up to the last "x" (hexadecimal) or "#"
// before it, so a reference can reach over quotes and markup. Past its ";",
// kNone where the library stops with an error; past the "&" for anything
// else, named references holding nothing that matters here.
size_t PastReference(std::string_view text, size_t at)
{
    if (at + 2 >= text.size() || text[at + 1] != '#') return at + 1;
    const bool hex = text[at + 2] == 'x';
    if (hex && at + 3 >= text.size()) return kNone;
    size_t end = text.find(';', at + (hex ? 3 : 2));
    if (end == kNone) return kNone;
    for (size_t i = end - 1; text[i] != (hex ? 'x' : '#'); --i) {
        char c = text[i];
        bool digit = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) return kNone;
    }
    return end + 1;
}

// A quoted value from its opening quote: past the closing one, kNone where
// the library stops.
size_t PastQuotedValue(std::string_view text, size_t at)
{
    const char quote = text[at];
    for (size_t i = at + 1; i < text.size();) {
        if (text[i] == quote) return i + 1;
        i = text[i] == '&' ? PastReference(text, i) : i + 1;
        if (i == kNone) return kNone;
    }
    return kNone;
}

// An attribute of the declaration from its name: a quoted value may hold a
// ">". kNone where the library stops with an error.
size_t PastDeclarationAttribute(std::string_view text, size_t at)
{
    while (at < text.size() && IsNameChar(text[at])) ++at;
    at = SkipWhiteSpace(text, at);
    if (at >= text.size() || text[at] != '=') return kNone;
    at = SkipWhiteSpace(text, at + 1);
    if (at >= text.size()) return kNone;
    if (text[at] == '"' || text[at] == '\'') return PastQuotedValue(text, at);
    for (; at < text.size() && !IsWhiteSpace(text[at]) && text[at] != '/' && text[at] != '>'; ++at) {
        if (text[at] == '"' || text[at] == '\'') return kNone;
    }
    return at;
}

// A declaration from its "<?xml": only the values of version, encoding and
// standalone are read as values; anything else is skipped up to white space
// or ">".
size_t PastDeclaration(std::string_view text, size_t at)
{
    at += 5;
    while (at < text.size()) {
        if (text[at] == '>') return at + 1;
        at = SkipWhiteSpace(text, at);
        if (StartsWithIgnoringCase(text, at, "version") || StartsWithIgnoringCase(text, at, "encoding") ||
            StartsWithIgnoringCase(text, at, "standalone")) {
            at = PastDeclarationAttribute(text, at);
            if (at == kNone) return text.size();
        } else {
            while (at < text.size() && text[at] != '>' && !IsWhiteSpace(text[at])) ++at;
        }
    }
    return text.size();
}

struct ElementTag {
    size_t end;  // just past its ">"; kNone where the library stops
    size_t attributes;
    bool empty;  // "/>"
};

// An element's tag from its "<": it ends at the first ">" outside quoted
// values (the library stops with an error at a quote anywhere else).
ElementTag ReadElementTag(std::string_view text, size_t at)
{
    ElementTag tag{kNone, 0, false};
    for (size_t i = at + 1; i < text.size();) {
        char c = text[i];
        if (c == '"' || c == '\'') {
            i = PastQuotedValue(text, i);
            if (i == kNone) return tag;
            continue;
        }
        if (c == '=') ++tag.attributes;
        if (c == '>') {
            tag.end = i + 1;
            tag.empty = text[i - 1] == '/';
            return tag;
        }
        ++i;
    }
    return tag;
}

}  // namespace

XmlShape MeasureXml(std::string_view text)
{
    XmlShape shape;
    size_t depth = 0;
    size_t at = 0;
    // A step that ends at kNone ends the scan: the library stops there.
    while (at < text.size()) {
        if (text[at] != '<') {
            // Text, where references are read.
            at = text[at] == '&' ? PastReference(text, at) : at + 1;
        } else if (StartsWithIgnoringCase(text, at, "<?xml")) {
            at = PastDeclaration(text, at);
        } else if (StartsWith(text, at, "<!--")) {
            at = PastMarker(text, at + 4, "-->");
        } else if (StartsWith(text, at, "<![CDATA[")) {
            at = PastMarker(text, at + 9, "]]>");
        } else if (at + 1 < text.size() && (IsLetter(text[at + 1]) || text[at + 1] == '_')) {
            ElementTag tag = ReadElementTag(text, at);
            shape.attributes = std::max(shape.attributes, tag.attributes);
            shape.depth = std::max(shape.depth, depth + 1);
            if (!tag.empty) ++depth;
            at = tag.end;
        } else {
            // An end tag, or markup the library skips up to the first ">".
            if (StartsWith(text, at, "</") && depth > 0) --depth;
            at = PastMarker(text, at + 1, ">");
        }
    }
    return shape;
}

}  // namespace SettingCore
