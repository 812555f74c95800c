// PKCS #12 certificate stores in DER: an outer SEQUENCE with a two-byte
// length, version 3, then the authSafe ContentInfo of type data.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserPfx : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserPfx(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserPfx() override;

protected:
    // The header: the DER lead-in.
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 22; }
    const char* NamePattern() const override { return "%llu.pfx"; }
};

extern "C" IDRFileParser* CreateFileParserPfx(void* para);

}  // namespace NORV
