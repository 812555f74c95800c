// A shared read window: a block of device bytes in memory with the mapping
// from each byte of the block to its device sector. The file systems fill
// windows, the scanner cuts and joins them and hands them to the parsers,
// which find data in them by absolute device byte offsets.
#pragma once

#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRShareMemory : public IDRUnknown {
public:
    // The window's own buffer (writable: creators fill it in place) and its size.
    virtual int GetBuffer(void*& buffer) = 0;
    virtual void SetBuffer(void* buffer, int size) = 0;  // does nothing
    virtual int GetBitmap(void*& bitmap) = 0;
    virtual void SetBitmap(void* bitmap, int size) = 0;  // does nothing
    // The first device sector of each cluster of the block, in block order.
    virtual int GetClusers(unsigned long long*& clusers) = 0;
    virtual void SetClusers(unsigned long long* clusers, int count) = 0;  // does nothing
    virtual unsigned long long GetStartSector() = 0;
    virtual unsigned long long GetEndSector() = 0;  // first sector past the window
    // Set after the geometry and the cluster list: a cluster window takes its
    // start and end from the list.
    virtual void SetStartSector(unsigned long long sector) = 0;
    virtual int GetSectorsPerCluser() = 0;
    virtual void SetSectorsPerCluser(int sectors) = 0;
    virtual int GetBytesPerSector() = 0;
    virtual void SetBytesPerSector(int bytes) = 0;
    // Device sector of buffer offset + addend, -1 when it has none.
    virtual long long GetSectorFromOffset(int offset, int addend, bool strict) = 0;
    // Window bytes from a device byte offset to the end of the buffer, 0 when
    // the byte is not in the window.
    virtual long long GetBufferSize(unsigned long long deviceOffset) = 0;
    // Device byte offset of a buffer byte, -1 when unmapped.
    virtual long long GetFileOffset(unsigned long long bufferOffset) = 0;
    // New windows, one reference each for the caller; null when not possible.
    virtual IDRShareMemory* GetPartiShareMemory(unsigned long long deviceOffset, int length) = 0;
    virtual IDRShareMemory* GetFreeShareMemory(unsigned long long* clusers, int count) = 0;
    virtual IDRShareMemory* AddShareMemory(IDRShareMemory* other, bool order) = 0;
    // Marks of the sectors at which a parser was started.
    virtual int GetHaveParser(unsigned long long bufferOffset) = 0;
    virtual void SetHaveParser(unsigned long long bufferOffset) = 0;
    // Free-cluster data of a kind-3 window: the first sectors of its free
    // clusters and an excerpt of the allocation bitmap (a set bit marks an
    // allocated cluster) whose first cluster is bit `bit` of its first byte.
    virtual void SetFreeClustersBitmap(const unsigned long long* clusers, long long count, const unsigned char* bitmap,
                                       long long size, int bit) = 0;
    virtual void GetFreeClustersBitmap(unsigned long long*& clusers, long long& count, unsigned char*& bitmap,
                                       long long& size, int& bit) = 0;
    virtual bool IsFreeCluser(long long deviceOffset) = 0;
    virtual void SetDevice(IDRUnknown* device) = 0;
    virtual IDRUnknown* GetDevice() = 0;  // one reference for the caller, or null

protected:
    ~IDRShareMemory() override = default;
};

// kind: 0 and 2 contiguous, 1 cluster list, 3 contiguous with free-cluster data.
extern "C" IDRShareMemory* CreateShareMemory(int clusterCount, int bufferSize, int bitmapSize, int kind);
// A contiguous window whose bytes start undefined: its creator writes every
// byte before anyone reads it, so a 16 MiB read window is not zeroed first.
// Null when it cannot be made.
IDRShareMemory* CreateShareMemoryFilledByCaller(int bufferSize, int kind);

}  // namespace NORV
