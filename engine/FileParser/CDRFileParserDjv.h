// DjVu documents: the FORM chunk's length, which counts the bytes behind the length field.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserDjv : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserDjv(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserDjv() override;

protected:
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 16; }
    const char* NamePattern() const override { return "%llu.djv"; }
};

extern "C" IDRFileParser* CreateFileParserDjv(void* para);

}  // namespace NORV
