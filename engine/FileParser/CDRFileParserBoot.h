// Finds NTFS boot sectors in raw sectors (the tag "NTFS" at offset 3) and
// turns each into file-system root records from which the deep scan opens a
// lost NTFS volume: one for the volume the sector starts, and one more when
// the sector may be the backup boot sector at the end of a volume.
#pragma once

#include <atomic>

#include "FileParser/CDRStructureParser.h"

namespace NORV {

class CDRFileParserBoot : public CDRStructureParser {
public:
    CDRFileParserBoot(unsigned long long startOffset, unsigned long long typeId, void* context,
                      GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);
    ~CDRFileParserBoot() override;

    // 2 for a sector that looks like an NTFS boot sector, else 0.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;
    int StartParse() override;
    int GetFileSystemType() override;
    unsigned long long GetConfirmOffset(unsigned long long&, unsigned long long&) override { return m_nConfirmOffset; }

    int GetNodeGroupType(IDRFileNode*) override { return FILE_NODE_GROUP_TYPE_SINGLE; }
    // Boot sectors never join node groups.
    int GetUsedStat() override { return 0; }
    int SetUsedStat(int) override { return 0; }
    int GetMinNodes() override { return 1; }

protected:
    unsigned long long GetReadUnit(int bytesPerSector) const override;

private:
    // One record for the volume the sector begins, when it fits the device;
    // one for the volume it ends, when it can be a backup boot sector.
    bool AppendRecords(const unsigned char* sector, unsigned long long sectorSize, unsigned long long deviceRemaining);
};

// Live NTFS boot parsers.
extern std::atomic<long long> g_ntfsNode;

// The full test: signature, sector size, jump, extended signature, at least
// 8193 sectors, and a volume that fits in the `remaining` device bytes.
bool IsNtfsBootSector(unsigned char* sector, int sectorSize, unsigned long long remaining);

extern "C" IDRFileParser* CreateFileParserBoot(void* para);

}  // namespace NORV
