// The measure the XML settings reader takes before it lets the XML library
// parse a file is never below what the library builds, so the bounds checked
// on it hold for the parse.
#include <tinyxml.h>

#include <algorithm>
#include <string>

#include "FuzzRequire.h"
#include "UnicodeText.h"
#include "XmlShape.h"

namespace {

void MeasureTree(const TiXmlNode& node, size_t depth, SettingCore::XmlShape& shape)
{
    for (const TiXmlElement* child = node.FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        shape.depth = std::max(shape.depth, depth + 1);
        size_t attributes = 0;
        for (const TiXmlAttribute* a = child->FirstAttribute(); a != nullptr; a = a->Next()) ++attributes;
        shape.attributes = std::max(shape.attributes, attributes);
        MeasureTree(*child, depth + 1, shape);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // What the reader refuses before measuring.
    if (text.find('\0') != std::string::npos || !SettingCore::DecodeStrictUtf8(text)) return 0;
    SettingCore::XmlShape measured = SettingCore::MeasureXml(text);
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    SettingCore::XmlShape built;
    MeasureTree(document, 0, built);
    FuzzRequire(built.depth <= measured.depth, "the library nests deeper than measured");
    FuzzRequire(built.attributes <= measured.attributes, "an element has more attributes than measured");
    return 0;
}
