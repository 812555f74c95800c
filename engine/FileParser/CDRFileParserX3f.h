// Sigma X3F raw images, carved from their header to the empty space behind them.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserX3f : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserX3f(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserX3f() override;

protected:
    bool HasHeader(const uint8_t* bytes, size_t length) const override;
    const char* NamePattern() const override { return "%llu.x3f"; }
};

extern "C" IDRFileParser* CreateFileParserX3f(void* para);

}  // namespace NORV
