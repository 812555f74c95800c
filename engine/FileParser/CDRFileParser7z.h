// 7z archives: the start header's next-header offset and size, behind the 32-byte signature header.
#pragma once

#include "FileParser/CDRHeaderSizeFileParser.h"

namespace NORV {

class CDRFileParser7z : public CDRHeaderSizeFileParser {
public:
    static constexpr unsigned long long kSignatureHeaderBytes = 32;

    explicit CDRFileParser7z(const tagFILE_PARSER_PARA& para);
    ~CDRFileParser7z() override;

protected:
    bool HasSignature(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderFileSize(const uint8_t* bytes, size_t length) const override;
    unsigned long long HeaderBytes() const override { return kSignatureHeaderBytes; }
    const char* NamePattern() const override { return "%llu.7z"; }
};

extern "C" IDRFileParser* CreateFileParser7z(void* para);

}  // namespace NORV
