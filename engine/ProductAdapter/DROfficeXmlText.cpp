#include "ProductAdapter/DROfficeXmlText.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <climits>
#include <mutex>

namespace NORV {

namespace {

void InitXmlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// A damaged part is normal input: its errors are not printed.
void IgnoreXmlError(void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

void AppendValue(xmlTextReaderPtr reader, std::string& text)
{
    if (const xmlChar* value = xmlTextReaderConstValue(reader)) text += reinterpret_cast<const char*>(value);
}

void AppendAttributes(xmlTextReaderPtr reader, std::string& text)
{
    if (xmlTextReaderHasAttributes(reader) != 1) return;
    while (xmlTextReaderMoveToNextAttribute(reader) == 1) AppendValue(reader, text);
    xmlTextReaderMoveToElement(reader);
}

bool Named(const xmlChar* name, const char* expected)
{
    return name != nullptr && xmlStrEqual(name, reinterpret_cast<const xmlChar*>(expected)) == 1;
}

enum class eWordMark { None, ParagraphEnd, Tab, Break };

// Word's paragraph ends, tabs and breaks, in either namespace a writer may
// use, under whatever prefix.
eWordMark WordMarkOf(xmlTextReaderPtr reader)
{
    const xmlChar* space = xmlTextReaderConstNamespaceUri(reader);
    if (!Named(space, "http://schemas.openxmlformats.org/wordprocessingml/2006/main") &&
        !Named(space, "http://purl.oclc.org/ooxml/wordprocessingml/main"))
        return eWordMark::None;
    const xmlChar* name = xmlTextReaderConstLocalName(reader);
    const int type = xmlTextReaderNodeType(reader);
    const bool element = type == XML_READER_TYPE_ELEMENT;
    const bool ends = type == XML_READER_TYPE_END_ELEMENT || (element && xmlTextReaderIsEmptyElement(reader) == 1);
    if (ends && Named(name, "p")) return eWordMark::ParagraphEnd;
    if (!element) return eWordMark::None;
    if (Named(name, "br") || Named(name, "cr")) return eWordMark::Break;
    if (!Named(name, "tab")) return eWordMark::None;
    // A tab stop of the paragraph's properties is no tab of its text.
    const xmlNodePtr node = xmlTextReaderCurrentNode(reader);
    return node && node->parent && Named(node->parent->name, "tabs") ? eWordMark::None : eWordMark::Tab;
}

void GatherAll(xmlTextReaderPtr reader, std::string& text)
{
    while (xmlTextReaderRead(reader) == 1) {
        if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT) AppendAttributes(reader, text);
        if (xmlTextReaderHasValue(reader) == 1) AppendValue(reader, text);
    }
}

// A paragraph's end becomes a line break before whatever follows it, so the
// text ends with its last character, not with a break.
void GatherNodes(xmlTextReaderPtr reader, std::string& text)
{
    size_t breaks = 0;
    const auto flush = [&] {
        text.append(breaks, '\n');
        breaks = 0;
    };
    while (xmlTextReaderRead(reader) == 1) {
        const eWordMark mark = WordMarkOf(reader);
        if (mark == eWordMark::ParagraphEnd) {
            ++breaks;
        } else if (mark != eWordMark::None) {
            flush();
            text += mark == eWordMark::Tab ? '\t' : '\n';
        } else if (xmlTextReaderHasValue(reader) == 1) {
            flush();
            AppendValue(reader, text);
        }
    }
}

void Gather(const unsigned char* data, size_t length, bool attributes, std::string& text)
{
    if (data == nullptr || length == 0 || length > static_cast<size_t>(INT_MAX)) return;
    InitXmlOnce();
    // No network and no entity substitution: the part comes from a disk.
    xmlTextReaderPtr reader = xmlReaderForMemory(reinterpret_cast<const char*>(data), static_cast<int>(length), nullptr,
                                                 "UTF-8", XML_PARSE_NONET);
    if (reader == nullptr) return;
    xmlTextReaderSetErrorHandler(reader, IgnoreXmlError, nullptr);
    if (attributes)
        GatherAll(reader, text);
    else
        GatherNodes(reader, text);
    xmlFreeTextReader(reader);
}

}  // namespace

void GatherXmlText(const unsigned char* data, size_t length, std::string& text) { Gather(data, length, true, text); }

void GatherXmlNodeText(const unsigned char* data, size_t length, std::string& text)
{
    Gather(data, length, false, text);
}

}  // namespace NORV
