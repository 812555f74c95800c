// ASF files (WMV, WMA): the header objects are walked to the File
// Properties Object, whose File Size gives the file's length.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserWmv : public CDRContentFileParser {
public:
    explicit CDRFileParserWmv(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserWmv() override;

    // 0 below 512 offered bytes or without the Header Object's GUID, else
    // 4; a File Size answers a caller that expects another size.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override { return "%llu.wmv"; }
};

extern "C" IDRFileParser* CreateFileParserWmv(void* para);

}  // namespace NORV
