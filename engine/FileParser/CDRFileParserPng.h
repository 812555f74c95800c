// PNG images (the PNG specification, ISO/IEC 15948): the chunk chain is
// followed from header to header, across read windows, to the IEND chunk.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserPng : public CDRContentFileParser {
public:
    explicit CDRFileParserPng(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserPng() override;

    // 4 for the 8-byte signature, else 0; the size is not read.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override { return "IMAGE_%llu.png"; }
};

extern "C" IDRFileParser* CreateFileParserPng(void* para);

}  // namespace NORV
