// InDesign documents: the page count of the header, in pages of 4096 bytes behind the first.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserIndd : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserIndd(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserIndd() override;

protected:
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 4096; }
    const char* NamePattern() const override { return "%llu.indd"; }
};

extern "C" IDRFileParser* CreateFileParserIndd(void* para);

}  // namespace NORV
