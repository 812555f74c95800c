/*
 * Builds the cluster map from a read of the allocation bitmap or from the FAT entries, and Take
 * swaps each new copy in. IsFree and ReadByte number clusters from 0, while ReadWord numbers them
 * from Origin() in 64-bit words. HeldByte gives bytes past those read, or past the volume, their
 * default.
 */
#include "FileSystem/CDRExfatClusterMap.h"

#include <algorithm>

#include "FileSystemCommon/CDRExfatFatTable.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

uint64_t BitmapBytes(uint64_t clusterCount) { return (clusterCount + 7) / 8; }

}  // namespace

bool CDRExfatClusterMap::FromAllocationBitmap(const std::vector<uint8_t>& disk, uint64_t clusterCount)
{
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        // Only the bytes given are kept: the count comes from the boot sector
        // and may claim far more than the device holds.
        const size_t kept = static_cast<size_t>(std::min<uint64_t>(disk.size(), BitmapBytes(clusterCount)));
        // For example, 1000 clusters need 125 bytes; a 64-byte read keeps 64, and HeldByte answers
        // bytes 64 to 124 as free.
        std::vector<uint8_t> bits(disk.begin(), disk.begin() + static_cast<std::ptrdiff_t>(kept));
        return Take(bits, clusterCount, true);
    });
}

bool CDRExfatClusterMap::FromFat(CDRExfatFatTable& fat, uint64_t clusterCount)
{
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        // The claimed count can be far past the table read: only the entries
        // the table holds are looked at, the clusters past them stay in use.
        const uint64_t entries = fat.EntryCount();
        // Entries 0 and 1 describe no cluster. With 10 entries and 100 clusters, 8 clusters are
        // described, and clusters 10 to 101 read as in use.
        const uint64_t described = std::min(clusterCount, entries > kFirstCluster ? entries - kFirstCluster : 0);
        std::vector<uint8_t> bits(BitmapBytes(described), 0xFF);
        for (uint64_t i = 0; i < described; ++i) {
            uint32_t value = 1;
            // An entry that cannot be read counts as in use.
            if (fat.Entry(i + kFirstCluster, value) && value == 0) {
                bits[i / 8] = static_cast<uint8_t>(bits[i / 8] & ~(1u << (i % 8)));
            }
        }
        return Take(bits, clusterCount, false);
    });
}

bool CDRExfatClusterMap::Take(std::vector<uint8_t>& bits, uint64_t clusterCount, bool fromBitmap)
{
    // Only locals change before this swap, so a build that fails earlier leaves the previous map
    // in place.
    m_bits.swap(bits);
    m_clusterCount = clusterCount;
    m_standInBytes = 0;
    m_held = true;
    m_fromBitmap = fromBitmap;
    return true;
}

void CDRExfatClusterMap::AllFree(uint64_t clusterCount)
{
    Clear();
    m_standInBytes = (clusterCount + kFirstCluster + 7) / 8;
}

uint8_t CDRExfatClusterMap::HeldByte(uint64_t index) const
{
    if (index < m_bits.size()) return m_bits[index];
    if (index >= BitmapBytes(m_clusterCount)) return 0xFF;
    return m_fromBitmap ? 0 : 0xFF;
}

bool CDRExfatClusterMap::Used(uint64_t cluster) const
{
    const uint64_t bit = cluster - kFirstCluster;
    return (HeldByte(bit / 8) >> (bit % 8)) & 1;
}

bool CDRExfatClusterMap::ReadByte(uint64_t index, uint8_t& bits) const
{
    if (index >= ByteCount()) return false;
    bits = 0;
    if (!IsHeld()) return true;
    for (uint64_t k = 0; k < 8; ++k) {
        const uint64_t cluster = index * 8 + k;
        // Because the held map starts at cluster 2, byte 0 of this form puts clusters 0 and 1 in
        // bits 0 and 1, which are always set, and cluster 2 in bit 2, taken from held bit 0.
        const bool used = cluster < kFirstCluster || cluster >= EndCluster() || Used(cluster);
        if (used) bits = static_cast<uint8_t>(bits | (1u << k));
    }
    return true;
}

bool CDRExfatClusterMap::IsFree(uint64_t cluster) const
{
    if (!IsHeld()) return cluster / 8 < m_standInBytes;
    return cluster >= kFirstCluster && cluster < EndCluster() && !Used(cluster);
}

bool CDRExfatClusterMap::ReadWord(uint64_t index, uint64_t& bits) const
{
    bits = 0;
    if (!IsHeld()) return true;
    // Word 1 joins held bytes 8 to 15, which are clusters 66 to 129; no bound is checked because
    // HeldByte reads bytes past the volume as 0xFF.
    for (uint64_t k = 0; k < 8; ++k) bits |= static_cast<uint64_t>(HeldByte(index * 8 + k)) << (8 * k);
    return true;
}

void CDRExfatClusterMap::Clear()
{
    // Swapping with an empty vector releases the storage, which clear() would keep.
    std::vector<uint8_t>().swap(m_bits);
    m_clusterCount = 0;
    m_standInBytes = 0;
    m_held = false;
    m_fromBitmap = false;
}

}  // namespace NORV
