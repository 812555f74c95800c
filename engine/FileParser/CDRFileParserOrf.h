// Olympus raw images (ORF): no size in their header, so an image runs to
// the first run of empty sectors, at most 1 GiB.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserOrf : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserOrf(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserOrf() override;

    static constexpr unsigned long long kMaxFileSize = 1ull << 30;

protected:
    // The signature: "IIRS" or "IIRO".
    bool HasHeader(const uint8_t* bytes, size_t length) const override;
    const char* NamePattern() const override { return "%llu.orf"; }
};

extern "C" IDRFileParser* CreateFileParserOrf(void* para);

}  // namespace NORV
