// Content parsers of the PNG chunk layout (PNG, MNG, JNG): an 8-byte
// signature, then chunks of length, type, data and CRC, followed from
// header to header across read windows to the format's empty end chunk.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRChunkFileParser : public CDRContentFileParser {
public:
    static constexpr size_t kSignatureBytes = 8;

    // 4 for the format's 8-byte signature, else 0; the size is not read.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

protected:
    // signature: the format's 8 bytes; endType and endCrc: its end chunk's
    // type and the CRC an empty chunk of that type has.
    CDRChunkFileParser(const tagFILE_PARSER_PARA& para, const uint8_t* signature, const char* endType,
                       const uint8_t* endCrc)
        : CDRContentFileParser(para), m_signature(signature), m_endType(endType), m_endCrc(endCrc)
    {
    }

    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;

private:
    const uint8_t* m_signature;
    const char* m_endType;
    const uint8_t* m_endCrc;
};

}  // namespace NORV
