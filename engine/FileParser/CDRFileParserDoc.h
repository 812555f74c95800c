// Compound files ([MS-CFB], the OLE2 structured storage of Word, Excel and
// PowerPoint documents and their kin). The file is walked sector by sector
// in its own sector size: the FAT sectors that the header lists give the
// highest sector in use, hence the file's end; the directory's stream names
// give the kind.
#pragma once

#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserDoc : public CDRContentFileParser {
public:
    explicit CDRFileParserDoc(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserDoc() override;

    // 4 for the compound-file signature, else 0; the size is not read.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

    // A walk past 256 MiB ends with the header's bound as the size.
    static constexpr unsigned long long kMaxWalk = 0x0FFFFFFF;
    // FAT sectors that the header itself lists.
    static constexpr size_t kHeaderFatSectors = 109;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override;

private:
    int HeaderStep(const uint8_t* bytes, size_t remaining);
    void ReadFatSector(const uint8_t* bytes, unsigned long long sector);
    void ReadDirectorySector(const uint8_t* bytes, unsigned long long sector);
    bool EndKnown() const;
    int EndAtBound();

    uint32_t m_sectorBytes = 0;
    uint32_t m_fatSectorCount = 0;
    uint32_t m_dirSector = 0;
    uint32_t m_fatSectors[kHeaderFatSectors] = {};
    uint32_t m_fatSectorsSeen = 0;
    unsigned long long m_sectorsInUse = 0;  // one past the highest sector the FAT uses
    unsigned long long m_headerSize = 0;    // the bound that n FAT sectors can map
    bool m_inDirectory = false;             // the directory's sectors are being read
    unsigned long long m_extension = 0;
    unsigned long long m_strayExtension = 0;
    int m_zeroSectors = 0;
};

extern "C" IDRFileParser* CreateFileParserDoc(void* para);

}  // namespace NORV
