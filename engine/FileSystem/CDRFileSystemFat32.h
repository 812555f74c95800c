// A FAT32 volume: its boot record and parameter block, the allocation table
// that chains its clusters and tells free clusters from used ones, read
// streams over a file's clusters (deleted files included), and, for carving,
// the free-cluster bitmap with its free-space answers and read windows.
//
// The allocation table and the bitmap are loaded lazily and may be dropped
// and rebuilt while other threads read files of the same volume: each is an
// immutable object that readers take a reference to under m_cacheLock, so a
// reader never sees one freed or half-built.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FileSystem/CDRClusterChainWalker.h"
#include "FileSystem/CDRClusterVolume.h"
#include "FileSystem/CDRFat32AllocationTable.h"
#include "FileSystem/CDRFat32FreeMap.h"
#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

// Rates whether `buffer` (the data at device byte offset `offset`) starts a
// file of type `typeId` (low 56 bits compared): above 1 confident, 1
// possible, 0 or less none; sets `size` (arriving as the expected size) to
// the size it can tell. The parser registry installs it; without one no
// data matches.
using Fat32FileRater = int (*)(const unsigned char* buffer, int length, unsigned long long typeId, long long offset,
                               long long& size);

class CDRFileSystemFat32 : public CDRClusterVolume {
public:
    CDRFileSystemFat32(IDRUnknown* device, IDRInformation* partition, unsigned long long startSector,
                       unsigned long long endSector, unsigned long long bootSector, void* image, int length);
    ~CDRFileSystemFat32() override;

    static void SetFileRater(Fat32FileRater rater);

    // Volume and allocation table.
    unsigned long long GetCluserFromSector(unsigned long long sector) override;
    unsigned long long GetNextCluser(unsigned long long cluster) override;
    unsigned long long GetNextCluserFree(unsigned long long cluster) override;
    unsigned long long GetSectorOfFirstCluser(unsigned long long cluster) override;
    void SetBpb(void* bpb, int length) override;
    void GetBpb(void* bpb, int length) override;
    IDRFileStream* GetStream(IDRFileInfo* record, int& stream) override;
    int GetFileSystemType() override;
    unsigned long long GetCountSector() override;
    int GetVolumName(void* buffer, int size) override;
    // Free clusters' bytes; 0 when neither FSInfo nor the FAT tells.
    unsigned long long GetFreeSpaceSize() override;
    std::optional<unsigned long long> KnownFreeSpaceBytes() override;
    unsigned long long GetOriginBootSector() override;
    void InitPartitionInfo() override;
    void InitBoot(void* image, int length);

    void InitFat(int sizeHint, int cacheSize);
    bool IsCluserFreeEx(unsigned long long cluster);
    // Runs holding `sectors` sectors of data from cluster `first`, along its
    // chain or, with freeOnly, over the free clusters from it. A chain ends
    // at an end or bad-cluster mark, a cluster past the volume, or a cluster
    // it has already passed.
    std::vector<tagSECTOR_OR_CLUSER_NODE> GetDataSectors(unsigned long long first, unsigned long long sectors,
                                                         bool freeOnly);
    // Cluster start sectors in file order as runs of at most 65535 sectors; the list is emptied.
    std::vector<tagSECTOR_OR_CLUSER_NODE> Clusers2ContinueSectors(std::vector<unsigned long long>& sectors);
    // Whether the data at a cluster looks like the start of a file of `typeId`;
    // size becomes the size the parsers tell. No match when the cluster
    // cannot be read or its buffer allocated.
    bool CheckIsFileMatch(unsigned long long typeId, unsigned long long cluster, long long& size);
    void ClearBitFat();

    // Free space and read windows.
    bool IsCluserFree(unsigned long long cluster) override;
    long long InitBitMapBuffer(int sizeHint, int cacheSize) override;
    void ClearBitMapBuffer() override;
    int InitBuffer(int mode) override;
    void ClearBuffer() override;
    long long GetFreeClusers(unsigned long long from, unsigned long long to, unsigned long long* clusters,
                             int capacity) override;
    long long GetOffsetEnd(unsigned long long offset, long long length, int mode) override;
    long long GetDistance(unsigned long long from, unsigned long long to, int mode) override;
    IDRShareMemory* GetShareMemory(unsigned long long offset, int length, int type) override;

    void InitBitMap(int sizeHint, int cacheSize);
    void InitBitMapFromFat();
    // Appends the start sectors of the first free clusters that hold `length`
    // bytes from `offset`'s place in its cluster; their number, or -1.
    long long GetFreeClusers(unsigned long long offset, long long length, std::vector<unsigned long long>& list);
    // Appends the start sectors of every free cluster from the one holding
    // `offset` up to the one holding `end`; their number, or -1.
    long long GetFreeClustersEx(unsigned long long offset, unsigned long long end,
                                std::vector<unsigned long long>& list);
    // Copies bitmap bytes from the one holding `offset`'s cluster; that cluster's bit, or -1.
    int GetBitMap(unsigned long long offset, unsigned char* buffer, int size);

private:
    struct tagCaches {
        Fat32TablePtr table;
        Fat32FreeMapPtr map;
    };

    std::optional<unsigned long long> HeapClusterOfSector(unsigned long long sector) const override;
    // Read from the free-cluster bitmap, built from the table on first need
    // and kept: the all-free stand-in of an unusable table tells nothing.
    std::optional<bool> AnyInUseNow(unsigned long long first, unsigned long long last) override;

    void SetDefaults();
    void ComputeGeometry();
    unsigned long long DataStartSector() const { return m_volumeSector + m_dataOffsetSectors; }
    unsigned long long LastCluster() const { return m_clusterCount + 1; }
    unsigned long long ClusterBytes() const;
    bool GeometryValid() const;
    unsigned long long SectorsFor(unsigned long long bytes) const;
    CDRClusterChainWalker ChainWalker();
    // The cluster holding a device byte offset inside the data area, or nullopt.
    std::optional<unsigned long long> ClusterOfOffset(unsigned long long offset) const;
    // The last cluster that lies on the device, below cluster 2 when none does.
    unsigned long long LastClusterOnDevice() const;

    tagCaches Snapshot();
    // Loads the table into m_table; the caller holds m_cacheLock.
    void LoadTableLocked(int sizeHint, int cacheSize);
    // The table, loaded through a stream when missing.
    Fat32TablePtr Table();
    std::optional<uint32_t> EntryOf(const CDRFat32AllocationTable& table, unsigned long long cluster) const;
    bool IsFreeIn(const tagCaches& caches, unsigned long long cluster);
    // The next free cluster after `cluster` up to `last`, else kNone.
    unsigned long long NextFreeIn(const tagCaches& caches, unsigned long long cluster, unsigned long long last);
    // Runs a free-space walk over the bitmap or, without one (or with only its
    // all-free stand-in, unless standInCounts), over the allocation table.
    long long WalkAllocation(const tagCaches& caches, bool standInCounts,
                             const std::function<long long(const IDRClusterBitmap&)>& walk) const;
    unsigned long long BitmapLengthBytes() const;
    // Free clusters: FSInfo's count when it fits the FAT, else the FAT's
    // free entries counted; nullopt when neither can be read.
    std::optional<unsigned long long> FreeClusterCount();
    std::optional<unsigned long long> FsInfoFreeClusters();
    std::optional<unsigned long long> CountedFreeClusters();

    IDRFileStream* DeletedFileStream(IDRFileInfo& record, int& stream, unsigned long long position,
                                     unsigned long long size);
    IDRFileStream* RangeStream(unsigned long long firstSector, unsigned long long sectors);
    IDRFileStream* RunStream(const std::vector<tagSECTOR_OR_CLUSER_NODE>& runs);
    IDRFileStream* ChainOrRangeStream(unsigned long long cluster, unsigned long long size, bool freeOnly);
    IDRFileStream* PositionStream(IDRFileInfo& record, unsigned long long position, unsigned long long size);
    void DropTableLoadedSince(const Fat32TablePtr& before);
    IDRShareMemory* FreeClusterWindow(unsigned long long offset, int length);
    IDRShareMemory* MappedWindow(unsigned long long offset, int length);

    // Geometry from the parameter block.
    unsigned long long m_totalSectors = 0;
    unsigned int m_hiddenSectors = 0;
    unsigned long long m_firstFatSector = 0;
    unsigned int m_serialNumber = 0;
    unsigned long long m_dataOffsetSectors = 0;  // from the volume's first sector
    unsigned int m_sectorsPerFat = 0;
    unsigned short m_reservedSectors = 0;
    unsigned short m_fsInfoSector = 0;  // from the volume's first sector
    unsigned char m_media = 0xF8;
    unsigned char m_fatCount = 2;
    bool m_bpbRead = false;
    // The volume's first sector: the recorded boot sector, or the primary
    // one when the recorded one is the backup.
    unsigned long long m_volumeSector = 0;
    std::string m_label;

    std::mutex m_cacheLock;
    Fat32TablePtr m_table;
    Fat32FreeMapPtr m_freeMap;
    std::atomic<bool> m_tableUnusable{false};
};

// The FAT32 factory of the registry (type codes 12 and 268).
extern "C" IDRFileSystem* CreateFileSystemFat32(unsigned long long type, IDRUnknown* device, IDRInformation* partition,
                                                unsigned long long startSector, unsigned long long endSector,
                                                unsigned long long bootSector, void* bootImage, int bootLength);

}  // namespace NORV
