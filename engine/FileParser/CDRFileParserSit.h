// Archives that begin "7100 3.3D 7100": no size in their header, so the
// file runs to the first run of empty sectors, at most 1 GiB.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserSit : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserSit(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserSit() override;

    // 4 for the 14-byte signature, else 0; the size is not read.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

    static constexpr unsigned long long kMaxFileSize = 1ull << 30;

protected:
    bool IsStart(const uint8_t* bytes, size_t remaining) const override;
    const char* NamePattern() const override { return "%llu.sit"; }
};

extern "C" IDRFileParser* CreateFileParserSit(void* para);

}  // namespace NORV
