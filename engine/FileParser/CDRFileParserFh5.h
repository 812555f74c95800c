// FreeHand 5 drawings: "AGD1" and its marker, then the file's length
// (big-endian).
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserFh5 : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserFh5(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserFh5() override;

protected:
    // The header: the eight signature bytes.
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 12; }
    const char* NamePattern() const override { return "%llu.fh5"; }
};

extern "C" IDRFileParser* CreateFileParserFh5(void* para);

}  // namespace NORV
