#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

CDRHeaderSizeFileParser::CDRHeaderSizeFileParser(const tagFILE_PARSER_PARA& para, bool sectorReadUnit)
    : CDRContentFileParser(para), m_sectorReadUnit(sectorReadUnit)
{
}

CDRHeaderSizeFileParser::eHeader CDRHeaderSizeFileParser::Length(ondisk::ByteSpan bytes,
                                                                 unsigned long long& length) const
{
    length = 0;
    if (bytes.size < 512) return eHeader::None;
    const eHeader header = ReadHeader(bytes, length);
    if (header == eHeader::Length && length >= HeaderBytes()) return header;
    length = 0;
    return header == eHeader::None ? eHeader::None : eHeader::NoLength;
}

int CDRHeaderSizeFileParser::CheckFileFormat(unsigned char* data, int len, long long& size, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    unsigned long long length = 0;
    if (Length(ondisk::ByteSpan(data, static_cast<size_t>(len)), length) == eHeader::None) {
        return PARSER_CONFIDENCE_NONE;
    }
    if (size <= 0 || SameSize(static_cast<unsigned long long>(size), length)) return PARSER_CONFIDENCE_CERTAIN;
    size = static_cast<long long>(length);
    return PARSER_CONFIDENCE_LOWEST;
}

int CDRHeaderSizeFileParser::Step(const uint8_t* bytes, size_t remaining, int)
{
    unsigned long long length = 0;
    if (Length(ondisk::ByteSpan(bytes, remaining), length) != eHeader::Length) return PARSER_STAT_END;
    m_fileSize = length;
    return PARSER_STAT_COMPLETE;
}

unsigned long long CDRHeaderSizeFileParser::GetReadUnit(int bytesPerSector) const
{
    // One sector holds every header of these formats.
    if (m_sectorReadUnit) {
        return bytesPerSector > 0 && bytesPerSector % 512 == 0 ? static_cast<unsigned long long>(bytesPerSector) : 0;
    }
    return CDRContentFileParser::GetReadUnit(bytesPerSector);
}

}  // namespace NORV
