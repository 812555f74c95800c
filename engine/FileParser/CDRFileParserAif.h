// AIFF and AIFF-C files: the FORM chunk's size gives the file's length.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserAif : public CDRContentFileParser {
public:
    explicit CDRFileParserAif(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserAif() override;

    // 4 for a FORM header of form type AIFF or AIFC, else 0.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override { return "%llu.aif"; }
};

extern "C" IDRFileParser* CreateFileParserAif(void* para);

}  // namespace NORV
