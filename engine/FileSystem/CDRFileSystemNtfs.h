// An NTFS volume ("NTFS on-disk format"): its geometry from the boot sector,
// the master file table ($MFT) read through a run stream, the volume name
// from $Volume and the cluster allocation bitmap ($Bitmap), read once into
// memory when first needed, behind the free-space queries, the streams of
// carved files and the read windows lent to the parsers.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "FileSystem/CDRFileSystem.h"
#include "FileSystem/CDRNtfsBitmap.h"
#include "FileSystemCommon/CDRNtfsRunList.h"
#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

class CDRMftRecord;
struct NTFS_ATTRIBUTE;

// Live NTFS file-system objects.
extern std::atomic<int> g_memoryNtfs;

class CDRFileSystemNtfs : public CDRFileSystem {
public:
    CDRFileSystemNtfs(IDRUnknown* device, IDRInformation* partition, unsigned long long startSector,
                      unsigned long long endSector, unsigned long long bootSector, const void* bootImage,
                      int bootLength);
    ~CDRFileSystemNtfs() override;

    unsigned long long GetCluserFromSector(unsigned long long sector) override;
    bool IsCluserFree(unsigned long long cluster) override;
    unsigned long long GetNextCluserFree(unsigned long long cluster) override;
    unsigned long long GetSectorOfFirstCluser(unsigned long long cluster) override;
    long long GetFreeClusers(unsigned long long from, unsigned long long to, unsigned long long* sectors,
                             int capacity) override;
    void SetBpb(void* bpb, int length) override;
    void GetBpb(void* bpb, int length) override;
    IDRFileStream* GetStream(IDRFileInfo* file, int& selector) override;
    unsigned long long GetRootCluser() override;
    unsigned long long GetCountCluser() override;
    unsigned long long GetCountSector() override;
    unsigned long long GetFreeSpaceSize() override;
    int GetSectorsPerCluser() override;
    int GetSerialID(void* buffer, int size) override;
    int GetVolumName(void* buffer, int size) override;
    unsigned long long GetOriginBootSector() override;
    int InitBuffer(int budget) override;
    void ClearBuffer() override;
    IDRShareMemory* GetShareMemory(unsigned long long offset, int length, int type) override;
    long long GetOffsetEnd(unsigned long long offset, long long length, int mode) override;
    long long GetDistance(unsigned long long begin, unsigned long long end, int mode) override;
    long long InitBitMapBuffer(int limit, int buffer) override;
    void ClearBitMapBuffer() override;
    bool CompareFileSystem(IDRFileSystem* other) override;
    void InitPartitionInfo() override;
    // Looks at the runs of the file's record in $Bitmap.
    bool IsDataReused(IDRFileInfo* record, IDRFileStream* stream) override;

    // Takes the geometry from a boot image of at least 91 bytes, else from
    // the device's boot sector, else keeps the defaults.
    void InitBoot(const void* image, int length);
    // One record: number `number` of the $MFT, or the record at that device
    // sector; empty on failure. Not validated.
    std::vector<unsigned char> GetMftRecord(bool fromMft, unsigned long long number);
    // Runs of every extent of the unnamed attribute of the type, following
    // the record's attribute list, in VCN order; the first extent's data size
    // and, when asked, its header (flags, initialized size).
    bool GetAttributeRuns(const std::vector<unsigned char>& baseRecord, uint32_t type, std::vector<tagNTFS_RUN>& runs,
                          unsigned long long& dataSize, NTFS_ATTRIBUTE* first = nullptr);
    // The data of a file found in the MFT (position type 3: record number,
    // 4: record at a device sector): its unnamed $DATA, resident or not,
    // sparse and compressed units included, cut to the file's size; null
    // when the record or its data cannot be found.
    IDRFileStream* GetNtfsFileStreamEx(IDRFileInfo* file);
    // Sector runs of cluster runs; false for a sparse run.
    bool RunsToSectors(const std::vector<tagNTFS_RUN>& runs, std::vector<tagSECTOR_OR_CLUSER_NODE>& sectors);
    // A run stream over the sectors, its size set; null without a device.
    IDRFileStream* GetStream(std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, long long size);
    // A cluster-index stream over cluster first sectors in file order, its
    // size set; the list is moved out. Null without a device or clusters.
    IDRFileStream* GetStreamEx(std::vector<unsigned long long>& clusterSectors, long long size);
    // The device's file handle, for the builders of file data streams.
    using CDRFileSystem::GetFileHandle;
    // Cluster first sectors, in file order, merged into runs of at most 65535 sectors.
    std::vector<tagSECTOR_OR_CLUSER_NODE> Clusers2ContinueSectors(std::vector<unsigned long long>& clusterSectors);
    long long GetFreeClustersEx(unsigned long long begin, unsigned long long end,
                                std::vector<unsigned long long>& sectors);
    // Free clusters from the one holding `offset` on, enough to cover length bytes.
    long long GetFreeClusers(unsigned long long offset, long long length, std::vector<unsigned long long>& sectors);
    int GetBitMap(unsigned long long offset, unsigned char* out, int size);
    IDRFileStream* GetFreeStream(unsigned long long offset, long long size);
    bool InitMft();
    std::string GetVolumName();
    std::string GetSerialID();
    unsigned int GetMftRecordSize() const { return m_mftRecordBytes; }

private:
    const CDRNtfsBitmap& Bitmap();
    // Whether a cluster of the first `clusters` clusters the runs hold is in
    // use in $Bitmap; false without a bitmap.
    bool AnyRunInUse(const std::vector<tagNTFS_RUN>& runs, unsigned long long clusters);
    std::vector<unsigned char> ReadDevice(unsigned long long byteOffset, size_t length);
    std::vector<unsigned char> ReadAttributeList(const CDRMftRecord& record);
    unsigned long long ClusterBytes() const;
    unsigned long long VolumeStartBytes() const;
    bool ValidGeometry() const;

    CDRRefPtr<IDRFileStream> m_mftStream;
    std::vector<unsigned char> m_mftImage;
    CDRNtfsBitmap m_bitmap;
    bool m_bitmapTried = false;
    unsigned long long m_totalSectors = 0;
    unsigned long long m_mftCluster = 0xC0000;
    unsigned long long m_mftMirrorCluster = 0;
    unsigned long long m_serialNumber = 0;
    unsigned char m_mediaDescriptor = 0xF8;
    // The boot sector's sector and cluster sizes, and the device's sectors
    // per cluster that every sector number of this class counts in.
    unsigned short m_volumeBytesPerSector = 512;
    unsigned int m_volumeSectorsPerCluster = 8;
    unsigned int m_sectorsPerCluster = 8;
    int m_deviceBytesPerSector = 512;
    unsigned short m_sectorsPerTrack = 63;
    unsigned short m_heads = 255;
    unsigned int m_mftRecordBytes = 1024;
    unsigned int m_hiddenSectors = 2048;
    unsigned int m_clustersPerIndexRecord = 0xF6;
};

extern "C" IDRFileSystem* CreateFileSystemNtfs(unsigned long long type, IDRUnknown* device, IDRInformation* partition,
                                               unsigned long long startSector, unsigned long long endSector,
                                               unsigned long long bootSector, void* bootImage, int bootLength);

}  // namespace NORV
