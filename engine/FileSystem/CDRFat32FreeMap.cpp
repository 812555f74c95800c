/*
 * Builds a read-only free-cluster bitmap from a FAT32 allocation table and answers byte, cluster
 * and word queries on it. Build asks TableByte for each byte in turn. AllFree makes a map that
 * stores no bytes and reports every cluster in range as free. Byte, IsFree and ReadWord all read
 * either the stored bits or that all-free flag.
 */
#include "FileSystem/CDRFat32FreeMap.h"

#include "FileSystem/CDRFat32AllocationTable.h"
#include "FileSystem/CDRFreeClusterWalker.h"

namespace NORV {

namespace {

constexpr unsigned long long kFirstCluster = 2;
constexpr uint8_t kAllAllocated = 0xFF;
constexpr uint8_t kAllFree = 0x00;

// Cluster c is free when bit c % 8 of its byte is clear; for example, cluster 13 is bit 5 of byte
// 1.
bool BitClear(uint8_t byte, unsigned long long cluster) { return (byte & (1u << (cluster % 8))) == 0; }

}  // namespace

CDRFat32FreeMap::CDRFat32FreeMap(std::vector<uint8_t> bits, unsigned long long lengthBytes, bool allFree)
    : m_bits(std::move(bits)), m_lengthBytes(lengthBytes), m_allFree(allFree)
{
}

std::optional<uint8_t> CDRFat32FreeMap::TableByte(const CDRFat32AllocationTable& table, unsigned long long clusterCount,
                                                  unsigned long long index)
{
    // Clusters run from 2 to clusterCount + 1. With clusterCount 10, bytes 0 and 1 exist (11 / 8 =
    // 1) and index 2 gives nullopt. In byte 1, clusters 12 to 15 lie past cluster 11, so their
    // bits are set as allocated.
    const unsigned long long lastCluster = clusterCount + 1;
    if (index > lastCluster / 8) return std::nullopt;
    uint8_t byte = 0;
    for (unsigned long long bit = 0; bit < 8; ++bit) {
        const unsigned long long cluster = index * 8 + bit;
        if (cluster < kFirstCluster) continue;
        const std::optional<uint32_t> entry = cluster > lastCluster ? std::nullopt : table.Entry(cluster);
        if (!entry || !CDRFat32AllocationTable::IsFreeEntry(*entry)) byte = static_cast<uint8_t>(byte | (1u << bit));
    }
    return byte;
}

Fat32FreeMapPtr CDRFat32FreeMap::Build(const CDRFat32AllocationTable& table, unsigned long long clusterCount,
                                       unsigned long long lengthBytes)
{
    // A byte that TableByte cannot give keeps 0xFF, so when lengthBytes runs past the table its
    // clusters read as allocated.
    std::vector<uint8_t> bits(lengthBytes, kAllAllocated);
    for (unsigned long long index = 0; index < lengthBytes; ++index) {
        const std::optional<uint8_t> byte = TableByte(table, clusterCount, index);
        if (!byte) break;
        bits[index] = *byte;
    }
    return std::make_shared<const CDRFat32FreeMap>(std::move(bits), lengthBytes, false);
}

Fat32FreeMapPtr CDRFat32FreeMap::AllFree(unsigned long long lengthBytes)
{
    // No bytes are kept: Byte answers from m_allFree before it would index the empty m_bits.
    return std::make_shared<const CDRFat32FreeMap>(std::vector<uint8_t>(), lengthBytes, true);
}

std::optional<uint8_t> CDRFat32FreeMap::Byte(unsigned long long index) const
{
    if (index >= m_lengthBytes) return std::nullopt;
    return m_allFree ? kAllFree : m_bits[index];
}

std::optional<bool> CDRFat32FreeMap::IsFree(unsigned long long cluster) const
{
    const std::optional<uint8_t> byte = Byte(cluster / 8);
    if (!byte) return std::nullopt;
    return BitClear(*byte, cluster);
}

bool CDRFat32FreeMap::ReadWord(uint64_t index, uint64_t& bits) const
{
    // This always succeeds; the all-free map answers with zero bits and never reads its empty
    // vector.
    bits = m_allFree ? 0 : CDRFreeClusterWalker::WordOfBytes(m_bits, index);
    return true;
}

}  // namespace NORV
