// A read stream over one NTFS compression unit: its compressed clusters are
// read through a data stream and decompressed (LZNT1) when first read; the
// unit's bytes past the compressed data read as zeros.
#pragma once

#include <atomic>
#include <memory>

#include "FileSystemCommon/CDRFileStreamBase.h"
#include "FileSystemCommon/CNtfsBlock.h"
#include "FileSystemCommon/CNtfsUnitCache.h"

namespace NORV {

// Units decompressed so far by every decompression stream.
extern std::atomic<unsigned long long> g_ntfsUnitsDecompressed;

class CNtfsDecompress : public CDRFileStreamBase, public CNtfsBlock {
public:
    // Takes over the caller's reference on data.stream. Units of one file
    // share a cache (null: one of its own).
    CNtfsDecompress(long long firstVcn, long long lastVcn, int clusterSize, int compressedClusters, tagSTREAM_NODE data,
                    std::shared_ptr<CNtfsUnitCache> cache);

    long long GetSize() override { return m_streamSize; }
    bool SetSize(long long size) override;
    int Read(long long offset, void* buffer, unsigned int length) override;
    bool SetTmpBufferSize(int) override { return false; }
    int GetTmpBufferSize() override { return -1; }
    long long GetSector(long long) override { return -1; }

    // A read wholly inside the unit, else -1 (no short reads).
    int ReadBlock(long long offset, unsigned char* buffer, int length) override;

private:
    void Decode(std::vector<uint8_t>& unit);

    long long m_streamSize;
    size_t m_unitBytes;  // 0: the unit's geometry is damaged, every read fails
    size_t m_compressedBytes;
    std::shared_ptr<CNtfsUnitCache> m_cache;
    uint64_t m_key;
};

extern "C" IDRFileStream* CreateNtfsDecompress(long long firstVcn, long long lastVcn, int clusterSize,
                                               int compressedClusters, int pieceType, IDRFileStream* data);

}  // namespace NORV
