// The text of one Office Open XML part: every attribute value and every node
// value (or the node values alone), in document order, appended without
// separators but for the marks of Word's text.
#pragma once

#include <cstddef>
#include <string>

namespace NORV {

// Appends the gathered text of the UTF-8 XML in data to text. Reading stops
// quietly at the first error; what was gathered before stays.
void GatherXmlText(const unsigned char* data, size_t length, std::string& text);

// As GatherXmlText, the node values alone: what a reader of the document sees,
// without the namespaces and other attribute values. Word's paragraphs are
// parted by line breaks, its tabs and breaks read as tab and line break.
void GatherXmlNodeText(const unsigned char* data, size_t length, std::string& text);

}  // namespace NORV
