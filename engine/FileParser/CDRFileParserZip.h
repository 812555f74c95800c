// ZIP archives, walked from the first local file header through the central
// directory to its end record.
#pragma once

#include "FileParser/CDRZipRecordParser.h"

namespace NORV {

class CDRFileParserZip : public CDRZipRecordParser {
public:
    explicit CDRFileParserZip(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserZip() override;

    // 4 for a local, central or end record; 1 with the record's length
    // written into a positive size that differs from it.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

protected:
    bool EndsAtEndRecord() const override { return true; }
    void OnMemberName(const uint8_t* name, size_t length) override;
    int OnFirstRecord(const uint8_t* bytes, size_t remaining) override;
    int EndsBeforeStep() const override;
    const char* NamePattern() const override { return "%llu.zip"; }

private:
    // The archive starts the way an Office document does, whose parser
    // carves it from the same sector.
    bool m_documentStart = false;
    bool m_documentMember = false;
};

extern "C" IDRFileParser* CreateFileParserZip(void* para);

}  // namespace NORV
