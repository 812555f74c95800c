// Finds exFAT boot sectors in raw sectors and turns each into file-system
// root records from which the deep scan opens a lost exFAT volume: one for
// the volume the sector begins, and one more when the sector may be the
// backup boot sector, which lies 12 sectors into its volume.
#pragma once

#include "FileParser/CDRStructureParser.h"

namespace NORV {

class CDRFileParserExfatBoot : public CDRStructureParser {
public:
    CDRFileParserExfatBoot(unsigned long long startOffset, unsigned long long typeId, void* context,
                           GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);
    ~CDRFileParserExfatBoot() override;

    // 4 for an exFAT boot sector, 3 for one whose large sector runs past the
    // window, else 0.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;
    int StartParse() override;
    int GetFileSystemType() override;
    unsigned long long GetConfirmOffset(unsigned long long&, unsigned long long&) override { return m_nConfirmOffset; }

    int GetNodeGroupType(IDRFileNode*) override { return FILE_NODE_GROUP_TYPE_SINGLE; }
    int GetMinNodes() override { return 1; }

private:
    bool AppendRecords(const unsigned char* sector, unsigned long long sectorSize);
};

// The full test of a boot sector of sectorSize bytes: signature, sector
// shift matching sectorSize, and the geometry tests of the rating.
bool IsExfatBootSector(unsigned char* sector, int sectorSize, unsigned long long unused = 0);

extern "C" IDRFileParser* CreateFileParserExfatBoot(void* para);

}  // namespace NORV
