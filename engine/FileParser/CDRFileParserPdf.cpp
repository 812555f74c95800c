#include "FileParser/CDRFileParserPdf.h"

#include <cstring>

namespace NORV {

namespace {

std::atomic<long long> g_DocNode{0};

constexpr char kEndMarker[] = "%%EOF";
constexpr size_t kEndMarkerBytes = 5;
// A span repeats the last bytes of the one before, so that a marker split
// between them is still found whole.
constexpr size_t kOverlapBytes = 8;

bool IsLineEnd(uint8_t c) { return c == '\r' || c == '\n'; }

bool IsZero(const uint8_t* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

bool IsEmpty(const uint8_t* span, size_t length)
{
    for (size_t at = 0; at + 8 <= length; at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, span + at, sizeof(word));
        if (word != 0) return false;
    }
    return true;
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Digits at `at`, then one space; the position behind them, or 0 without.
size_t SkipNumber(const uint8_t* bytes, size_t length, size_t at)
{
    const size_t first = at;
    while (at < length && IsDigit(bytes[at])) ++at;
    if (at == first || at >= length || bytes[at] != ' ') return 0;
    return at + 1;
}

// An incremental update or a linearised document's second part begins with
// an object ("12 0 obj") or a cross-reference table; anything else behind a
// marker is slack of the last sector, not part of the document.
bool StartsUpdate(const uint8_t* bytes, size_t length)
{
    static constexpr char kXref[] = "xref";
    static constexpr char kObj[] = "obj";
    if (length >= 4 && std::memcmp(bytes, kXref, 4) == 0) return true;
    const size_t generation = SkipNumber(bytes, length, 0);
    const size_t keyword = generation ? SkipNumber(bytes, length, generation) : 0;
    return keyword && length - keyword >= 3 && std::memcmp(bytes + keyword, kObj, 3) == 0;
}

}  // namespace

CDRFileParserPdf::CDRFileParserPdf(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserPdf::~CDRFileParserPdf()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

int CDRFileParserPdf::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    return std::memcmp(data, "%PDF-", 5) == 0 && data[5] >= '1' && data[5] <= '9' ? PARSER_CONFIDENCE_CERTAIN
                                                                                  : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserPdf::Step(const uint8_t* bytes, size_t remaining, int bytesPerSector)
{
    const size_t span = static_cast<size_t>(bytesPerSector);
    // A span cut short by the disk's end: the marker is searched in what is left.
    const size_t length = remaining < span ? remaining : span;
    if (length == span && IsEmpty(bytes, span)) {
        m_emptyBytes += span;
        m_nCurLength = span;
        // The empty spans are space behind the document, not part of it.
        return ++m_zeroSpans >= kEmptySpansAtEnd ? PARSER_STAT_COMPLETE : kGoOn;
    }
    m_fileSize += m_emptyBytes;
    m_emptyBytes = 0;
    m_zeroSpans = 0;
    // A marker with an object behind it in the same span ends a first
    // revision or a linearised document's first part: the document goes on.
    size_t from = 0;
    while (const void* marker = memmem(bytes + from, length - from, kEndMarker, kEndMarkerBytes)) {
        size_t end = static_cast<size_t>(static_cast<const uint8_t*>(marker) - bytes) + kEndMarkerBytes;
        for (int i = 0; i < 2 && end < remaining && IsLineEnd(bytes[end]); ++i) ++end;
        if (end >= length || IsZero(bytes + end, length - end) || !StartsUpdate(bytes + end, length - end)) {
            m_fileSize += end;
            return PARSER_STAT_COMPLETE;
        }
        from = end;
    }
    if (length < span) return PARSER_STAT_END;
    const size_t step = span - kOverlapBytes;
    m_fileSize += step;
    m_nCurLength = step;
    return m_fileSize >= kMaxFileSize ? PARSER_STAT_END : kGoOn;
}

extern "C" IDRFileParser* CreateFileParserPdf(void* para) { return CreateContentFileParser<CDRFileParserPdf>(para); }

}  // namespace NORV
