// Preview text of Office files held whole in memory: the document, shared
// string and slide parts of an Office Open XML zip image, or the text the
// compound-document readers find in an older Office file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "ProductAdapter/DROfficePreviewHook.h"

namespace NORV {

// Files larger than this are not read whole for a preview.
inline constexpr unsigned long long kMaxPreviewFileBytes = 0x4000000;

// The next text part at or after offset in a zip image of length bytes:
// type = the packed id of "docx", "xlsx" or "pptx", offset moved to the
// part's compressed data, compressedSize its compressed size; returns the
// part's uncompressed size, or -1 when no further part can be found.
long long FindXmlDataFromOffice(unsigned char* data, unsigned long long& type, unsigned int& offset,
                                unsigned int& compressedSize, unsigned long long length);
// Inflates one part and appends its XML text. True when the inflation gave
// the whole part (also when its XML is damaged); false, nothing appended,
// otherwise or when the part is larger than kMaxPreviewFileBytes.
bool ReadTxtFromXml(unsigned char* data, unsigned long long compressedSize, unsigned long long uncompressedSize,
                    std::string& text);
// Runs the text reader that the packed extension id names (Excel, Word or
// PowerPoint) over the compound-document image; count receives the length of
// PowerPoint text. 1 after running a reader, 0 for a missing or short image
// or an extension without reader.
int ReadTxtFromOffice2003(unsigned char* data, unsigned long long extension, unsigned int& startOffset,
                          unsigned int& count, unsigned long long length, std::string& text);

// The preview text of a whole Office file of the packed extension id; text
// is replaced. keepGoing, when given, is asked before each zip part and ends
// the reading when it answers false. False when the extension has no text
// reader or the file is larger than kMaxPreviewFileBytes.
bool GetOfficePreviewText(unsigned long long extension, const unsigned char* data, unsigned long long length,
                          std::string& text, const std::function<bool()>& keepGoing = {});

// The preview's reader of Office text (DROfficePreviewText): the text above,
// asking the preview's stop callback before each part.
bool ReadOfficePreview(const unsigned char* bytes, size_t size, int previewType, unsigned long long extensionId,
                       DRPreviewStop stop, void* context, std::string& text);

}  // namespace NORV
