// XML settings files: a declaration (version "1.0", encoding "UTF-8"), one
// root element written as "doc", under it one element per section named by
// the section, and on that element one attribute per key holding the value.
// Texts are UTF-8 in the file and in the functions here.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace SettingCore {

struct XmlSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;  // document order
};

using Utf8Sections = std::map<std::string, std::map<std::string, std::string>>;

// The sections in document order, elements and attributes with empty names
// and values the store could not hold left out; nothing when the file cannot
// be opened or parsed, is not UTF-8, is too large or too deeply nested or
// has no root. The root may have any name.
std::optional<std::vector<XmlSection>> ReadXmlFile(const std::string& path);

// The file text as the XML library prints the document; nothing when it is
// larger than ReadXmlFile reads.
std::optional<std::string> FormatXmlFile(const Utf8Sections& sections);

// Whether the text can name an element or attribute that the file's reader
// reads back: an XML name that begins with neither ":" nor a byte-order mark.
bool IsXmlName(std::wstring_view name);

}  // namespace SettingCore
