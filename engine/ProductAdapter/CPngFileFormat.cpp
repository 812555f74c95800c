/*
 * RenameFile walks the chunk list from the signature through CheckPngTag, which returns each next
 * chunk offset and hands text, compressed text and EXIF chunks to their readers. Those readers
 * reduce each text chunk to keyword/text pairs for StorePair, which keeps the first non-empty
 * value of each known keyword in a member field and flags it in m_found, or sends a CreationTime
 * to the record. An eXIf block goes to a TIFF handler that works on the same record. The walk
 * stops once a title and a creation time are both flagged, or at the first chunk it cannot place.
 * The name text is then chosen from the stored title, description or comment.
 */
#include "ProductAdapter/CPngFileFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "DataRecoveryCommon/DRUtility.h"
#include "ProductAdapter/CTiffFileFormat.h"
#include "ProductAdapter/DRRenameText.h"

namespace NORV {

namespace {

// The eight signature bytes sit at offset 0, so the first chunk starts right after them.
constexpr unsigned long long kSignatureBytes = 8;
// Length, type and check value around the data.
constexpr unsigned long long kChunkOverheadBytes = 12;
// These are the length and type fields that open each chunk, and ChunkData needs at least these
// bytes.
constexpr unsigned long long kChunkHeaderBytes = 8;
// A chunk to be read that is larger than this ends the walk instead of being copied.
constexpr unsigned long long kMaxChunkBytes = 0x2000000;  // 32 MiB
constexpr unsigned long kMaxInflatedBytes = 0x100000;     // 1 MiB
// InflateZlibData first tries 64 KiB of output and retries with 1 MiB only when zlib reports that
// the output did not fit.
constexpr unsigned long kFirstInflateBytes = 0x10000;
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// zlib stream header before the deflate data.
constexpr size_t kZlibHeaderBytes = 2;

// Chunks passed over; any type outside this list and the text list ends the
// walk.
const char* const kSkippedTypes[] = {"IHDR", "PLTE", "IDAT", "tIME", "hIST", "fRAc", "gAMA", "sRGB",
                                     "bKGD", "sBIT", "sPLT", "sCAL", "cHRM", "chRM", "oFFs", "pHYs",
                                     "gIFt", "gIFi", "gIFx", "dSIG", "sTER", "tRNS"};
// These chunks are copied and handed on; iCCP matches no reader in CheckPngTag, so the walk just
// passes over it.
const char* const kReadTypes[] = {"tEXt", "zTXt", "iTXt", "eXIf", "iCCP"};

// The four type bytes must match an entry exactly, byte for byte, so the case of each letter
// counts.
bool TypeIn(const unsigned char* type, const char* const* list, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (std::memcmp(type, list[i], 4) == 0) return true;
    return false;
}

// Bytes from `from` up to the first zero byte or `end`.
std::string TextUpTo(const unsigned char* data, size_t from, size_t end)
{
    const unsigned char* start = data + from;
    // With no zero byte the text runs to end: for "Hi" with from 0 and end 2 the result is "Hi".
    const void* zero = std::memchr(start, 0, end - from);
    const size_t length = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - start) : end - from;
    return std::string(reinterpret_cast<const char*>(start), length);
}

// Skips the text at `from` and its ending zero byte.
size_t After(const unsigned char* data, size_t from, size_t end)
{
    const void* zero = std::memchr(data + from, 0, end - from);
    // The result is always greater than from whenever from < end, which is what lets callers loop
    // on it without stalling.
    return zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - data) + 1 : end;
}

bool InflateZlibData(const unsigned char* data, size_t length, std::string& text)
{
    // The data must hold the two header bytes plus at least one byte of deflate data.
    if (length <= kZlibHeaderBytes) return false;
    // Texts are short: a small buffer first, the whole limit only when needed.
    for (const unsigned long room : {kFirstInflateBytes, kMaxInflatedBytes}) {
        std::vector<unsigned char> out(room, 0);
        unsigned long produced = room;
        // The two-byte zlib header is skipped and the rest is inflated as raw deflate data.
        const int result = unCompressPngTxt(out.data(), &produced, data + kZlibHeaderBytes, length - kZlibHeaderBytes);
        if (result == Z_OK) {
            text.assign(reinterpret_cast<const char*>(out.data()), produced);
            return true;
        }
        // Only an output-full result earns the retry with the larger buffer; any other failure
        // returns false at once, as does an output-full result at 1 MiB.
        if (result != Z_BUF_ERROR) return false;
    }
    return false;
}

}  // namespace

// The walk stops only when it has both a title and a creation time; a description or comment does
// not stop it.
bool CPngFileFormat::StopConditionHolds() { return (m_found & kPngFoundTitle) && (m_found & kPngFoundCreationTime); }

void CPngFileFormat::RenameFile(int limit)
{
    m_limit = limit;
    const unsigned long long size = static_cast<unsigned int>(GetDataSize());
    unsigned long long offset = 0;
    // Each step must move forward and stay inside the data, so a zero, backward or oversized next
    // offset ends the loop instead of repeating a chunk.
    while (!StopConditionHolds() && offset + 2 < size) {
        unsigned char block[kTagBlockBytes];
        if (!ReadTagBlock(offset, size, block)) return;
        // The first pass, at offset 0, only checks the signature and returns 8.
        const long long next = CheckPngTag(offset, kTagBlockBytes, 0, block, 0);
        if (next <= 0 || static_cast<unsigned long long>(next) <= offset ||
            static_cast<unsigned long long>(next) >= size) {
            break;
        }
        offset = static_cast<unsigned long long>(next);
    }
    // The fallback order is title, then description, then comment; when none was found, the empty
    // text is passed on.
    std::string text = m_title;
    if (text.empty()) text = m_description;
    if (text.empty()) text = m_comment;
    // A limit of zero or below is passed as 0.
    PrependToRecordName(text, m_limit > 0 ? static_cast<size_t>(m_limit) : 0);
}

long long CPngFileFormat::CheckPngTag(unsigned long long offset, int blockLength, unsigned int,
                                      const unsigned char* block, int)
{
    if (!block || blockLength < static_cast<int>(kChunkHeaderBytes)) return -1;
    if (offset == 0)
        return std::memcmp(block, kSignature, sizeof(kSignature)) == 0 ? static_cast<long long>(kSignatureBytes) : -1;

    const unsigned long long size = static_cast<unsigned int>(GetDataSize());
    // The stored length counts only the data, so the 12 bytes of length, type and check value are
    // added: an IHDR at 8 with length 13 gives next 33.
    const unsigned long long next = offset + kChunkOverheadBytes + ReadBe32(ByteSpan(block, 4), 0);
    // next <= offset catches a sum that wrapped around, and next >= size catches a chunk ending at
    // or past the data end, which also ends the walk at the last chunk.
    if (next <= offset || next >= size || StopConditionHolds()) return 0;
    const unsigned char* type = block + 4;
    if (TypeIn(type, kSkippedTypes, std::size(kSkippedTypes))) return static_cast<long long>(next);
    // Any other type, IEND included, returns -1 and ends the walk.
    if (!TypeIn(type, kReadTypes, std::size(kReadTypes))) return -1;

    const unsigned long long chunkBytes = next - offset;
    if (chunkBytes > kMaxChunkBytes) return -1;
    int available = 0;
    unsigned char* data = nullptr;
    const int length = static_cast<int>(chunkBytes);
    // A chunk that cannot be fully read is passed over instead of ending the walk.
    if (GetBuffer(static_cast<unsigned int>(offset), length, available, data) != 0 || available < length)
        return static_cast<long long>(next);
    std::vector<unsigned char> chunk(data, data + length);
    // The copy gets four zero bytes after the check value, so readers find zero bytes past the
    // chunk.
    chunk.resize(chunkBytes + 4, 0);
    if (std::memcmp(type, "tEXt", 4) == 0) {
        CheckPngtEXt(length, chunk.data());
    } else if (std::memcmp(type, "zTXt", 4) == 0) {
        CheckPngzTxt(length, chunk.data());
    } else if (std::memcmp(type, "eXIf", 4) == 0) {
        CheckPngExif(length, chunk.data());
    } else if (std::memcmp(type, "iTXt", 4) == 0) {
        CheckPngiTxt(length, chunk.data());
    }
    return static_cast<long long>(next);
}

bool CPngFileFormat::ChunkData(int length, const unsigned char* chunk, uint32_t& dataLength)
{
    if (!chunk || length < static_cast<int>(kChunkHeaderBytes)) return false;
    // length counts the whole chunk, check value included, so length - 8 is the data plus 4 bytes
    // and the declared length normally wins the min.
    const uint32_t declared = ReadBe32(ByteSpan(chunk, 4), 0);
    // The data never runs past what was read.
    dataLength = std::min<uint32_t>(declared, static_cast<uint32_t>(length) - kChunkHeaderBytes);
    return true;
}

int CPngFileFormat::CheckPngtEXt(int length, const unsigned char* chunk)
{
    uint32_t dataLength = 0;
    if (!ChunkData(length, chunk, dataLength)) return -1;
    return CheckPngTxt(static_cast<int>(dataLength), chunk + kChunkHeaderBytes, kPngLayoutText);
}

int CPngFileFormat::CheckPngiTxt(int length, const unsigned char* chunk)
{
    uint32_t dataLength = 0;
    if (!ChunkData(length, chunk, dataLength)) return -1;
    const unsigned char* data = chunk + kChunkHeaderBytes;
    // keywordEnd is the index of the compression flag, just past the keyword's zero byte.
    const size_t keywordEnd = After(data, 0, dataLength);
    // A compressed text is a zlib stream like that of zTXt.
    if (keywordEnd + 2 <= dataLength && data[keywordEnd] != 0) {
        // The flag and method bytes are skipped, then the language tag and the translated keyword,
        // each ending in a zero byte.
        const size_t language = After(data, keywordEnd + 2, dataLength);
        const size_t textStart = After(data, language, dataLength);
        std::string text;
        if (!InflateZlibData(data + textStart, dataLength - textStart, text)) return 0;
        // Only the inflated text up to its first zero byte is stored.
        StorePair(TextUpTo(data, 0, dataLength), std::string(text.c_str()));
        return 0;
    }
    // Uncompressed iTXt goes through CheckPngTxt, which skips the same flag, method, language tag
    // and translated keyword itself.
    return CheckPngTxt(static_cast<int>(dataLength), data, kPngLayoutInternational);
}

int CPngFileFormat::CheckPngzTxt(int length, const unsigned char* chunk)
{
    uint32_t dataLength = 0;
    if (!ChunkData(length, chunk, dataLength)) return -1;
    const unsigned char* data = chunk + kChunkHeaderBytes;
    const size_t keywordEnd = After(data, 0, dataLength);
    // Keyword, its zero byte and the compression method byte.
    if (keywordEnd + 1 > dataLength) return 0;
    std::string text;
    // A failed inflate returns -1 here, while iTXt returns 0 in the same case.
    if (!InflateZlibData(data + keywordEnd + 1, dataLength - keywordEnd - 1, text)) return -1;
    // The pair is rebuilt as keyword, zero byte and text, so CheckPngTxt reads it like a tEXt
    // chunk.
    std::string pair = TextUpTo(data, 0, dataLength);
    pair.push_back('\0');
    pair += text;
    return CheckPngTxt(static_cast<int>(pair.size()), reinterpret_cast<const unsigned char*>(pair.data()),
                       kPngLayoutText);
}

int CPngFileFormat::CheckPngTxt(int length, const unsigned char* data, int layout)
{
    if (!data) return -1;
    const size_t end = length > 0 ? static_cast<size_t>(length) : 0;
    size_t at = 0;
    bool first = true;
    // Each pass moves past at least one byte, so the walk ends.
    while (at < end) {
        // A keyword with no zero byte takes the rest of the data and leaves at equal to end.
        const std::string keyword = TextUpTo(data, at, end);
        at = After(data, at, end);
        // The international fields follow only the first keyword; any later pairs are read as
        // plain keyword and text.
        if (first && layout == kPngLayoutInternational) {
            // Compression flag and method, language tag, translated keyword.
            at = std::min(end, at + 2);
            at = After(data, at, end);
            at = at < end ? After(data, at, end) : end;
        }
        first = false;
        // Data that ends right after a keyword gives an empty text, which StorePair ignores.
        if (at >= end) {
            StorePair(keyword, std::string());
            break;
        }
        // For a tEXt chunk of Title, a zero byte and Hello (11 bytes), this stores the pair
        // (Title, Hello), sets at to 11, and the loop ends.
        StorePair(keyword, TextUpTo(data, at, end));
        at = After(data, at, end);
    }
    return 0;
}

void CPngFileFormat::StorePair(const std::string& keyword, const std::string& text)
{
    // An empty text never sets a flag, so a later chunk can still supply the value.
    if (text.empty()) return;
    struct tagKeywordField {
        const char* keyword;
        int flag;
        std::string* field;
    };
    const tagKeywordField fields[] = {
        {"Title", kPngFoundTitle, &m_title},
        {"Author", kPngFoundAuthor, &m_author},
        {"Description", kPngFoundDescription, &m_description},
        {"Copyright", kPngFoundCopyright, &m_copyright},
        {"Software", kPngFoundSoftware, &m_software},
        {"Source", kPngFoundSource, &m_source},
        {"Comment", kPngFoundComment, &m_comment},
    };
    for (const tagKeywordField& f : fields) {
        // Keywords must match exactly, and the comparison is case-sensitive.
        if (keyword != f.keyword) continue;
        // The first accepted value wins, and later chunks with the same keyword are dropped.
        if (!(m_found & f.flag)) {
            // Text chunks are Latin-1 by the format, iTXt UTF-8: both end up UTF-8.
            *f.field = GetStrEnCode(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
            // The flag is set only when the conversion produced text; otherwise the keyword stays
            // open for later chunks.
            if (!f.field->empty()) m_found |= f.flag;
        }
        return;
    }
    // A keyword that is neither in the table nor CreationTime is ignored.
    if (keyword == "CreationTime") SetCreationTime(text);
}

void CPngFileFormat::SetCreationTime(const std::string& text)
{
    // Only the first valid time is kept, and a record must exist to receive it.
    if ((m_found & kPngFoundCreationTime) || !GetRecord()) return;
    tagDRVTIME_ t{};
    // A nonzero result means the text could not be read as a time.
    if (GetStrTime2Tm(text, t) != 0) return;
    // Fields out of range are rejected before Get1601Time sees them; the year is not checked here.
    if (t.day < 1 || t.day > 31 || t.month < 1 || t.month > 12 || t.hour > 23 || t.minute > 59 || t.second > 59) return;
    const long long ticks = Get1601Time(t);
    // A rejected time leaves the flag clear, so a later CreationTime can still be tried.
    if (ticks < 0) return;
    m_found |= kPngFoundCreationTime;
    GetRecord()->SetCreateTime(static_cast<unsigned long long>(ticks));
}

int CPngFileFormat::CheckPngExif(int length, const unsigned char* chunk)
{
    uint32_t dataLength = 0;
    if (!ChunkData(length, chunk, dataLength)) return -1;
    // Once the stop condition holds, the EXIF block is not read.
    if (StopConditionHolds() || dataLength == 0) return 0;
    CDRRefPtr<IRenameFile> tiff = CDRRefPtr<IRenameFile>::Adopt(CreateTiffRename());
    if (!tiff) return -1;
    // The block first: the TIFF handler reads it alone, the record's size
    // stays as it is.
    tiff->Init(const_cast<unsigned char*>(chunk + kChunkHeaderBytes), static_cast<int>(dataLength), 1);
    tiff->Init(GetRecord(), GetStreamBound());
    // With a creation time but no title, kTiffFoundTimeTaken is passed; in every other case the
    // value is 0.
    const bool timeOnly = (m_found & kPngFoundCreationTime) && !(m_found & kPngFoundTitle);
    tiff->SetCheckNum(timeOnly ? kTiffFoundTimeTaken : 0);
    // The TIFF handler runs with the same limit and writes to the same record.
    tiff->RenameFile(m_limit);
    return 0;
}

int unCompressPngTxt(unsigned char* destination, unsigned long* destinationLength, const unsigned char* source,
                     unsigned long sourceLength)
{
    if (!destination || !destinationLength || !source) return Z_STREAM_ERROR;
    // z_stream counts in uInt, so lengths beyond 32 bits are refused before the casts below.
    if (sourceLength > 0xFFFFFFFFul || *destinationLength > 0xFFFFFFFFul) return Z_BUF_ERROR;
    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(source);
    stream.avail_in = static_cast<uInt>(sourceLength);
    stream.next_out = destination;
    stream.avail_out = static_cast<uInt>(*destinationLength);
    // Negative window bits: raw deflate data without a zlib header.
    int result = inflateInit2(&stream, -15);
    if (result != Z_OK) return result;
    // A single call with Z_FINISH is made, giving the whole input and the whole output buffer at
    // once.
    result = inflate(&stream, Z_FINISH);
    // These values are read before inflateEnd frees the stream state.
    const unsigned long produced = stream.total_out;
    const bool outputFull = stream.avail_out == 0;
    inflateEnd(&stream);
    if (result == Z_STREAM_END) {
        *destinationLength = produced;
        return Z_OK;
    }
    // Z_BUF_ERROR stays only for output that does not fit; input that ends
    // before the stream does is damaged data.
    if ((result == Z_OK || result == Z_BUF_ERROR) && outputFull) return Z_BUF_ERROR;
    // Any other result that stopped short of the stream end with room still left counts as damaged
    // data; remaining zlib errors are returned as they are.
    if (result == Z_NEED_DICT || result == Z_OK || result == Z_BUF_ERROR) return Z_DATA_ERROR;
    return result;
}

IRenameFile* CreatePngRename() { return new CPngFileFormat(); }

}  // namespace NORV
