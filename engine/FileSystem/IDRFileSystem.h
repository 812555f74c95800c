// A file system: one volume on a device, its geometry and allocation, and
// the read streams and read windows over its data. Offsets passed as
// unsigned long long are byte offsets on the device unless said otherwise;
// a cluster is the volume's allocation unit.
#pragma once

#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRFileInfo;
class IDRFileStream;
class IDRInformation;
class IDRShareMemory;

// File-system type codes (also partition information id 15).
enum eFileSystemType : int {
    kFileSystemNtfs = 7,
    kFileSystemFat32 = 12,
    kFileSystemExfat = 253,
    kFileSystemUnknown = 254,  // no recognised file system: the raw default
    kFileSystemWholeDisk = 255,
    kFileSystemRawRange = 256,
    kFileSystemApfs = 687,
    // The registry also answers 256 + a code with the same file system, for a
    // volume found as a range between known file systems.
    kFileSystemNtfsRange = kFileSystemRawRange + kFileSystemNtfs,
    kFileSystemFat32Range = kFileSystemRawRange + kFileSystemFat32,
    kFileSystemExfatRange = kFileSystemRawRange + kFileSystemExfat,
};

// Set beside the type code in a volume record's description when the deep
// scan rebuilt the volume from what was left of it: the boot sector the
// description holds is of the scan's own making, never read from the disk.
inline constexpr unsigned long long kRebuiltVolumeType = 1ull << 63;

class IDRFileSystem : public IDRUnknown {
public:
    // The file system's own partition information, borrowed (it lives as
    // long as the file system).
    virtual IDRInformation* GetPartitionInfo() = 0;
    virtual unsigned long long GetCluserFromSector(unsigned long long sector) = 0;
    virtual bool IsCluserFree(unsigned long long cluster) = 0;
    virtual unsigned long long GetNextCluserFree(unsigned long long cluster) = 0;
    virtual unsigned long long GetNextCluser(unsigned long long cluster) = 0;
    virtual unsigned long long GetSectorOfFirstCluser(unsigned long long cluster) = 0;
    // The free clusters covering the byte range [from, to): their count, the
    // count alone when above capacity, -1 for a bad range or null array.
    virtual long long GetFreeClusers(unsigned long long from, unsigned long long to, unsigned long long* clusters,
                                     int capacity) = 0;
    virtual int GetBootSector(void* boot, void* backup, bool origin, void* extra) = 0;
    virtual void SetBpb(void* bpb, int length) = 0;
    virtual void GetBpb(void* bpb, int length) = 0;
    // Read stream of a file's data, one reference; `stream` selects a data
    // stream, negative for the main data. Null when there is none.
    virtual IDRFileStream* GetStream(IDRFileInfo* record, int& stream) = 0;
    virtual bool IsCluserBad(unsigned long long cluster) = 0;
    virtual bool IsSectorBad(unsigned long long sector) = 0;
    virtual int GetFileSystemType() = 0;
    virtual void SetFileSystemType(eFileSystemType type) = 0;
    virtual unsigned long long GetRootCluser() = 0;
    virtual unsigned long long GetCountCluser() = 0;
    virtual unsigned long long GetCountSector() = 0;
    virtual unsigned long long GetFreeSpaceSize() = 0;
    virtual unsigned long long GetBootSector() = 0;
    virtual unsigned long long GetStartSector() = 0;
    virtual int GetBytesPerSector() = 0;
    virtual int GetSectorsPerCluser() = 0;
    // Copy min(size, length) bytes without a terminator; -1 for null, else 0.
    virtual int GetSerialID(void* buffer, int size) = 0;
    virtual int GetVolumName(void* buffer, int size) = 0;
    virtual unsigned long long GetBackupBootSector() = 0;
    virtual unsigned long long GetOriginBootSector() = 0;
    virtual int InitBuffer(int mode) = 0;
    virtual void ClearBuffer() = 0;
    // A read window of `length` bytes at `offset`, one reference, or null.
    virtual IDRShareMemory* GetShareMemory(unsigned long long offset, int length, int type) = 0;
    // Mode 0 counts every byte; other modes only bytes of free clusters.
    virtual long long GetOffsetEnd(unsigned long long offset, long long length, int mode) = 0;
    virtual long long GetDistance(unsigned long long from, unsigned long long to, int mode) = 0;
    virtual IDRUnknown* GetDevice() = 0;  // one reference added, or null
    virtual void InitRawFileTypeIndex(IDRUnknown* manager) = 0;
    virtual long long GetRawFileTypeIndex(unsigned long long type) = 0;
    virtual long long InitBitMapBuffer(int mode, int flag) = 0;
    virtual void ClearBitMapBuffer() = 0;
    virtual void SetCustomData(int kind, void* data) = 0;
    virtual void* GetCustomData(int kind) = 0;
    virtual bool IsRawFreeSpace() = 0;
    virtual void SetRawFreeSpace(bool raw) = 0;
    virtual bool IsFileSystemBad() = 0;
    // Whether some of what the stream reads of a deleted file lies in
    // clusters the volume counts as in use now: a live file may have been
    // written over it. False for a file that was not deleted, and wherever
    // the volume cannot tell.
    virtual bool IsDataReused(IDRFileInfo* record, IDRFileStream* stream) = 0;

protected:
    ~IDRFileSystem() override = default;
};

// The factory form of every file system: type code, device, partition
// information (may be null), start, end (exclusive) and boot sectors, and
// for the subclasses a boot-record image and its length.
using FileSystemCreateFunc = IDRFileSystem* (*)(unsigned long long type, IDRUnknown* device, IDRInformation* partition,
                                                unsigned long long startSector, unsigned long long endSector,
                                                unsigned long long bootSector, void* bootImage, int bootLength);

// The raw file system: every sector a cluster, every cluster free.
extern "C" IDRFileSystem* CreateFileSystemRaw(unsigned long long type, IDRUnknown* device, IDRInformation* partition,
                                              unsigned long long startSector, unsigned long long endSector,
                                              unsigned long long bootSector, void* bootImage, int bootLength);
// Live file-system objects.
extern "C" int GetFileSystemNum();

}  // namespace NORV
