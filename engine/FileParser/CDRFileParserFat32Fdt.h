// Finds the first sector of a FAT32 subdirectory in raw sectors (its "."
// and ".." entries), collects the directory's following sectors, however
// many windows they span, and lists it: one folder record for the directory
// and one record per entry, deleted entries and long names included. As a
// node it is numbered by its first cluster and its parent's; following
// another directory node, or the second table copy, it infers the volume's
// cluster size from the distance between them.
#pragma once

#include <atomic>
#include <vector>

#include "FileInfo/IDRFileInfo.h"
#include "FileParser/CDRStructureParser.h"

namespace NORV {

class CDRFileParserFat32Fdt : public CDRStructureParser {
public:
    static constexpr uint32_t kClusterSizeUnknown = 0xFFFFFFFF;

    CDRFileParserFat32Fdt(unsigned long long startOffset, unsigned long long typeId, void* context,
                          GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat);
    ~CDRFileParserFat32Fdt() override;

    // 4 for a sector that opens a subdirectory, else 0.
    int CheckFileFormat(unsigned char* data, int len, long long& size, long long offset) override;
    int StartParse() override;
    int GetFileSystemType() override;
    // The folder record, which exists from construction.
    IDRUnknown* GetFileInfo() override;

    // The collected bytes until the directory is listed; -1 without any.
    int GetBuffer(unsigned char*& out) override;
    int ClearBuffer() override;
    // The inferred cluster size as a u32 (kClusterSizeUnknown while unknown).
    void GetCustomInfo(void* out, int size) override;
    void SetCustomInfo(void* in, int size) override;
    int GetNodeGroupType(IDRFileNode* previous) override;
    bool CanBeInsertAfter(IDRFileNode* previous, unsigned long long bootOffset) override;
    unsigned long long GetMinDistance() override { return 0x80000000ull; }

    uint32_t GetClusterSize() const { return m_clusterSize; }

private:
    // Bytes of whole sectors at `bytes` that still belong to the directory.
    long long AcceptSectors(IDRShareMemory& window, const tagWindowBytes& bytes, unsigned long long sectorSize);
    bool ReadHeader(const unsigned char* sector, unsigned long long sectorSize);
    // Ends the parse: lists what was collected and drops the window.
    int Finish(int addStatus);
    void ListDirectory();
    void ListEntries();
    bool FollowsDirectory(IDRFileNode& previous, unsigned long long gap);
    bool FollowsSecondTable(IDRFileNode& previous, unsigned long long gap);

    CDRRefPtr<IDRFileInfo> m_dirRecord;
    std::vector<uint8_t> m_dirBytes;
    unsigned long long m_expectedLength = 0;  // 0 while unset
    uint32_t m_clusterSize = kClusterSizeUnknown;
};

// Live FAT32 directory-block parsers.
extern std::atomic<long long> g_fat32FdtNode;

extern "C" IDRFileParser* CreateFileParserFat32Fdt(void* para);
extern "C" long long GetFat32Nodes();

}  // namespace NORV
