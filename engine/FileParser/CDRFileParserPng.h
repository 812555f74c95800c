// PNG images (ISO/IEC 15948, Portable Network Graphics), to the IEND chunk.
#pragma once

#include "FileParser/CDRChunkFileParser.h"

namespace NORV {

class CDRFileParserPng : public CDRChunkFileParser {
public:
    explicit CDRFileParserPng(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserPng() override;

protected:
    const char* NamePattern() const override { return "IMAGE_%llu.png"; }
};

extern "C" IDRFileParser* CreateFileParserPng(void* para);

}  // namespace NORV
