#include "FileSystem/CDRNtfsBitmap.h"

#include <algorithm>

namespace NORV {

CDRNtfsBitmap::CDRNtfsBitmap(std::vector<uint8_t> bytes, uint64_t clusterCount)
    : m_bytes(std::move(bytes)), m_clusterCount(std::min<uint64_t>(clusterCount, uint64_t(m_bytes.size()) * 8))
{
}

bool CDRNtfsBitmap::IsFree(uint64_t cluster) const
{
    return cluster < m_clusterCount && (m_bytes[cluster / 8] & (1u << (cluster % 8))) == 0;
}

uint8_t CDRNtfsBitmap::ByteOf(uint64_t cluster) const
{
    return cluster / 8 < m_bytes.size() ? m_bytes[cluster / 8] : 0xFF;
}

long long CDRNtfsBitmap::NextFree(uint64_t cluster) const
{
    for (uint64_t c = cluster + 1; c < m_clusterCount && c != 0;) {
        // A full byte holds no free cluster: skip to the next byte.
        if (c % 8 == 0 && m_bytes[c / 8] == 0xFF) {
            c += 8;
            continue;
        }
        if (IsFree(c)) return static_cast<long long>(c);
        ++c;
    }
    return -1;
}

uint64_t CDRNtfsBitmap::CountFree() const
{
    uint64_t used = 0;
    const uint64_t wholeBytes = m_clusterCount / 8;
    for (uint64_t i = 0; i < wholeBytes; ++i) used += static_cast<uint64_t>(__builtin_popcount(m_bytes[i]));
    for (uint64_t c = wholeBytes * 8; c < m_clusterCount; ++c) used += IsFree(c) ? 0 : 1;
    return m_clusterCount - used;
}

}  // namespace NORV
