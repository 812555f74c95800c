// Finds FAT32 boot sectors in raw sectors and turns each into file-system
// root records from which the deep scan opens a lost FAT32 volume: one for
// the volume the sector begins, and one more when the sector may be the
// backup boot sector (which lies a fixed number of sectors into its volume).
// Registered under the OEM name "MSDOS" at offset 3 and, as a second type
// variant, under the file-system type "FAT32   " at offset 82, which
// today's formatters write with OEM names of their own.
#pragma once

#include <atomic>

#include "FileParser/CDRStructureParser.h"

namespace NORV {

class CDRFileParserFat32Boot : public CDRStructureParser {
public:
    CDRFileParserFat32Boot(unsigned long long startOffset, unsigned long long typeId, void* context,
                           GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);
    ~CDRFileParserFat32Boot() override;

    // 4 for a FAT32 boot sector, 3 for one whose large sector runs past the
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

// Live FAT32 boot parsers.
extern std::atomic<long long> g_fat32Node;

// The full test: signature, "FAT32" type text, sector size, FAT count,
// extended signature, jump, geometry below 256 and zero reserved bytes.
bool IsFat32BootSector(unsigned char* sector, int sectorSize, unsigned long long unused = 0);

extern "C" IDRFileParser* CreateFileParserFat32Boot(void* para);

}  // namespace NORV
