#include "FileSystem/CDRNtfsBitmap.h"

#include <algorithm>

#include "FileSystem/CDRFreeClusterWalker.h"

namespace NORV {

CDRNtfsBitmap::CDRNtfsBitmap(std::vector<uint8_t> bytes, uint64_t clusterCount)
    : m_bytes(std::move(bytes)), m_clusterCount(std::min<uint64_t>(clusterCount, uint64_t(m_bytes.size()) * 8))
{
}

bool CDRNtfsBitmap::IsFree(uint64_t cluster) const
{
    return cluster < m_clusterCount && (m_bytes[cluster / 8] & (1u << (cluster % 8))) == 0;
}

long long CDRNtfsBitmap::NextFree(uint64_t cluster) const
{
    long long found = -1;
    // The cluster after ~0 would wrap round to cluster 0.
    if (cluster + 1 == 0) return found;
    CDRFreeClusterWalker::ForEachFree(*this, cluster + 1, m_clusterCount, 1,
                                      [&](uint64_t free) { found = static_cast<long long>(free); });
    return found;
}

uint64_t CDRNtfsBitmap::CountFree() const
{
    // Counted in one-byte clusters, the number of free bytes is the number of free clusters.
    return CDRFreeClusterWalker::CountFreeBytes(*this, 0, m_clusterCount, 0, 1).value_or(0);
}

bool CDRNtfsBitmap::ReadWord(uint64_t index, uint64_t& bits) const
{
    bits = CDRFreeClusterWalker::WordOfBytes(m_bytes, index);
    return true;
}

}  // namespace NORV
