// The file system of one APFS volume (Apple File System Reference): geometry
// from its container, free clusters from the container's space manager, and
// read streams of files from the extents the fast scan stores in each file
// record. It reads no directory itself.
//
// Clusters are blocks of the container: cluster c starts at the container's
// first sector + c × block size / bytes per sector. The volume ends where the
// container does (its block count), not at the end of the device.
//
// A file's extents are laid out in logical order; a hole (physical block 0),
// a gap between extents and a tail past the last extent read as zeros of
// their length, so later data never shifts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "APFS/IDRApfsContainer.h"
#include "APFS/IDRApfsSpaceManager.h"
#include "Common/CDRRefPtr.h"
#include "FileSystem/CDRFileSystem.h"
#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

// One extent of a file as the fast scan stores it in the file record's
// custom data, 24 bytes each, little-endian.
struct tagBTreeNodeFileBlocksEx {
    int64_t logicalOffsetBytes;
    uint64_t physicalBlock;  // 0: a hole
    uint64_t lengthBytes;
};
inline constexpr size_t kApfsExtentRecordBytes = 24;

class CDRFileSystemApfs : public CDRFileSystem {
public:
    CDRFileSystemApfs(IDRUnknown* device, IDRInformation* partition, unsigned long long startSector,
                      unsigned long long endSector, unsigned long long bootSector);
    ~CDRFileSystemApfs() override;

    unsigned long long GetCluserFromSector(unsigned long long sector) override;
    bool IsCluserFree(unsigned long long cluster) override;
    unsigned long long GetNextCluserFree(unsigned long long cluster) override;
    unsigned long long GetSectorOfFirstCluser(unsigned long long cluster) override;
    long long GetFreeClusers(unsigned long long begin, unsigned long long end, unsigned long long* sectors,
                             int max) override;
    void SetBpb(void* image, int length) override;
    void GetBpb(void* out, int length) override;
    IDRFileStream* GetStream(IDRFileInfo* file, int& selector) override;
    int GetFileSystemType() override { return kFileSystemApfs; }
    unsigned long long GetRootCluser() override { return ~0ull; }
    unsigned long long GetCountCluser() override;
    unsigned long long GetFreeSpaceSize() override;
    // None without a container or a readable volume superblock.
    std::optional<unsigned long long> KnownFreeSpaceBytes() override;
    int GetSectorsPerCluser() override;
    int GetSerialID(void* out, int capacity) override;
    int GetVolumName(void* out, int capacity) override;
    long long InitBitMapBuffer(int, int) override { return 0; }
    IDRShareMemory* GetShareMemory(unsigned long long offset, int length, int type) override;
    long long GetOffsetEnd(unsigned long long offset, long long length, int mode) override;
    long long GetDistance(unsigned long long begin, unsigned long long end, int mode) override;
    bool CompareFileSystem(IDRFileSystem* other) override;
    void InitPartitionInfo() override;
    // Keeps an image of the volume superblock, else reads it at the boot sector.
    void InitBoot(void* image, int length);

    // The device's identifier text, and the volume's own name.
    std::string GetSerialID();
    std::string GetVolumName();
    // A carved file: its bytes from its position, or over free clusters.
    IDRFileStream* GetRawStream(IDRFileInfo* file);
    // size bytes from offset over free clusters (or the clusters from
    // offset on, when its cluster is in use).
    IDRFileStream* GetFreeStream(unsigned long long offset, unsigned long long size);
    // The file's data laid out from its extents (see the header comment).
    IDRFileStream* GetExtentStream(std::vector<tagBTreeNodeFileBlocksEx>& extents, unsigned long long fileSize);
    long long GetFreeClusers(unsigned long long offset, long long length, std::vector<unsigned long long>& sectors);
    long long GetFreeClusersEx(unsigned long long begin, unsigned long long end,
                               std::vector<unsigned long long>& sectors);
    // First sectors of clusters, in order, as runs of at most 0xFFFF sectors; the list is emptied.
    long long Clusers2ContinueSectors(std::vector<unsigned long long>& sectors,
                                      std::vector<tagSECTOR_OR_CLUSER_NODE>& runs);
    // The container this volume lies in (borrowed), or null.
    IDRApfsContainer* GetContainer() const { return m_container.Get(); }

private:
    void TakeContainer();
    void TakeBootImage(const uint8_t* image);
    // Container, sector size and block size fit together.
    bool Usable() const;
    uint64_t BlockBytes() const { return m_blockBytes; }
    uint64_t StartByte() const { return m_startSector * static_cast<uint64_t>(m_bytesPerSector); }
    uint64_t EndByte() const { return m_endSector * static_cast<uint64_t>(m_bytesPerSector); }
    uint64_t ClusterCount() const;
    // Appends the first sectors of free clusters from first on, until need
    // were found or the volume ends.
    long long AppendFreeClusters(uint64_t first, uint64_t stop, uint64_t need, std::vector<unsigned long long>& out);
    IDRShareMemory* FreeClusterWindow(unsigned long long offset, int length);
    IDRFileStream* StreamOfRuns(std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, long long size);
    // A piece of an extent stream: sectors of the volume, or zeros.
    IDRFileStream* ExtentPiece(uint64_t physicalBlock, uint64_t skipBytes, uint64_t lengthBytes);

    CDRRefPtr<IDRApfsSpaceManager> m_spaceManager;
    CDRRefPtr<IDRApfsContainer> m_container;
    std::array<uint8_t, 984> m_superblock{};
    uint64_t m_blockBytes = 4096;
};

extern "C" IDRFileSystem* CreateFileSystemApfs(unsigned long long type, IDRUnknown* device, IDRInformation* partition,
                                               unsigned long long startSector, unsigned long long endSector,
                                               unsigned long long bootSector, void* bootImage, int bootLength);

}  // namespace NORV
