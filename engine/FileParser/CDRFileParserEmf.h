// Enhanced metafiles: the header record's count of bytes in the whole metafile.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserEmf : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserEmf(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserEmf() override;

protected:
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 88; }
    const char* NamePattern() const override { return "%llu.emf"; }
};

extern "C" IDRFileParser* CreateFileParserEmf(void* para);

}  // namespace NORV
