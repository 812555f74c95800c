// Marks APFS object maps found in raw sectors: a node that carries the
// map's position and, as its index, the block of the map's B-tree root, from
// which the APFS driver finds a volume's map when its own block is damaged.
// It reads nothing beyond the matched sector and yields no record.
#pragma once

#include "FileParser/CDRStructureParser.h"

namespace NORV {

class CDRFileParserObjMap : public CDRStructureParser {
public:
    CDRFileParserObjMap(unsigned long long startOffset, unsigned long long typeId, void* context,
                        GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);
    ~CDRFileParserObjMap() override;

    // 4 for a map whose tree is a physical B-tree, else 0; the node index
    // becomes the tree's root block then.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;
    // Complete at once: the check read all there is.
    int StartParse() override;
    int GetFileSystemType() override;
    IDRUnknown* GetFileInfo() override { return nullptr; }

    int GetNodeGroupType(IDRFileNode*) override { return FILE_NODE_GROUP_TYPE_NONE; }
    bool CanBeInsertAfter(IDRFileNode*, unsigned long long) override { return false; }
    int GetMinNodes() override { return 1; }
};

extern "C" IDRFileParser* CreateFileParserObjMap(void* para);

}  // namespace NORV
