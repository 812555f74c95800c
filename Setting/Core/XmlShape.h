// How deep a document nests and how many attributes its largest element has,
// measured before the XML library parses it: the library parses nested
// elements recursively and looks up each attribute among those before it, so
// a hostile file could overflow the stack or take seconds. The scan follows
// the library's own rules for where each kind of markup ends, character
// references included (they can reach over quotes and tags), so the counts
// are never lower than what the library meets (they may be higher, an "="
// inside an unquoted value counting as an attribute). The fuzz target
// xml_shape checks this against the library itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace SettingCore {

struct XmlShape {
    size_t depth = 0;
    size_t attributes = 0;
};

XmlShape MeasureXml(std::string_view text);

}  // namespace SettingCore
