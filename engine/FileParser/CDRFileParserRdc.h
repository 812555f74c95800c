// Ricoh raw images (RDC): no size in their header, so an image runs to the
// first run of empty sectors, at most 1 GiB.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserRdc : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserRdc(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserRdc() override;

    static constexpr unsigned long long kMaxFileSize = 1ull << 30;

protected:
    // The signature: "DSC-Image".
    bool HasHeader(const uint8_t* bytes, size_t length) const override;
    const char* NamePattern() const override { return "%llu.rdc"; }
};

extern "C" IDRFileParser* CreateFileParserRdc(void* para);

}  // namespace NORV
