// RAR archives of the block format of versions 1.5 to 4 (marker block
// "Rar!" 1A 07 00): the blocks are walked by their header and added sizes
// to the end-of-archive block.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserRar : public CDRContentFileParser {
public:
    explicit CDRFileParserRar(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserRar() override;

    // 4 for the seven-byte marker block, else 0; the size is not read.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override { return "%llu.rar"; }
};

extern "C" IDRFileParser* CreateFileParserRar(void* para);

}  // namespace NORV
