// Finds blocks of lost exFAT directories in raw sectors: from a sector that
// opens with a File entry it collects the following directory sectors,
// however many windows they span, and lists them: one folder record named
// after the block's position and one record per entry set. As nodes, blocks
// at cluster steps (multiples of 2048 bytes) chain into one group.
#pragma once

#include <vector>

#include "FileInfo/IDRFileInfo.h"
#include "FileParser/CDRStructureParser.h"

namespace NORV {

class CDRFileParserExfatFdt : public CDRStructureParser {
public:
    // What a root directory does differently from any other directory block.
    struct tagDirectoryKind {
        int rating;
        unsigned long long nodeDistance;
        unsigned long long minDistance;
        unsigned long long maxBytes;
        int minNodes;
        bool wholeList;
        // Whether the folder record leads the records (else GetFileInfo alone hands it out).
        bool folderListed;
        unsigned long long positionType;
        // Whether it counts among the live directory-block parsers.
        bool counted;
    };

    CDRFileParserExfatFdt(unsigned long long startOffset, unsigned long long typeId, void* context,
                          GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);
    ~CDRFileParserExfatFdt() override;

    // The kind's rating when the sector's first 512 bytes read as exFAT
    // directory entries, else 0.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;
    int StartParse() override;
    int GetFileSystemType() override;
    // The folder record of the block itself.
    IDRUnknown* GetFileInfo() override;

    // The collected bytes until they are listed; -1 without any.
    int GetBuffer(unsigned char*& out) override;
    int ClearBuffer() override;
    int GetNodeGroupType(IDRFileNode* previous) override;
    bool CanBeInsertAfter(IDRFileNode* previous, unsigned long long bootOffset) override;
    unsigned long long GetMinDistance() override { return m_kind.minDistance; }
    int GetMinNodes() override { return m_kind.minNodes; }
    bool IsWholeList() override { return m_kind.wholeList; }
    bool IsSupprtOffsetEndTerminal() override { return m_kind.wholeList; }

protected:
    CDRFileParserExfatFdt(unsigned long long startOffset, unsigned long long typeId, void* context,
                          GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat,
                          const tagDirectoryKind& kind);
    // Whether the first sector of length bytes opens a directory of the
    // kind; state carries the directory test on to the next sector.
    virtual bool AcceptsFirstSector(const unsigned char* sector, unsigned long long length, int& state) const;
    static bool PassesDirectoryTest(const unsigned char* sector, unsigned long long length, int& state);

    int m_groupType = FILE_NODE_GROUP_TYPE_NONE;

private:
    // Bytes of whole sectors at `bytes` that continue the directory.
    unsigned long long AcceptSectors(IDRShareMemory& window, const tagWindowBytes& bytes,
                                     unsigned long long sectorSize);
    int Finish(int addStatus);
    void MakeFileInfos();
    void ListEntries();

    tagDirectoryKind m_kind;
    CDRRefPtr<IDRFileInfo> m_dirRecord;
    std::vector<uint8_t> m_dirBytes;
    int m_testState = 0;  // the entry type carried from one directory test to the next
};

extern "C" IDRFileParser* CreateFileParserExfatFdt(void* para);
// Live directory-block parsers.
extern "C" int GetExFatNodes();

}  // namespace NORV
