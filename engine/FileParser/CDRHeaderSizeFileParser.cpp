/*
 * Checks a header-size format and reads its size from the header. Both checks need the signature
 * on at least 512 bytes. A header size below HeaderBytes counts as none. CheckFileFormat compares
 * a caller's size against the header's. Step stores the header's size in m_fileSize and completes
 * after that one read.
 */
#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

namespace {

constexpr size_t kLeastBytes = 512;

}  // namespace

unsigned long long CDRHeaderSizeFileParser::FileSize(const uint8_t* bytes, size_t length) const
{
    const unsigned long long size = HeaderFileSize(bytes, length);
    // A size that cannot even hold the header is turned into 0, so callers test a single value for
    // "no size".
    return size < HeaderBytes() ? 0 : size;
}

unsigned long long CDRHeaderSizeFileParser::GetReadUnit(int bytesPerSector) const
{
    return m_readUnit == ReadUnit::Sector ? SectorReadUnit(bytesPerSector) : ReadUnitOf(bytesPerSector);
}

int CDRHeaderSizeFileParser::CheckFileFormat(unsigned char* data, int len, long long& size, long long)
{
    if (!data || len < static_cast<int>(kLeastBytes) || !HasSignature(data, static_cast<size_t>(len))) {
        return PARSER_CONFIDENCE_NONE;
    }
    // A caller with no size of its own gets the full confidence from the signature alone.
    if (size <= 0) return Confidence();
    const unsigned long long header = FileSize(data, static_cast<size_t>(len));
    if (header != 0 && SameSize(static_cast<unsigned long long>(size), header)) return Confidence();
    // The caller's size is replaced with the header's, which is 0 when the header has none, and
    // the match is downgraded.
    size = static_cast<long long>(header);
    return PARSER_CONFIDENCE_LOWEST;
}

int CDRHeaderSizeFileParser::Step(const uint8_t* bytes, size_t remaining, int)
{
    if (remaining < kLeastBytes || !HasSignature(bytes, remaining)) return PARSER_STAT_END;
    const unsigned long long size = FileSize(bytes, remaining);
    if (size == 0) return PARSER_STAT_END;
    m_fileSize = size;
    return PARSER_STAT_COMPLETE;
}

}  // namespace NORV
