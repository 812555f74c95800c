// JNG images (JPEG network graphics, from the MNG format): the chunk chain to IEND.
#pragma once

#include "FileParser/CDRChunkFileParser.h"

namespace NORV {

class CDRFileParserJng : public CDRChunkFileParser {
public:
    explicit CDRFileParserJng(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserJng() override;

protected:
    const char* NamePattern() const override { return "%llu.jng"; }
};

extern "C" IDRFileParser* CreateFileParserJng(void* para);

}  // namespace NORV
