// Digital picture exchange images (SMPTE 268M): the total file size of the
// generic header, in the byte order of the magic number.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserDpx : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserDpx(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserDpx() override;

protected:
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override;
    const char* NamePattern() const override { return "%llu.dpx"; }
};

extern "C" IDRFileParser* CreateFileParserDpx(void* para);

}  // namespace NORV
