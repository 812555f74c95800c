/*
 * Checks SettingCore::MeasureXml against fixed inputs and against TinyXML's own parse of the same
 * text. Each case gives the depth and the largest attribute count the measure must report. The
 * test then walks the tree TinyXML builds, using MeasureTree, and requires the measure to be at
 * least as large, so a limit checked on the measure also bounds what the library builds. The cases
 * cover markup the library reads in special ways: quoted values, comments, CDATA, declarations,
 * references and unquoted values.
 */
#include "XmlShape.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <algorithm>
#include <string>

namespace {

// Depth and largest attribute count of what the XML library built.
void MeasureTree(const TiXmlNode& node, size_t depth, SettingCore::XmlShape& shape)
{
    // Only element children count; text, comments and declarations are skipped. Depth counts the
    // element itself, so a document with only a root element gives depth 1 and a root with one
    // child gives 2.
    for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
        const TiXmlElement* element = child->ToElement();
        if (element == nullptr) continue;
        shape.depth = std::max(shape.depth, depth + 1);
        size_t attributes = 0;
        // Attributes are counted per element, and only the largest count over the whole tree is
        // kept.
        for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) ++attributes;
        shape.attributes = std::max(shape.attributes, attributes);
        MeasureTree(*element, depth + 1, shape);
    }
}

TEST(XmlShape, CountsWhatTheLibraryMeetsAndNeverLess)
{
    struct Case {
        const char* why;
        std::string text;
        size_t depth;
        size_t attributes;
    } const kCases[] = {
        {"a settings file", "<?xml version=\"1.0\"?>\n<doc>\n <A k=\"1\" j='2' />\n <B/>\n</doc>\n", 2, 2},
        {"end tags close", "<a><b></b><c><d/></c></a>", 3, 0},
        {"quoted markup in a value", "<a x='/>' y=\"</a>\"><b/></a>", 2, 2},
        {"comments and CDATA hide markup", "<a><!-- <b><c> --><![CDATA[<d><e>]]></a>", 1, 0},
        {"unknown markup ends at its first '>'", "<!DOCTYPE a><?pi <b?><a/>", 1, 0},
        {"a declaration value may hold '>'", "<?xml version=\"x><!--\"?><a><b/></a>", 2, 0},
        {"in any letter case", "<?XML Version='x><!--'?><a><b/></a>", 2, 0},
        {"also after a byte-order mark", "<?xml \xEF\xBB\xBFversion=\"x><!--\"?><a><b/></a>", 2, 0},
        {"other declaration words end at '>'", "<?xml foo=\"x><a><b/></a>\"", 2, 0},
        {"a declaration inside an element", "<a><?xml version=\"></a>\"?><b><c/></b></a>", 3, 0},
        {"names may begin with any multi-byte character", "<\xC3\xA9><\xC3\xA9/></\xC3\xA9>", 2, 0},
        {"unquoted values", "<a x=1 y=2/>", 1, 2},
        // A reference reads back from the next ";" to the last "x" or "#" before it.
        {"a reference in text reaches over an end tag", "<a>&#x</a>x41;<b/></a>", 2, 0},
        {"a decimal one too", "<a>&#</a>#65;<b/></a>", 2, 0},
        {"a reference in a value reaches over its quote", "<a x=\"&#x\"/><b/>x41;\"><c y='&#1;' z=''/></a>", 2, 2},
        {"a bad reference ends the parse", "<a>&#xZ;<b><c/></b></a>", 1, 0},
        {"the fuzzer's first find",
         "<doc>\n    t <Main e=\"a&#x\" />\n cjk9\"&#x4E2D;\" lines=\"a\" "
         "quote='\"&lt;' flag=\"f\" />\n</doc>",
         2, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // The measure runs on the raw text alone and must match the expected numbers exactly.
        SettingCore::XmlShape measured = SettingCore::MeasureXml(c.text);
        EXPECT_EQ(measured.depth, c.depth);
        EXPECT_EQ(measured.attributes, c.attributes);
        TiXmlDocument document;
        // The parse result is not checked; only the elements that end up in the tree are compared.
        document.Parse(c.text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        SettingCore::XmlShape built;
        MeasureTree(document, 0, built);
        // These are less-or-equal checks, not equality: the measure may count more than the
        // library builds, as the next test shows, but never less.
        EXPECT_LE(built.depth, measured.depth);
        EXPECT_LE(built.attributes, measured.attributes);
    }
}

TEST(XmlShape, CountsAnEqualsSignInAnUnquotedValue)
{
    // More than the library meets, which only ever refuses a file sooner.
    EXPECT_EQ(SettingCore::MeasureXml("<a x=b=c/>").attributes, 2u);
}

}  // namespace
