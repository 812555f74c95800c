// Finds the first sector of a lost exFAT root directory by its entries (a
// volume label, then the allocation bitmap and the up-case table) and lists
// it as a directory block does, the root's own record kept apart. As a node
// it follows the up-case table node before it, which tells the scan's
// grouping a root from any other directory.
#pragma once

#include "FileParser/CDRFileParserExfatFdt.h"

namespace NORV {

class CDRFileParserExRoot : public CDRFileParserExfatFdt {
public:
    CDRFileParserExRoot(unsigned long long startOffset, unsigned long long typeId, void* context,
                        GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);

    // 4 behind an up-case table node at a cluster step within its reach, else 1.
    int GetNodeGroupType(IDRFileNode* previous) override;
    // Only behind an up-case table node, at a cluster step within its reach.
    bool CanBeInsertAfter(IDRFileNode* previous, unsigned long long bootOffset) override;

protected:
    // Label, bitmap and up-case table entries, then entry sets that pass the
    // directory test or, on an empty root, the end of the directory.
    bool AcceptsFirstSector(const unsigned char* sector, unsigned long long length, int& state) const override;

private:
    bool FollowsUpcaseTable(IDRFileNode& previous);
};

extern "C" IDRFileParser* CreateFileParserExRoot(void* para);

}  // namespace NORV
