/*
 * Carves Office Open XML packages. CDRZipRecordParser walks the ZIP records and reports each
 * member name to OnMemberName, which keeps the first kind a name reveals. Step and EndsBeforeStep
 * then refuse to finish a package whose kind stays unknown, and NamePattern picks the extension
 * from that kind.
 */
#include "FileParser/CDRFileParserDocx.h"

#include <algorithm>
#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

// Packs the first four letters little-endian, so "docx" becomes 0x78636F64.
constexpr unsigned long long Kind(const char (&letters)[5])
{
    return static_cast<unsigned long long>(static_cast<uint8_t>(letters[0])) |
           static_cast<unsigned long long>(static_cast<uint8_t>(letters[1])) << 8 |
           static_cast<unsigned long long>(static_cast<uint8_t>(letters[2])) << 16 |
           static_cast<unsigned long long>(static_cast<uint8_t>(letters[3])) << 24;
}

constexpr unsigned long long kDocx = Kind("docx");
constexpr unsigned long long kXlsx = Kind("xlsx");
constexpr unsigned long long kPptx = Kind("pptx");

struct tagMemberKind {
    const char* part;
    unsigned long long kind;
};

// Tested in this order on each name.
constexpr tagMemberKind kMemberKinds[] = {
    {"word/document", kDocx},
    {"worddocument", kDocx},
    {"xl/work", kXlsx},
    {"ppt/slide", kPptx},
};

// A raw byte search for part inside the first length bytes of name; case must match.
bool Contains(const uint8_t* name, size_t length, const char* part)
{
    const size_t partBytes = std::strlen(part);
    const uint8_t* end = name + length;
    return std::search(name, end, part, part + partBytes) != end;
}

}  // namespace

// Version needed 20 with flags 6 (the maximum-compression bits one office
// suite sets), version 10 stored with no flags, and version 20 with a data
// descriptor and UTF-8 names (flags 0x0808) or a data descriptor alone,
// which the free office suites write.
const uint8_t CDRFileParserDocx::kTags[kTagCount][kTagBytes] = {
    {0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x06, 0x00},
    {0x50, 0x4B, 0x03, 0x04, 0x0A, 0x00, 0x00, 0x00},
    {0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x08, 0x08},
    {0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x08, 0x00},
};

CDRFileParserDocx::CDRFileParserDocx(const tagFILE_PARSER_PARA& para) : CDRZipRecordParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserDocx::~CDRFileParserDocx()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

bool CDRFileParserDocx::IsDocumentStart(const uint8_t* bytes, size_t length)
{
    if (length < kTagBytes) return false;
    // The first eight bytes must match some row of kTags exactly; shorter input never matches.
    return std::any_of(std::begin(kTags), std::end(kTags),
                       [bytes](const uint8_t(&tag)[kTagBytes]) { return std::memcmp(bytes, tag, kTagBytes) == 0; });
}

unsigned long long CDRFileParserDocx::KindOfMember(const uint8_t* name, size_t length)
{
    const void* nul = std::memchr(name, 0, length);
    // Stops the search at the first NUL, so bytes after it cannot match.
    if (nul) length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - name);
    // Table order decides ties: a name holding both "word/document" and "xl/work" counts as docx.
    for (const tagMemberKind& member : kMemberKinds) {
        if (Contains(name, length, member.part)) return member.kind;
    }
    return 0;
}

int CDRFileParserDocx::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    // Only the record type at the start decides; size and offset are left untouched.
    switch (RecordAt(data, static_cast<size_t>(len))) {
    case eZipRecord::Local:
    case eZipRecord::Central:
    case eZipRecord::EndOfDirectory: return PARSER_CONFIDENCE_CERTAIN;
    default: return PARSER_CONFIDENCE_NONE;
    }
}

void CDRFileParserDocx::OnMemberName(const uint8_t* name, size_t length)
{
    // Only the first member that yields a kind sets it; a name giving 0 leaves the next name to
    // try.
    if (m_extension == 0) m_extension = KindOfMember(name, length);
}

int CDRFileParserDocx::Step(const uint8_t* bytes, size_t remaining, int bytesPerSector)
{
    const int ended = CDRZipRecordParser::Step(bytes, remaining, bytesPerSector);
    // A walk the ZIP logic finished without revealing a kind becomes PARSER_STAT_END, so that
    // package is not emitted here.
    return ended == PARSER_STAT_COMPLETE && m_extension == 0 ? PARSER_STAT_END : ended;
}

int CDRFileParserDocx::EndsBeforeStep() const
{
    // Up to kMaxFileSize (0x0FFFFFFF) this returns 0. Past it, a known kind takes its outcome from
    // EndOfRecords and an unknown kind ends the walk.
    if (m_fileSize <= kMaxFileSize) return 0;
    return m_extension != 0 ? EndOfRecords() : PARSER_STAT_END;
}

const char* CDRFileParserDocx::NamePattern() const
{
    switch (m_extension) {
    case kDocx: return "%llu.docx";
    case kXlsx: return "%llu.xlsx";
    case kPptx: return "%llu.pptx";
    // No kind found: the generic ZIP extension.
    default: return "%llu.zip";
    }
}

extern "C" IDRFileParser* CreateFileParserDocx(void* para) { return CreateContentFileParser<CDRFileParserDocx>(para); }

}  // namespace NORV
