// Compound files ([MS-CFB], the OLE2 structured storage of Word, Excel and
// PowerPoint documents and their kin). The file is walked sector by sector
// in its own sector size: the FAT sectors, which the header and the DIFAT
// sectors list, give the highest sector in use, hence the file's end; the
// directory's stream names give the kind.
#pragma once

#include <vector>

#include "FileParser/CDRCompoundHeaderView.h"
#include "FileParser/CDRContentFileParser.h"

namespace NORV {

class CDRFileParserDoc : public CDRContentFileParser {
public:
    explicit CDRFileParserDoc(const tagFILE_PARSER_PARA& para);
    ~CDRFileParserDoc() override;

    // 4 for the compound-file signature, else 0; the size is not read.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;

    // A walk past 256 MiB ends without a confirmed end.
    static constexpr unsigned long long kMaxWalk = CDRCompoundHeaderView::kMaxFileBytes - 1;

protected:
    int Step(const uint8_t* bytes, size_t remaining, int bytesPerSector) override;
    const char* NamePattern() const override;

private:
    // A FAT sector's place in the file and in the FAT.
    struct tagFatSector {
        uint32_t sector;
        uint32_t ordinal;
        bool operator<(const tagFatSector& other) const { return sector < other.sector; }
    };

    int HeaderStep(const uint8_t* bytes, size_t remaining);
    // Each answers kGoOn or how the walk ends at this sector.
    int ReadDifatSector(const uint8_t* bytes, uint32_t sector);
    int ReadFatSector(const uint8_t* bytes, uint32_t sector, bool empty);
    void ReadDirectorySector(const uint8_t* bytes, uint32_t sector);
    void ListFatSector(uint32_t sector);
    // A sector listed as the FAT's or the DIFAT's lies ahead of this one.
    bool ListedAhead(uint32_t sector) const;
    bool EndKnown() const;

    uint32_t m_sectorBytes = 0;
    uint32_t m_fatSectorCount = 0;
    uint32_t m_dirSector = 0;
    uint32_t m_nextDifatSector = 0;
    std::vector<tagFatSector> m_fatSectors;  // those listed so far, by sector
    uint32_t m_lastFatSector = 0;            // the highest sector listed
    uint32_t m_fatSectorsSeen = 0;
    unsigned long long m_sectorsInUse = 0;  // one past the highest sector the FAT uses
    bool m_directorySeen = false;           // the root entry stood in the header's directory sector
    bool m_inDirectory = false;             // the directory's sectors are being read
    unsigned long long m_extension = 0;
    unsigned long long m_strayExtension = 0;
    int m_zeroSectors = 0;
};

extern "C" IDRFileParser* CreateFileParserDoc(void* para);

}  // namespace NORV
