// How the preview reaches the plain text of an Office document.
// InstallEngine installs the Office readers' function here; until then Office
// documents get no preview.
#pragma once

#include <cstddef>
#include <string>

namespace NORV {

// Preview types of the two Office families.
inline constexpr int kPreviewOffice2007 = 5;
inline constexpr int kPreviewOffice2003 = 6;

// The stop callback of a preview: 1 goes on, anything else stops.
using DRPreviewStop = int (*)(void* context);

// Appends the document's text (UTF-8) to `text`; the bytes are the whole
// file. `extensionId` is the packed extension of the file's name. A stop
// callback that answers anything but 1 ends the extraction with the text
// found so far. False when the document is not readable.
using DROfficePreviewText = bool (*)(const unsigned char* bytes, size_t size, int previewType,
                                     unsigned long long extensionId, DRPreviewStop stop, void* context,
                                     std::string& text);

// Null removes the function.
void SetOfficePreviewText(DROfficePreviewText reader);
DROfficePreviewText GetOfficePreviewText();

}  // namespace NORV
