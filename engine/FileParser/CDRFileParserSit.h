// Archives that begin "7100 3.3D 7100": no size in their header, so the
// file runs to the first run of empty sectors, at most 1 GiB.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserSit : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserSit(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserSit() override;

    static constexpr unsigned long long kMaxFileSize = 1ull << 30;

protected:
    bool HasHeader(const uint8_t* bytes, size_t length) const override;
    const char* NamePattern() const override { return "%llu.sit"; }
};

extern "C" IDRFileParser* CreateFileParserSit(void* para);

}  // namespace NORV
