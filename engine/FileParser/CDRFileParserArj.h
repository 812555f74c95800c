// ARJ archives: a secured archive states its size in the main header;
// any other is walked header by header (main header, then each file's
// header and compressed data) to the end-of-archive header.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserArj : public CDRContentFileParser {
public:
    explicit CDRFileParserArj(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserArj() override;

    // 4 for a main header while carving; with a positive size, 4 when it
    // equals the secured archive size (0 without one), else that size
    // written into it and 1.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override { return "%llu.arj"; }
};

extern "C" IDRFileParser* CreateFileParserArj(void* para);

}  // namespace NORV
