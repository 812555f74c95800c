// RIFF containers (WAV, AVI, animated cursors and kin): the size field at
// offset 4 gives the file's length; the form type names its extension.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserRiff : public CDRContentFileParser {
public:
    explicit CDRFileParserRiff(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserRiff() override;

    // 4 for a RIFF header, else 0; the size field answers a caller that
    // expects another size.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override;

private:
    // The extension from the form type and the first chunk's identifier.
    static const char* ExtensionOf(const uint8_t* header);

    unsigned long long m_extension = 0;
    char m_namePattern[16] = "%llu.rif";
};

extern "C" IDRFileParser* CreateFileParserRiff(void* para);

}  // namespace NORV
