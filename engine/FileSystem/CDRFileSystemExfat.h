// The file system of one exFAT volume, read as the exFAT File System
// Specification lays it out: geometry from the main boot sector, cluster
// chains from the FAT, allocation from the volume's allocation bitmap (the
// FAT cannot tell: a file written in one run keeps FAT entries of 0), read
// streams of the records the entry-set decoder makes, and the free-space
// queries and read windows that carving asks for.
//
// Clusters are numbered as on disk: cluster 2 starts at the cluster heap.
// The cluster map keeps the allocation bitmap's layout (bit i for cluster
// i + 2, set when in use) and hands read windows bytes numbered from cluster
// 0; clusters 0, 1 and those past the volume read as in use, so nothing is
// ever laid over them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "ExfatBootView.h"
#include "FileSystem/CDRClusterVolume.h"
#include "FileSystem/CDRExfatClusterMap.h"
#include "FileSystemCommon/CDRExfatFatTable.h"
#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

class CDRFileSystemExfat : public CDRClusterVolume {
public:
    CDRFileSystemExfat(IDRUnknown* device, IDRInformation* partition, unsigned long long startSector,
                       unsigned long long endSector, unsigned long long bootSector);
    ~CDRFileSystemExfat() override;

    unsigned long long GetCluserFromSector(unsigned long long sector) override;
    bool IsCluserFree(unsigned long long cluster) override;
    unsigned long long GetNextCluserFree(unsigned long long cluster) override;
    unsigned long long GetNextCluser(unsigned long long cluster) override;
    unsigned long long GetSectorOfFirstCluser(unsigned long long cluster) override;
    long long GetFreeClusers(unsigned long long from, unsigned long long to, unsigned long long* sectors,
                             int capacity) override;
    void SetBpb(void* bpb, int length) override;
    void GetBpb(void* bpb, int length) override;
    IDRFileStream* GetStream(IDRFileInfo* record, int& stream) override;
    unsigned long long GetCountSector() override;
    int GetVolumName(void* buffer, int size) override;
    unsigned long long GetOriginBootSector() override;
    int InitBuffer(int mode) override;
    void ClearBuffer() override;
    IDRShareMemory* GetShareMemory(unsigned long long offset, int length, int type) override;
    long long GetOffsetEnd(unsigned long long offset, long long length, int mode) override;
    long long GetDistance(unsigned long long from, unsigned long long to, int mode) override;
    long long InitBitMapBuffer(int limit, int buffer) override;
    void ClearBitMapBuffer() override;
    void InitPartitionInfo() override;
    // Bytes of the clusters the allocation bitmap marks free; 0 without a bitmap.
    unsigned long long GetFreeSpaceSize() override;
    std::optional<unsigned long long> KnownFreeSpaceBytes() override;
    // Takes the geometry from an image of the boot sector when one of more
    // than 109 bytes is given, otherwise reads the boot sector.
    virtual void InitBoot(void* boot, int length);

    // FAT: held whole when it fits in limit bytes, else read through a
    // stream whose cache holds `buffer` bytes.
    void InitFat(long long limit, int buffer);
    // Cluster map: from the allocation bitmap, else from the FAT.
    void InitBitMap(long long limit, int buffer);
    void InitBitMapFromFat();
    // FAT entry c is 0 (c inside the volume).
    bool IsCluserFreeEx(unsigned long long cluster);
    unsigned long long GetNextCluserEx(unsigned long long cluster) { return GetNextCluser(cluster); }
    // First free cluster in from ... to, inclusive, or -1.
    unsigned long long GetNextCluserFreeEx(unsigned long long from, unsigned long long to);
    // Runs of `sectors` sectors from cluster on: along the FAT chain, or
    // along free clusters in free mode. A chain that loops or leaves the
    // volume ends there, whatever stopOutside says.
    void GetDataSectors(unsigned long long cluster, unsigned long long sectors, bool stopOutside, bool freeMode,
                        std::vector<tagSECTOR_OR_CLUSER_NODE>& runs);
    void ClearBitFat();
    using CDRClusterVolume::GetSerialID;
    // The device's identifier text; the boot sector's serial is not used.
    std::string GetSerialID();
    // The label entry of the root directory's first cluster, or empty.
    std::string GetVolumName();
    int CheckFat() { return 0; }

    // Free space (see the .cpp for how each bounds its walk).
    long long Clusers2ContinueSectors(std::vector<unsigned long long>& list,
                                      std::vector<tagSECTOR_OR_CLUSER_NODE>& runs);
    long long GetFreeClustersEx(unsigned long long from, unsigned long long to, std::vector<unsigned long long>& list);
    long long GetFreeClusers(unsigned long long offset, long long length, std::vector<unsigned long long>& list);
    long long GetBitMap(unsigned long long offset, unsigned char* out, int size);
    long long GetOffsetEndEx(unsigned long long offset, long long length);
    long long GetDistanceEx(unsigned long long from, unsigned long long to);
    // A stream over runs, sized `size`; runs is emptied.
    IDRFileStream* GetStream(std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, long long size);

    bool IsFatValid() const { return m_fat.IsValid(); }
    // Whether the cluster map came from the volume's allocation bitmap.
    bool IsMapFromAllocationBitmap() const { return m_map.IsFromAllocationBitmap(); }

private:
    // Where allocation is read from in a free-space walk.
    enum class eMapSource { Map, Fat };

    std::optional<unsigned long long> HeapClusterOfSector(unsigned long long sector) const override;
    // Read from the allocation bitmap alone, loaded on first need and kept:
    // a map made from the FAT counts a deleted file's chain in use.
    std::optional<bool> AnyInUseNow(unsigned long long first, unsigned long long last) override;

    void TakeBoot(const CExfatBootView& boot);
    bool ReadFatEntry(unsigned long long cluster, uint32_t& value);
    bool LoadAllocationBitmap();
    // The allocation bitmap's bytes, one bit per cluster from cluster 2.
    bool ReadAllocationBitmap(std::vector<uint8_t>& bitmap);
    std::optional<unsigned long long> FreeClusterCount();
    bool ReadCluster(unsigned long long cluster, std::vector<uint8_t>& bytes);
    // Runs a free-space walk over the cluster map or the FAT.
    long long WalkAllocation(eMapSource source, const std::function<long long(const IDRClusterBitmap&)>& walk);
    bool HasMap() const { return m_map.Exists(); }
    long long OffsetEndWalk(eMapSource source, unsigned long long offset, long long length);
    long long DistanceWalk(eMapSource source, unsigned long long from, unsigned long long to);
    long long AppendFreeClusters(unsigned long long first, unsigned long long stop, unsigned long long need,
                                 std::vector<unsigned long long>& list);
    bool IsInside(unsigned long long cluster) const { return cluster >= 2 && cluster < m_clusterCount + 2; }
    unsigned long long FirstDataSector() const { return m_bootSector + m_heapOffset; }
    unsigned long long ClusterBytes() const;
    // The cluster holding device byte offset, which lies at or past the heap.
    unsigned long long ClusterOfOffset(unsigned long long offset) const;
    bool OffsetInHeap(unsigned long long offset) const;
    bool GeometryUsable() const;
    void ContiguousRuns(unsigned long long firstSector, unsigned long long sectors,
                        std::vector<tagSECTOR_OR_CLUSER_NODE>& runs) const;
    IDRShareMemory* FreeClusterWindow(unsigned long long offset, int length);
    IDRShareMemory* MappedWindow(unsigned long long offset, int length);

    unsigned long long m_volumeLength = 0;     // sectors
    unsigned long long m_partitionOffset = 0;  // sectors
    unsigned long long m_fatOffset = 0;        // sectors from the boot sector
    uint32_t m_serialNumber = 0;
    uint32_t m_heapOffset = 0;  // sectors from the boot sector
    uint32_t m_fatLength = 0;   // sectors
    uint8_t m_clusterShift = 6;
    uint8_t m_sectorShift = 9;
    CDRExfatFatTable m_fat;
    CDRExfatClusterMap m_map;
};

extern "C" IDRFileSystem* CreateFileSystemExfat(unsigned long long type, IDRUnknown* device, IDRInformation* partition,
                                                unsigned long long startSector, unsigned long long endSector,
                                                unsigned long long bootSector, void* bootImage, int bootLength);

}  // namespace NORV
