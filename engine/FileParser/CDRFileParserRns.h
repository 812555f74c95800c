// Reason song files: no size in their header, so a song runs to the first
// run of empty sectors, at most 1 GiB.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserRns : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserRns(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserRns() override;

    static constexpr unsigned long long kMaxFileSize = 1ull << 30;

protected:
    // The signature: the 31 bytes "Propellerheads Reason Song File".
    bool HasHeader(const uint8_t* bytes, size_t length) const override;
    const char* NamePattern() const override { return "%llu.rns"; }
};

extern "C" IDRFileParser* CreateFileParserRns(void* para);

}  // namespace NORV
