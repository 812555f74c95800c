/*
 * Turns a whole Office file held in memory into preview text. Open XML types are read through the
 * zip central directory when ListZipParts finds one, else by walking local headers with
 * FindXmlDataFromOffice one text part at a time. Each part is inflated by ReadTxtFromXml, which
 * appends its node text. Older types go to the compound-document readers through
 * ReadTxtFromOffice2003. ReadOfficePreview turns the preview's stop callback into the keepGoing
 * function that is asked between parts.
 */
#include "ProductAdapter/DRPreviewFiles.h"

#include <memory>
#include <string_view>
#include <vector>

#include "ByteSpan.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "ProductAdapter/CComDocFileFormat.h"
#include "ProductAdapter/DROfficeXmlText.h"
#include "ProductAdapter/DRRuntimeZlib.h"
#include "ProductAdapter/DRZipDirectory.h"

namespace NORV {

namespace {

constexpr unsigned long long kDocxId = MakeFileTypeId("docx");
constexpr unsigned long long kXlsxId = MakeFileTypeId("xlsx");
constexpr unsigned long long kPptxId = MakeFileTypeId("pptx");
// The smallest compound-document image handed to the readers.
constexpr unsigned long long kOle2MinBytes = 512;

bool Contains(std::string_view name, std::string_view part) { return name.find(part) != std::string_view::npos; }

// The packed id of the text part a zip entry name is, or 0.
unsigned long long TextPartType(std::string_view name)
{
    // The first test that matches wins, by substring anywhere in the name: "ppt/slides/slide1.xml"
    // gives the pptx id, while "ppt/slides/_rels/slide1.xml.rels" and
    // "ppt/slideLayouts/slideLayout1.xml" fall through to 0.
    if (Contains(name, "word/document.xml") || Contains(name, "worddocument.xml")) return kDocxId;
    if (Contains(name, "xl/sharedStrings.xml")) return kXlsxId;
    // The slides themselves, not their relationships, layouts or masters.
    if (Contains(name, "ppt/slide") && !Contains(name, "ppt/slides/_rels") && Contains(name, ".xml") &&
        !Contains(name, "slideLayout") && !Contains(name, "slideMaster"))
        return kPptxId;
    return 0;
}

bool IsOpenXmlType(unsigned long long extension)
{
    return extension == kDocxId || extension == kXlsxId || extension == kPptxId;
}

bool IsCompoundDocumentType(unsigned long long extension)
{
    for (const char* name : {"xls", "xla", "doc", "dot", "ppt", "pps"})
        if (extension == MakeFileTypeId(name)) return true;
    return false;
}

// The text parts in the order their local headers lie, for an image
// without a central directory (a carved file cut short).
void ReadLocalHeaderParts(unsigned char* data, unsigned long long length, std::string& text,
                          const std::function<bool()>& keepGoing)
{
    unsigned int offset = 0;
    // An empty keepGoing never stops the walk; only a failed search or inflation ends it.
    while (!keepGoing || keepGoing()) {
        unsigned long long type = 0;
        unsigned int compressedSize = 0;
        const long long uncompressedSize = FindXmlDataFromOffice(data, type, offset, compressedSize, length);
        // -1 means no further text part could be found, or the header walk hit something it cannot
        // step over.
        if (uncompressedSize < 0) return;
        if (compressedSize == 0) continue;
        if (!ReadTxtFromXml(data + offset, compressedSize, static_cast<unsigned long long>(uncompressedSize), text))
            return;
        // The found offset points at the part's compressed data, so adding its compressed size
        // resumes the search just past that data.
        offset += compressedSize;
    }
}

// The text parts in directory order; only the directory gives the sizes of
// parts written with data descriptors.
void ReadOpenXmlText(unsigned char* data, unsigned long long length, std::string& text,
                     const std::function<bool()>& keepGoing)
{
    const std::vector<tagZipPart> parts = ListZipParts(data, static_cast<size_t>(length));
    // An image with no listable directory, such as a carved file cut short, falls back to walking
    // the local headers.
    if (parts.empty()) {
        ReadLocalHeaderParts(data, length, text, keepGoing);
        return;
    }
    for (const tagZipPart& part : parts) {
        // keepGoing is asked before every directory entry, including those skipped below.
        if (keepGoing && !keepGoing()) return;
        if (TextPartType(part.name) == 0 || part.compressedSize == 0) continue;
        // The first part that fails to inflate ends the reading; text from earlier parts stays.
        if (!ReadTxtFromXml(data + part.dataOffset, part.compressedSize, part.uncompressedSize, text)) return;
    }
}

}  // namespace

long long FindXmlDataFromOffice(unsigned char* data, unsigned long long& type, unsigned int& offset,
                                unsigned int& compressedSize, unsigned long long length)
{
    // Also keeps length - kZipEndOfCentralBytes below from wrapping around.
    if (data == nullptr || length <= kZipEndOfCentralBytes) return -1;
    const ByteSpan image(data, length);
    // Each record moves the offset on by at least 22 bytes, so the walk ends.
    unsigned long long at = offset;
    // A record starting within the last end-record's worth of bytes is never examined; reaching it
    // ends the walk with -1.
    while (at < length - kZipEndOfCentralBytes) {
        const unsigned long long remaining = length - at;
        const uint32_t signature = ReadLe32(image, at);
        unsigned long long recordBytes = 0;
        if (signature == kZipCentralHeaderSignature) {
            if (remaining < kZipCentralHeaderBytes) return -1;
            // Fixed part plus the name, extra field and comment lengths stored at offsets 28, 30
            // and 32 of a central header.
            recordBytes =
                kZipCentralHeaderBytes + ReadLe16(image, at + 28) + ReadLe16(image, at + 30) + ReadLe16(image, at + 32);
        } else if (signature == kZipEndOfCentralSignature) {
            recordBytes = kZipEndOfCentralBytes + ReadLe16(image, at + 20);
        } else if (signature == kZipLocalHeaderSignature) {
            if (remaining < kZipLocalHeaderBytes) return -1;
            compressedSize = ReadLe32(image, at + 18);
            const uint32_t uncompressedSize = ReadLe32(image, at + 22);
            const unsigned long long nameBytes = ReadLe16(image, at + 26);
            const unsigned long long dataStart = kZipLocalHeaderBytes + nameBytes + ReadLe16(image, at + 28);
            // Written as a subtraction so the test cannot overflow; the name, extra field and data
            // must all lie inside the image.
            if (dataStart > remaining || compressedSize > remaining - dataStart) return -1;
            const std::string_view name(reinterpret_cast<const char*>(data + at + kZipLocalHeaderBytes), nameBytes);
            const unsigned long long partType = TextPartType(name);
            if (partType != 0) {
                type = partType;
                // Zero sizes, as a header written with a data descriptor leaves them, or a
                // compressed size above the inflated size, end the walk instead of being inflated.
                if (compressedSize == 0 || uncompressedSize < compressedSize) return -1;
                // The caller reads at data + offset and then adds compressedSize to move on to the
                // next header.
                offset = static_cast<unsigned int>(at + dataStart);
                return uncompressedSize;
            }
            recordBytes = dataStart + compressedSize;
            // A skipped part leaves compressedSize at 0, so a failed walk never reports the size
            // of a part that was not chosen.
            compressedSize = 0;
        } else {
            return -1;
        }
        // offset is 32 bits wide, so a walk past 0xFFFFFFFF ends instead of wrapping.
        if (recordBytes > remaining || at + recordBytes > 0xFFFFFFFFull) return -1;
        at += recordBytes;
        offset = static_cast<unsigned int>(at);
    }
    return -1;
}

bool ReadTxtFromXml(unsigned char* data, unsigned long long compressedSize, unsigned long long uncompressedSize,
                    std::string& text)
{
    // The cap is 0x4000000 bytes (64 MiB); it bounds the buffer allocated below from a size read
    // out of the image.
    if (data == nullptr || uncompressedSize > kMaxPreviewFileBytes) return false;
    std::vector<unsigned char> part(uncompressedSize);
    unsigned long produced = static_cast<unsigned long>(uncompressedSize);
    const int result = uncompresszip(reinterpret_cast<char*>(part.data()), &produced,
                                     reinterpret_cast<const char*>(data), static_cast<unsigned long>(compressedSize));
    // produced is read back as the byte count inflated; a short part counts as a failure, so
    // partial XML is never parsed.
    if (result != 0 || produced < uncompressedSize) return false;
    GatherXmlNodeText(part.data(), part.size(), text);
    return true;
}

int ReadTxtFromOffice2003(unsigned char* data, unsigned long long extension, unsigned int& startOffset,
                          unsigned int& count, unsigned long long length, std::string& text)
{
    // The first test keeps length - kOle2MinBytes from wrapping, and startOffset must leave at
    // least that many bytes after it.
    if (data == nullptr || length < kOle2MinBytes || length - kOle2MinBytes < startOffset) return 0;
    // The cap also keeps the int casts below in range, as 0x4000000 is far below INT_MAX.
    if (!IsCompoundDocumentType(extension) || length > kMaxPreviewFileBytes) return 0;
    CComDocFileFormat reader;
    reader.Init(data, static_cast<int>(length), 1);
    reader.InitInstance(data, static_cast<int>(length));
    // The last branch takes ppt and pps, the only other extensions IsCompoundDocumentType admits.
    if (extension == MakeFileTypeId("xls") || extension == MakeFileTypeId("xla"))
        reader.ReadTxtFromExcel2003(text, count);
    else if (extension == MakeFileTypeId("doc") || extension == MakeFileTypeId("dot"))
        reader.ReadTxtFromWord2003(text, count);
    else
        reader.ReadTxtFromPowerPoint2003(text, count);
    // 1 whatever the reader found; count holds whatever the reader left in it.
    return 1;
}

bool GetOfficePreviewText(unsigned long long extension, const unsigned char* data, unsigned long long length,
                          std::string& text, const std::function<bool()>& keepGoing)
{
    // Cleared before any check, so a false result always leaves the text empty.
    text.clear();
    if (data == nullptr || length > kMaxPreviewFileBytes) return false;
    // The readers only read the image: it is lent to them, never written.
    unsigned char* image = const_cast<unsigned char*>(data);
    if (IsOpenXmlType(extension)) {
        ReadOpenXmlText(image, length, text, keepGoing);
        // True even when no part gave text or keepGoing stopped early; text holds what was read up
        // to then.
        return true;
    }
    if (!IsCompoundDocumentType(extension)) return false;
    unsigned int startOffset = 0;
    unsigned int count = 0;
    // Its result is not looked at, so a compound image under 512 bytes still yields true with
    // empty text.
    ReadTxtFromOffice2003(image, extension, startOffset, count, length, text);
    return true;
}

bool ReadOfficePreview(const unsigned char* bytes, size_t size, int, unsigned long long extensionId, DRPreviewStop stop,
                       void* context, std::string& text)
{
    // A missing callback means keep going; a given one continues only when it answers exactly 1.
    // The preview type is ignored: the extension id alone picks the reader.
    return GetOfficePreviewText(extensionId, bytes, size, text,
                                [stop, context] { return !stop || stop(context) == 1; });
}

}  // namespace NORV
