// The cluster map of an exFAT volume: bit c mod 8 of byte c / 8 is set when
// cluster c is in use. Clusters 0 and 1 and the bits past the last cluster
// read as in use, so nothing is ever laid over them. It is built from the
// volume's allocation bitmap, whose bit i is cluster i + 2, or from the FAT
// (entry 0 = free); when neither can be had it stands for an all-free
// volume of the same size.
#pragma once

#include <cstdint>
#include <vector>

#include "FileSystem/IDRClusterBitmap.h"

namespace NORV {

class CDRExfatFatTable;

class CDRExfatClusterMap : public IDRClusterBitmap {
public:
    // False (and nothing kept) when memory runs out.
    bool FromAllocationBitmap(const std::vector<uint8_t>& disk, uint64_t clusterCount);
    bool FromFat(CDRExfatFatTable& fat, uint64_t clusterCount);
    void AllFree(uint64_t clusterCount);

    // Whether there is a map or its all-free stand-in.
    bool Exists() const { return IsHeld() || m_standInBytes != 0; }
    // Whether there is a real map.
    bool IsHeld() const { return !m_bytes.empty(); }
    bool IsFromAllocationBitmap() const { return m_fromBitmap; }
    uint64_t ByteCount() const { return IsHeld() ? m_bytes.size() : m_standInBytes; }
    // Byte `index` (clusters 8 index to 8 index + 7); false past the map.
    bool ReadByte(uint64_t index, uint8_t& bits) const;
    // False past the map.
    bool IsFree(uint64_t cluster) const;
    uint64_t Origin() const override { return 0; }
    uint64_t EndCluster() const override { return ByteCount() * 8; }
    bool ReadWord(uint64_t index, uint64_t& bits) const override;
    void Clear();

private:
    bool Take(std::vector<uint8_t>& bytes, uint64_t clusterCount);

    std::vector<uint8_t> m_bytes;
    uint64_t m_standInBytes = 0;
    bool m_fromBitmap = false;
};

}  // namespace NORV
