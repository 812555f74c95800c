// AutoCAD drawings of the formats AC1012 to AC1015: no size in their
// header, so a drawing runs to the first run of empty sectors, at most 256 MiB.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserDwg : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserDwg(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserDwg() override;

    static constexpr unsigned long long kMaxFileSize = 1ull << 28;

protected:
    // The signature: "AC1012" to "AC1015" followed by five zero bytes.
    bool HasHeader(const uint8_t* bytes, size_t length) const override;
    const char* NamePattern() const override { return "%llu.dwg"; }
};

extern "C" IDRFileParser* CreateFileParserDwg(void* para);

}  // namespace NORV
