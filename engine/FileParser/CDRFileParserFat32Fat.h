// Marks the start of a copy of a FAT32 allocation table found in raw sectors
// (its first two entries: the media entry and an end-of-chain mark). It
// reads nothing more of the table: its node places the table copies of a lost
// volume in the scan's FAT32 node group, and the second copy after a first
// records the table's size, from which directory nodes find the data area.
#pragma once

#include <atomic>

#include "FileParser/CDRStructureParser.h"

namespace NORV {

class CDRFileParserFat32Fat : public CDRStructureParser {
public:
    CDRFileParserFat32Fat(unsigned long long startOffset, unsigned long long typeId, void* context,
                          GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);
    ~CDRFileParserFat32Fat() override;

    // 2 when entry 1 ends in FF or 0F (registered with the table's first
    // seven bytes, F8 FF FF 0F FF FF FF), else 0.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;
    int StartParse() override;
    int GetFileSystemType() override;
    IDRUnknown* GetFileInfo() override { return nullptr; }

    int GetNodeGroupType(IDRFileNode* previous) override;
    // Follows the first copy (node index 0) with no boot sector between:
    // this node becomes the second copy, index 1, its maximum file size the
    // distance between the two.
    bool CanBeInsertAfter(IDRFileNode* previous, unsigned long long bootOffset) override;
    unsigned long long GetMinDistance() override { return 0x80000000ull; }
    int GetMinNodes() override { return 3; }
    int GetBuffer(unsigned char*&) override { return -1; }

private:
    uint32_t m_groupType;
};

// Live FAT32 allocation-table parsers.
extern std::atomic<long long> g_Fat32FatNode;

extern "C" IDRFileParser* CreateFileParserFat32Fat(void* para);

}  // namespace NORV
