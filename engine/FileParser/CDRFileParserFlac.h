// FLAC audio, carved from its header to the empty space behind it.
#pragma once

#include "FileParser/CDRZeroRunFileParser.h"

namespace NORV {

class CDRFileParserFlac : public CDRZeroRunFileParser {
public:
    explicit CDRFileParserFlac(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserFlac() override;

protected:
    bool HasHeader(const uint8_t* bytes, size_t length) const override;
    const char* NamePattern() const override { return "%llu.flac"; }
};

extern "C" IDRFileParser* CreateFileParserFlac(void* para);

}  // namespace NORV
