// The cluster allocation bitmap of an NTFS volume ($Bitmap) held whole in
// memory: one bit per cluster, bit c mod 8 of byte c / 8, a set bit an
// allocated cluster. Its origin is cluster 0. Clusters past the bitmap or the
// volume count as allocated; the walks over it are CDRFreeClusterWalker's.
#pragma once

#include <cstdint>
#include <vector>

#include "FileSystem/IDRClusterBitmap.h"

namespace NORV {

class CDRNtfsBitmap : public IDRClusterBitmap {
public:
    CDRNtfsBitmap() = default;
    CDRNtfsBitmap(std::vector<uint8_t> bytes, uint64_t clusterCount);

    bool Empty() const { return m_bytes.empty(); }
    uint64_t ClusterCount() const { return m_clusterCount; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    bool IsFree(uint64_t cluster) const;
    // The first free cluster after `cluster`, or -1.
    long long NextFree(uint64_t cluster) const;
    uint64_t CountFree() const;

    uint64_t Origin() const override { return 0; }
    uint64_t EndCluster() const override { return m_clusterCount; }
    // Always readable: the bitmap is in memory.
    bool ReadWord(uint64_t index, uint64_t& bits) const override;

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_clusterCount = 0;  // clusters that both the volume and the bitmap hold
};

}  // namespace NORV
