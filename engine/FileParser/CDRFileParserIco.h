// Windows icons: the file ends with the last of the images that the icon
// directory places, each given by its offset and size.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserIco : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserIco(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserIco() override;

protected:
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 22; }
    int Confidence() const override { return 3; }
    const char* NamePattern() const override { return "%llu.ico"; }
};

extern "C" IDRFileParser* CreateFileParserIco(void* para);

}  // namespace NORV
