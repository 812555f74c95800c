// Finds APFS volume superblocks in raw sectors and turns each into a
// file-system root record carrying the superblock, from which the deep scan
// opens the volume. A volume inside an attached container registers with
// that container first; a copy already registered yields nothing.
#pragma once

#include "FileParser/CDRStructureParser.h"

namespace NORV {

class IDRApfsContainer;

class CDRFileParserSuperBlock : public CDRStructureParser {
public:
    CDRFileParserSuperBlock(unsigned long long startOffset, unsigned long long typeId, void* context,
                            GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);
    ~CDRFileParserSuperBlock() override;

    // 4 for a virtual volume-superblock object, else 0.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;
    int StartParse() override;
    int GetFileSystemType() override;
    unsigned long long GetConfirmOffset(unsigned long long&, unsigned long long&) override { return m_nConfirmOffset; }

    // Never joins a node group.
    int GetUsedStat() override { return 0; }
    int SetUsedStat(int) override { return 0; }
    bool CanBeInsertAfter(IDRFileNode*, unsigned long long) override { return false; }
    int GetMinNodes() override { return 1; }

private:
    bool AppendRecord(const unsigned char* block, IDRApfsContainer* container, unsigned long long sectorSize);
};

extern "C" IDRFileParser* CreateFileParserSuperBlock(void* para);

}  // namespace NORV
