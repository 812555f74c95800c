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

void Gather(const unsigned char* data, size_t length, bool attributes, std::string& text)
{
    if (data == nullptr || length == 0 || length > static_cast<size_t>(INT_MAX)) return;
    InitXmlOnce();
    // No network and no entity substitution: the part comes from a disk.
    xmlTextReaderPtr reader = xmlReaderForMemory(reinterpret_cast<const char*>(data), static_cast<int>(length),
                                                 nullptr, "UTF-8", XML_PARSE_NONET);
    if (reader == nullptr) return;
    xmlTextReaderSetErrorHandler(reader, IgnoreXmlError, nullptr);
    while (xmlTextReaderRead(reader) == 1) {
        if (attributes && xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT) AppendAttributes(reader, text);
        if (xmlTextReaderHasValue(reader) == 1) AppendValue(reader, text);
    }
    xmlFreeTextReader(reader);
}

}  // namespace

void GatherXmlText(const unsigned char* data, size_t length, std::string& text)
{
    Gather(data, length, true, text);
}

void GatherXmlNodeText(const unsigned char* data, size_t length, std::string& text)
{
    Gather(data, length, false, text);
}

}  // namespace NORV
