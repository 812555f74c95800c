// Windows bitmaps: the file header's size field, behind an information
// header of a size that some version of the format defines.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserBmp : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserBmp(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserBmp() override;

protected:
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override;
    const char* NamePattern() const override { return "%llu.bmp"; }
};

extern "C" IDRFileParser* CreateFileParserBmp(void* para);

}  // namespace NORV
