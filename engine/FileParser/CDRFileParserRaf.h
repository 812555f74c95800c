// Fujifilm RAF raw images, carved from their header to the empty space behind them.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserRaf : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserRaf(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserRaf() override;

protected:
    bool HasHeader(const uint8_t* bytes, size_t length) const override;
    const char* NamePattern() const override { return "%llu.raf"; }
};

extern "C" IDRFileParser* CreateFileParserRaf(void* para);

}  // namespace NORV
