// Marks candidate up-case tables of lost exFAT volumes in raw sectors: a
// sector whose first 256 values map each character 0 to 255 to itself or
// to its upper case. It yields no record; its node joins the allocation
// table's group, and the root directory's node follows it.
#pragma once

#include "FileParser/CDRStructureParser.h"

namespace NORV {

class CDRFileParserCharFile : public CDRStructureParser {
public:
    CDRFileParserCharFile(unsigned long long startOffset, unsigned long long typeId, void* context,
                          GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);
    ~CDRFileParserCharFile() override;

    // 4 when the sector's first 512 bytes read as the start of an up-case table, else 0.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;
    int StartParse() override;
    int GetFileSystemType() override;
    IDRUnknown* GetFileInfo() override { return nullptr; }

    // 4 alone or behind an allocation table, 7 close behind another up-case
    // table (a copy within one compressed table's length), else 1.
    int GetNodeGroupType(IDRFileNode* previous) override;
    // Every up-case table opens a group of its own.
    bool CanBeInsertAfter(IDRFileNode*, unsigned long long) override { return false; }
    int GetMinNodes() override { return 2; }
    int GetBuffer(unsigned char*&) override { return -1; }
};

// Whether 512 bytes hold 256 little-endian values that map every character
// below 256 to itself or to its upper case.
bool IsUpcaseTableStart(const unsigned char* bytes);

extern "C" IDRFileParser* CreateFileParserCharFile(void* para);

}  // namespace NORV
