/*
 * Takes a name and dates for Office Open XML documents by walking the ZIP local file headers from
 * the start of the data. RenameFile reads the data in chunks, and WalkChunk steps from header to
 * header, sending each part that ModeOf selects to AnalyzeOfficeXNode to be inflated. A text part
 * fills m_documentText and sets m_done, which ends both loops. core.xml fills the creation and
 * modification dates, and a workbook's app.xml gives the first sheet title. After the walk,
 * ApplyName prefers that title over the text and ApplyTimes stores the dates on the record.
 */
#include "ProductAdapter/COfficeXRename.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ByteSpan.h"
#include "ProductAdapter/DROfficeXmlText.h"
#include "ProductAdapter/DRRenameText.h"
#include "ProductAdapter/DRRuntimeZlib.h"
#include "TarskBased/TarskUtf8.h"

namespace NORV {

namespace {

constexpr unsigned long long kMaxFileBytes = 0x6400000;  // 100 MiB
constexpr unsigned long long kMaxPartBytes = 0x500000;   // 5 MiB inflated
// Deflate grows incompressible data by a few bytes per 16 KiB block at
// most, so a larger stored entry cannot hold a part we inflate.
constexpr unsigned long long kMaxEntryBytes = 2 * kMaxPartBytes;
constexpr unsigned int kChunkBytes = 0x100000;
// A local file header has 30 fixed bytes: compressed size at 18, uncompressed size at 22, name
// length at 26 and extra-field length at 28; name, extra field and data follow.
constexpr unsigned int kLocalHeaderBytes = 30;
constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr size_t kNameCutBytes = 30;
constexpr int kSheetTitleChars = 32;

constexpr unsigned long long kDocxId = MakeFileTypeId("docx");
constexpr unsigned long long kXlsxId = MakeFileTypeId("xlsx");
constexpr unsigned long long kPptxId = MakeFileTypeId("pptx");

bool Contains(std::string_view name, std::string_view part) { return name.find(part) != std::string_view::npos; }

// The mode a part is read in for this kind of document, or -1 to pass it over.
int ModeOf(std::string_view name, unsigned long long extension)
{
    if (name == "docProps/core.xml") return COfficeXRename::kCoreNode;
    if (name == "docProps/app.xml" && extension == kXlsxId) return COfficeXRename::kAppNode;
    if (name == "word/document.xml" && extension == kDocxId) return COfficeXRename::kTextNode;
    if (name == "worddocument.xml") return COfficeXRename::kTextNode;
    // The slides themselves, in archive order; not their layouts or masters.
    if (extension == kPptxId && Contains(name, "ppt/slide") && !Contains(name, "ppt/slides/_rels") &&
        Contains(name, ".xml") && !Contains(name, "slideLayout") && !Contains(name, "slideMaster"))
        return COfficeXRename::kTextNode;
    // In the slide test, ppt/slides/slide1.xml of a pptx is read as text,
    // ppt/slideLayouts/slideLayout1.xml matches ppt/slide but fails on slideLayout, and
    // ppt/slides/_rels/slide1.xml.rels fails on its _rels path.
    if (name == "xl/sharedStrings.xml" && extension == kXlsxId) return COfficeXRename::kTextNode;
    return -1;
}

bool HasDate(const tagDRVTIME_& time) { return time.year != 0 && time.month != 0 && time.day != 0; }

void ParseDate(const std::wstring& text, const wchar_t* begin, const wchar_t* end, tagDRVTIME_& time)
{
    std::wstring value;
    // When the node is missing, the time is left as it was.
    if (COfficeXRename::GetNodeText(text, begin, end, value))
        GetStrTime2Tm(TarskBased::wide_to_utf8(value.c_str()), time);
}

}  // namespace

void COfficeXRename::RenameFile(int /*limit*/)
{
    IDRFileInfo* record = GetRecord();
    // Records over kMaxFileBytes, by record size or by data size, are not examined.
    if (record == nullptr || record->GetFileSize() > kMaxFileBytes) return;
    const unsigned long long dataBytes = static_cast<unsigned int>(GetDataSize());
    if (dataBytes > kMaxFileBytes) return;
    const std::string name = GetRecordName();
    const unsigned long long extension =
        GetFileExtName(name.c_str(), static_cast<unsigned short>(std::min<size_t>(name.size(), 0xFFFF)));
    // The walk needs a recognised extension to choose parts.
    if (extension == kNoFileTypeName || extension == kInvalidFileTypeId) return;

    std::vector<unsigned char> chunk(kChunkBytes + 2);
    for (unsigned long long chunkStart = 0; chunkStart < dataBytes && !m_done;) {
        const unsigned int chunkBytes =
            static_cast<unsigned int>(std::min<unsigned long long>(kChunkBytes, dataBytes - chunkStart));
        int available = 0;
        unsigned char* data = nullptr;
        if (GetBuffer(static_cast<unsigned int>(chunkStart), static_cast<int>(chunkBytes), available, data) != 0) break;
        // A copy: reading an entry reuses the window.
        std::fill(chunk.begin(), chunk.end(), 0);
        std::memcpy(chunk.data(), data, chunkBytes);
        if (IsTmpBufferNeedFree(data, chunkBytes)) delete[] data;
        // WalkChunk may move chunkStart to the first entry whose header did not fit, and a false
        // return ends the walk.
        if (!WalkChunk(chunk, chunkBytes, chunkStart, extension)) break;
    }
    ApplyName();
    ApplyTimes();
}

bool COfficeXRename::WalkChunk(const std::vector<unsigned char>& chunk, unsigned int chunkBytes,
                               unsigned long long& chunkStart, unsigned long long extension)
{
    const ByteSpan bytes(chunk);
    unsigned long long dataOffset = chunkStart;
    // at is the offset within the chunk and dataOffset the same place in the data; both advance by
    // each entry's whole size.
    for (unsigned long long at = 0; !m_done;) {
        // When no further header fits in this chunk, the next chunk starts at that entry's header,
        // unless this chunk already reached the end of the data. With entries of 400 KiB and 700
        // KiB in a 1 MiB chunk starting at 0, the next chunk starts at 1100 KiB.
        if (at + kLocalHeaderBytes >= chunkBytes) {
            if (chunkStart + chunkBytes >= static_cast<unsigned int>(GetDataSize())) return false;
            chunkStart = dataOffset;
            return true;
        }
        // Anything other than a local file header, such as the central directory, ends the walk.
        if (ReadLe32(bytes, at) != kLocalHeaderSignature) return false;
        const unsigned long long nameBytes = ReadLe16(bytes, at + 26);
        // The name must lie wholly inside the chunk, since it is read from the chunk copy.
        if (at + kLocalHeaderBytes + nameBytes >= chunkBytes) return false;
        // An entry spans its header, name, extra field and compressed data, taken from the
        // header's sizes.
        const unsigned long long wholeBytes =
            kLocalHeaderBytes + nameBytes + ReadLe16(bytes, at + 28) + ReadLe32(bytes, at + 18);
        const std::string_view entryName(reinterpret_cast<const char*>(chunk.data() + at + kLocalHeaderBytes),
                                         nameBytes);
        const int mode = ModeOf(entryName, extension);
        // The uncompressed size at offset 22 is passed along for AnalyzeOfficeXNode to compare
        // with its own copy of the header.
        if (mode >= 0) AnalyzeOfficeXNode(dataOffset, wholeBytes, ReadLe32(bytes, at + 22), mode);
        dataOffset += wholeBytes;
        at += wholeBytes;
    }
    return false;
}

void COfficeXRename::AnalyzeOfficeXNode(unsigned long long dataOffset, unsigned long long wholeBytes,
                                        unsigned long long uncompressedBytes, int mode)
{
    const unsigned long long dataBytes = static_cast<unsigned int>(GetDataSize());
    // Parts inflating beyond kMaxPartBytes and entries above kMaxEntryBytes are skipped, as is any
    // entry running past the data.
    if (wholeBytes < kLocalHeaderBytes || uncompressedBytes > kMaxPartBytes || wholeBytes > kMaxEntryBytes) return;
    if (dataOffset > dataBytes || wholeBytes > dataBytes - dataOffset) return;
    int available = 0;
    unsigned char* data = nullptr;
    if (GetBuffer(static_cast<unsigned int>(dataOffset), static_cast<int>(wholeBytes), available, data) != 0) return;
    std::vector<unsigned char> entry(wholeBytes + 2, 0);
    std::memcpy(entry.data(), data, wholeBytes);
    if (IsTmpBufferNeedFree(data, static_cast<unsigned long>(wholeBytes))) delete[] data;

    const ByteSpan header(entry);
    // The header is read again from this copy and must agree with the size seen during the walk,
    // and the compressed data must fit between the data start and the entry's end.
    if (ReadLe32(header, 0) != kLocalHeaderSignature) return;
    const unsigned long long compressedBytes = ReadLe32(header, 18);
    const unsigned long long dataStart = kLocalHeaderBytes + ReadLe16(header, 26) + ReadLe16(header, 28);
    if (ReadLe32(header, 22) != uncompressedBytes || dataStart > wholeBytes || compressedBytes > wholeBytes - dataStart)
        return;
    std::vector<unsigned char> part(uncompressedBytes, 0);
    unsigned long produced = static_cast<unsigned long>(uncompressedBytes);
    const int result = uncompresszip(reinterpret_cast<char*>(part.data()), &produced,
                                     reinterpret_cast<const char*>(entry.data() + dataStart),
                                     static_cast<unsigned long>(compressedBytes));
    // The part is used only if inflating succeeds and produces at least the declared size.
    if (result != 0 || produced < uncompressedBytes) return;

    // The first text part that yields any text wins, and m_done stops both the chunk loop and
    // WalkChunk.
    if (mode == kTextNode) {
        std::string text;
        GatherXmlText(part.data(), part.size(), text);
        if (text.empty()) return;
        m_documentText = text;
        m_done = true;
        return;
    }
    part.push_back(0);
    const std::wstring wide = TarskBased::utf8_to_wide(reinterpret_cast<const char*>(part.data()));
    if (mode == kCoreNode)
        ParseCoreNode(wide);
    else
        ParseAppNode(wide);
}

void COfficeXRename::ParseCoreNode(const std::wstring& text)
{
    ParseDate(text, L"<dcterms:created xsi:type=\"dcterms:W3CDTF\">", L"</dcterms:created>", m_created);
    ParseDate(text, L"<dcterms:modified xsi:type=\"dcterms:W3CDTF\">", L"</dcterms:modified>", m_modified);
}

void COfficeXRename::ParseAppNode(const std::wstring& text)
{
    std::wstring titles;
    std::wstring first;
    // Cleared first, so a missing TitlesOfParts or first lpstr leaves no old title behind.
    m_sheetTitle.clear();
    if (GetNodeText(text, L"<TitlesOfParts>", L"</TitlesOfParts>", titles) &&
        GetNodeText(titles, L"<vt:lpstr>", L"</vt:lpstr>", first))
        TrimWStr2Utf8(first, m_sheetTitle, kSheetTitleChars);
}

bool COfficeXRename::GetNodeText(const std::wstring& text, const std::wstring& begin, const std::wstring& end,
                                 std::wstring& out)
{
    const size_t beginAt = text.find(begin);
    // A begin tag found at position 0 counts as not found.
    if (beginAt == std::wstring::npos || beginAt == 0) return false;
    const size_t valueAt = beginAt + begin.size();
    // The end tag is searched from the start of text, so its first occurrence must lie after the
    // value; in "<x/><a>v</a>" the value starts at 7, the end tag is at 8, and the result is "v".
    const size_t endAt = text.find(end);
    if (endAt == std::wstring::npos || endAt <= valueAt) return false;
    out = text.substr(valueAt, endAt - valueAt);
    return true;
}

int COfficeXRename::GetCreateTime(tagDRVTIME_& time) const
{
    if (!HasDate(m_created)) return 0;
    time = m_created;
    return 1;
}

int COfficeXRename::GetModTime(tagDRVTIME_& time) const
{
    if (!HasDate(m_modified)) return 0;
    time = m_modified;
    return 1;
}

void COfficeXRename::ApplyName()
{
    // A title of Sheet1 is passed over in favour of the document text.
    const bool useTitle = !m_sheetTitle.empty() && m_sheetTitle != "Sheet1";
    PrependToRecordName(useTitle ? m_sheetTitle : m_documentText, kNameCutBytes);
}

void COfficeXRename::ApplyTimes()
{
    tagDRVTIME_ time{};
    if (GetCreateTime(time)) {
        // Only non-negative tick counts are stored on the record.
        const long long ticks = Get1601Time(time);
        if (ticks >= 0) GetRecord()->SetCreateTime(static_cast<unsigned long long>(ticks));
    }
    if (GetModTime(time)) {
        const long long ticks = Get1601Time(time);
        if (ticks >= 0) GetRecord()->SetModifyTime(static_cast<unsigned long long>(ticks));
    }
}

IRenameFile* CreateOfficeXRename() { return new COfficeXRename(); }

}  // namespace NORV
