// Outlook personal folders (the PST file format): the root structure of the
// ANSI (versions 14, 15) or Unicode (version 23) layout holds the file-end
// offset.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParserPst : public CDRHeaderSizeFileParser {
public:
    explicit CDRFileParserPst(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserPst() override;

protected:
    // The header: the PST header (magic, client magic, platform bytes, zero reserved word).
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return 512; }
    const char* NamePattern() const override { return "%llu.pst"; }
};

extern "C" IDRFileParser* CreateFileParserPst(void* para);

}  // namespace NORV
