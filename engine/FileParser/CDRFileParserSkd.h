// AutoSketch drawings, carved from their header to the empty space behind them.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserSkd : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserSkd(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserSkd() override;

protected:
    bool HasHeader(const uint8_t* bytes, size_t length) const override;
    const char* NamePattern() const override { return "%llu.skd"; }
};

extern "C" IDRFileParser* CreateFileParserSkd(void* para);

}  // namespace NORV
