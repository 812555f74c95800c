// Marks the start of an exFAT allocation table found in raw sectors (its
// first two entries, the media entry and FFFFFFFF, matched by the tag). It
// reads nothing more of the table: its node opens a group of candidate exFAT
// structures, which the up-case table node joins.
#pragma once

#include "FileParser/CDRStructureParser.h"

namespace NORV {

class CDRFileParserExfatFat : public CDRStructureParser {
public:
    CDRFileParserExfatFat(unsigned long long startOffset, unsigned long long typeId, void* context,
                          GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);
    ~CDRFileParserExfatFat() override;

    // 2 for any sector of at least 512 bytes: the tag is the whole test.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;
    // Complete once the table's first sector is in the window.
    int StartParse() override;
    int GetFileSystemType() override;
    IDRUnknown* GetFileInfo() override { return nullptr; }

    // Opens a group of exFAT structures; next to any other node it stands alone.
    int GetNodeGroupType(IDRFileNode* previous) override
    {
        return previous ? FILE_NODE_GROUP_TYPE_SINGLE : FILE_NODE_GROUP_TYPE_VOLUME;
    }
    // Every table opens a group of its own.
    bool CanBeInsertAfter(IDRFileNode*, unsigned long long) override { return false; }
    int GetMinNodes() override { return 3; }
    int GetBuffer(unsigned char*&) override { return -1; }
};

extern "C" IDRFileParser* CreateFileParserExfatFat(void* para);

}  // namespace NORV
