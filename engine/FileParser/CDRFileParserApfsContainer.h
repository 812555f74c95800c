// Finds APFS container superblocks in raw sectors and builds and attaches
// the device's container object for each container, from which the volume
// superblock and B-tree node parsers and the APFS driver find it. A copy of
// the superblock inside an attached container (the checkpoint keeps one)
// builds nothing. It yields no file record.
#pragma once

#include "FileParser/CDRStructureParser.h"

namespace NORV {

class CDRFileParserApfsContainer : public CDRStructureParser {
public:
    CDRFileParserApfsContainer(unsigned long long startOffset, unsigned long long typeId, void* context,
                               GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);
    ~CDRFileParserApfsContainer() override;

    // 4 for a well-formed container superblock in view, else 0.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;
    // Builds and attaches the container in one pass; the container reads
    // its checkpoint and space manager bounded by its own block count.
    int StartParse() override;
    int GetFileSystemType() override;
    IDRUnknown* GetFileInfo() override { return nullptr; }

    int GetNodeGroupType(IDRFileNode* previous) override
    {
        return previous ? FILE_NODE_GROUP_TYPE_SINGLE : FILE_NODE_GROUP_TYPE_NONE;
    }
    bool CanBeInsertAfter(IDRFileNode*, unsigned long long) override { return false; }
    int GetMinNodes() override { return 3; }
    int GetBuffer(unsigned char*&) override { return -1; }
};

extern "C" IDRFileParser* CreateFileParserApfsContainer(void* para);

}  // namespace NORV
