// Ricoh raw images (RDC): no size in their header, so an image runs to the
// first run of empty sectors, at most 1 GiB.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserRdc : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserRdc(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserRdc() override;

    // 4 for the signature, else 0; the size is not read.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

    static constexpr unsigned long long kMaxFileSize = 1ull << 30;

protected:
    // The signature: "DSC-Image".
    bool IsStart(const uint8_t* bytes, size_t remaining) const override;
    const char* NamePattern() const override { return "%llu.rdc"; }
};

extern "C" IDRFileParser* CreateFileParserRdc(void* para);

}  // namespace NORV
