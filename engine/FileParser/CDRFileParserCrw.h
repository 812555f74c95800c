// Canon CRW raw images (a byte-order mark and the heap signature), carved to the empty space behind them.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserCrw : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserCrw(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserCrw() override;

protected:
    bool HasHeader(const uint8_t* bytes, size_t length) const override;
    const char* NamePattern() const override { return "%llu.crw"; }
};

extern "C" IDRFileParser* CreateFileParserCrw(void* para);

}  // namespace NORV
