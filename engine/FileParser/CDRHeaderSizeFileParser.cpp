#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

int CDRHeaderSizeFileParser::CheckFileFormat(unsigned char* data, int len, long long& size, long long)
{
    if (!data || len < 512 || !HasSignature(data, static_cast<size_t>(len))) return PARSER_CONFIDENCE_NONE;
    if (size <= 0) return Confidence();
    const unsigned long long header = HeaderFileSize(data, static_cast<size_t>(len));
    if (header == static_cast<unsigned long long>(size)) return Confidence();
    size = static_cast<long long>(header);
    return PARSER_CONFIDENCE_LOWEST;
}

int CDRHeaderSizeFileParser::Step(const uint8_t* bytes, size_t remaining, int)
{
    if (!HasSignature(bytes, remaining)) return PARSER_STAT_END;
    const unsigned long long size = HeaderFileSize(bytes, remaining);
    if (size == 0 || size < HeaderBytes()) return PARSER_STAT_END;
    m_fileSize = size;
    return PARSER_STAT_COMPLETE;
}

}  // namespace NORV
