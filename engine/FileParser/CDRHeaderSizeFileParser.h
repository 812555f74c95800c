// Content parsers whose file size is a field of the header: the first step
// confirms the signature again at the file's start and takes the size,
// nothing past the header is read. A size of 0, or one that does not even
// cover the header, is no size: such a file ends unconfirmed.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRHeaderSizeFileParser : public CDRContentFileParser {
public:
    // 0 for null data, fewer than 512 bytes or another signature; else the
    // format's confidence while carving or when a positive `size` is one the
    // header gives, or 1 after writing the header's size (0 when it has
    // none) into `size`.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

protected:
    // What a step reads ahead: the scan's usual unit, or one sector for
    // formats that need no more than one to confirm the header.
    enum class ReadUnit { Usual, Sector };

    explicit CDRHeaderSizeFileParser(const tagFILE_PARSER_PARA& para, ReadUnit unit = ReadUnit::Usual)
        : CDRContentFileParser(para), m_readUnit(unit)
    {
    }

    // The signature test on the readable bytes at the file's start, at
    // least 512 of them.
    virtual bool HasSignature(const uint8_t* bytes, size_t length) const = 0;
    // The file size the header gives, 0 for none; called only after HasSignature.
    virtual unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const = 0;
    // Bytes of the header that the size must at least cover.
    virtual unsigned long long HeaderBytes() const = 0;
    // Sizes a caller may pass for the same file besides the header's.
    virtual bool SameSize(unsigned long long given, unsigned long long size) const { return given == size; }
    virtual int Confidence() const { return PARSER_CONFIDENCE_CERTAIN; }

    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    unsigned long long GetReadUnit(int bytesPerSector) const override;

private:
    ReadUnit m_readUnit;

    // The header's size, 0 when it is none.
    unsigned long long FileSize(const uint8_t* bytes, size_t length) const;
};

}  // namespace NORV
