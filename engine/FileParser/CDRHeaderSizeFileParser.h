// Content parsers whose header states the length of the whole file: the
// header is tested at the file's start and its length taken, nothing past
// the header is read. A length of 0 or below the header's own bytes is no
// length: such a file ends unconfirmed.
#pragma once

#include "ByteSpan.h"
#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRHeaderSizeFileParser : public CDRContentFileParser {
public:
    // 0 without the header; 4 while carving or when a positive size equals
    // the header's length; else that length (0 when it has none) written
    // into the size and 1.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

protected:
    CDRHeaderSizeFileParser(const tagFILE_PARSER_PARA& para, bool sectorReadUnit);

    enum class eHeader { None, NoLength, Length };
    // Tests the header at the start of `bytes` (at least 512 of them) and
    // gives the file's length.
    virtual eHeader ReadHeader(ondisk::ByteSpan bytes, unsigned long long& length) const = 0;
    // The header's own bytes: a shorter length is no length.
    virtual unsigned long long HeaderBytes() const = 0;
    // Sizes a caller may pass for the same file besides its length.
    virtual bool SameSize(unsigned long long given, unsigned long long length) const { return given == length; }

    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    unsigned long long GetReadUnit(int bytesPerSector) const override;

private:
    eHeader Length(ondisk::ByteSpan bytes, unsigned long long& length) const;

    const bool m_sectorReadUnit;
};

}  // namespace NORV
