// A read stream: a sized, read-only byte sequence addressed by a 64-bit
// offset. File systems hand out one per file (or attribute, allocation table,
// metadata file) so that callers read a file's bytes without knowing where
// they lie on the device.
#pragma once

#include <cstdint>

#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

class IDRFileStream : public IDRUnknown {
public:
    virtual long long GetSize() = 0;
    // Every later read is bounded by the new size.
    virtual bool SetSize(long long size) = 0;
    // 0 on success, -1 on failure. Unreadable device sectors read as zeros
    // and are counted in the device's read record; bytes past the device's
    // end and a failed piece of a joined stream read as zeros and are counted
    // by the stream (IDRStreamDamage).
    virtual int Read(long long offset, void* buffer, unsigned int length) = 0;
    // The read cache of device-backed streams.
    virtual bool SetTmpBufferSize(int bytes) = 0;
    virtual int GetTmpBufferSize() = 0;
    // Absolute device sector holding the byte at offset, -1 when none.
    virtual long long GetSector(long long offset) = 0;

protected:
    ~IDRFileStream() override = default;
};

// A run of sectors: absolute start sector on the device and sector count.
struct tagSECTOR_OR_CLUSER_NODE {
    uint64_t startSector;
    uint64_t sectorCount;
};
static_assert(sizeof(tagSECTOR_OR_CLUSER_NODE) == 16, "runs are exchanged as 16-byte records");

// A piece of a concatenated stream. The kind code is its builder's; the
// concatenation never reads it.
struct tagSTREAM_NODE {
    int32_t kind;
    IDRFileStream* stream;
};

// Factories: each returns a stream with one reference, or null with the
// failure in the calling thread's exception record. The device handle is an
// IDRUnknown whose object is an IDRFileHandle; the stream holds a reference.
extern "C" {
IDRFileStream* CreateSectorStream(IDRUnknown* device, long long startSector, long long sectorCount, int bytesPerSector);
// Two nodes with count 0 and an increasing start give the sectors between
// them (range form); any other list is read run after run.
IDRFileStream* CreateSectorStreamEx(IDRUnknown* device, const tagSECTOR_OR_CLUSER_NODE* runs, long long count);
// Clusters in file order; each entry is a cluster's first device sector.
IDRFileStream* CreateCluserIndexStream(IDRUnknown* device, const unsigned long long* clusers, long long count,
                                       int sectorsPerCluser);
// Reads a private copy of the data.
IDRFileStream* CreateBufferIndexStream(const void* data, long long length);
// Takes over the caller's reference on every non-null sub-stream.
IDRFileStream* CreateStreamIndexStream(const tagSTREAM_NODE* nodes, int count);
IDRFileStream* CreateZeroStream(long long size);
// The size of a piece's stream, -1 when it has none.
long long GetStreamNodeSize(tagSTREAM_NODE* node);
// Releases the piece's stream and leaves the piece without one.
void ClearStreamNode(tagSTREAM_NODE* node);
}

}  // namespace NORV
