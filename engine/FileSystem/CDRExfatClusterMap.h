// The cluster map of an exFAT volume, kept as the volume's allocation bitmap
// lays it out: bit i (bit i mod 8 of byte i / 8) stands for cluster i + 2 and
// is set when that cluster is in use, so the map's origin is cluster 2.
// Clusters 0 and 1 and those past the last cluster read as in use, so
// nothing is ever laid over them. It is built from the allocation bitmap or
// from the FAT (entry 0 = free); when neither can be had it stands for an
// all-free volume of the same size. A bitmap shorter than the volume keeps
// only the bytes it has; the clusters past them count as free. Clusters
// past the entries a FAT holds count as in use.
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
    bool IsHeld() const { return m_held; }
    bool IsFromAllocationBitmap() const { return m_fromBitmap; }
    // Bytes of the map as numbered from cluster 0 (cluster c in bit c mod 8
    // of byte c / 8), the form read windows carry.
    uint64_t ByteCount() const { return IsHeld() ? (m_clusterCount + 2 + 7) / 8 : m_standInBytes; }
    // Byte `index` in that form (clusters 8 index to 8 index + 7); false past the map.
    bool ReadByte(uint64_t index, uint8_t& bits) const;
    // False past the map.
    bool IsFree(uint64_t cluster) const;
    void Clear();

    // The stand-in's bits start at cluster 0, all clear.
    uint64_t Origin() const override { return IsHeld() ? kFirstCluster : 0; }
    uint64_t EndCluster() const override { return IsHeld() ? m_clusterCount + kFirstCluster : m_standInBytes * 8; }
    bool ReadWord(uint64_t index, uint64_t& bits) const override;

private:
    static constexpr uint64_t kFirstCluster = 2;

    bool Take(std::vector<uint8_t>& bits, uint64_t clusterCount, bool fromBitmap);
    // Byte `index` of the map (from the origin): bytes of the volume past
    // those read are free (bitmap) or in use (FAT), those past the volume in use.
    uint8_t HeldByte(uint64_t index) const;
    // Whether cluster c (at or past the origin, before the end) is in use in a held map.
    bool Used(uint64_t cluster) const;

    std::vector<uint8_t> m_bits;
    uint64_t m_clusterCount = 0;
    uint64_t m_standInBytes = 0;
    bool m_held = false;
    bool m_fromBitmap = false;
};

}  // namespace NORV
