/*
 * Maps MFT record numbers to device sectors from extents appended in table order, using the
 * geometry given to SetGeometry; Add needs that geometry first, since it rejects extents while
 * sectors per cluster is zero. Clear drops extents, range and hint but keeps the geometry.
 */
#include "Scaner/CDRNtfsMftExtents.h"

namespace NORV {

void CDRNtfsMftExtents::SetGeometry(uint64_t cluster0Sector, uint64_t sectorsPerCluster, uint64_t bytesPerSector,
                                    uint64_t recordBytes)
{
    m_cluster0Sector = cluster0Sector;
    m_sectorsPerCluster = sectorsPerCluster;
    m_bytesPerSector = bytesPerSector;
    m_recordBytes = recordBytes;
}

void CDRNtfsMftExtents::Clear()
{
    m_runs.clear();
    m_firstSector = kNone;
    m_endSector = 0;
    m_hint = 0;
}

bool CDRNtfsMftExtents::Add(const CLUSER_SECTOR_INDEX& run)
{
    if (m_sectorsPerCluster == 0 || run.firstCluster < 0) return false;
    uint64_t start = 0, length = 0, end = 0;
    // Each step is checked: cluster 100 at 8 sectors per cluster with cluster 0 at sector 63
    // starts at 863, and 4 clusters end at 895.
    if (__builtin_mul_overflow(static_cast<uint64_t>(run.firstCluster), m_sectorsPerCluster, &start) ||
        __builtin_add_overflow(start, m_cluster0Sector, &start) ||
        __builtin_mul_overflow(static_cast<uint64_t>(run.clusterCount), m_sectorsPerCluster, &length) ||
        __builtin_add_overflow(start, length, &end)) {
        return false;
    }
    m_runs.push_back(run);
    if (start < m_firstSector) m_firstSector = start;
    if (end > m_endSector) m_endSector = end;
    return true;
}

uint64_t CDRNtfsMftExtents::CoveredBytes() const
{
    if (m_runs.empty()) return 0;
    const CLUSER_SECTOR_INDEX& last = m_runs.back();
    // Taken from the last extent alone, so it holds only while extents arrive in table order;
    // clamped to 64 bits.
    unsigned __int128 end = static_cast<unsigned __int128>(last.clusterCount) * ClusterBytes() + last.offsetBytes;
    return end > ~0ull ? ~0ull : static_cast<uint64_t>(end);
}

uint64_t CDRNtfsMftExtents::SectorOfRecord(uint64_t number)
{
    if (m_runs.empty() || m_recordBytes == 0 || m_bytesPerSector == 0) return kNone;
    const uint64_t end = CoveredBytes();
    // Numbers past the covered bytes give kNone, which also keeps number times record size from
    // overflowing.
    if (number >= end / m_recordBytes) return kNone;
    const uint64_t offset = number * m_recordBytes;
    // A hint left past the end, as after Clear, restarts at the first extent.
    if (m_hint >= m_runs.size()) m_hint = 0;
    // Look-ups mostly ask for the next record: start where the last one ended.
    while (m_hint > 0 && offset < m_runs[m_hint].offsetBytes) --m_hint;
    while (m_hint + 1 < m_runs.size() && offset >= m_runs[m_hint + 1].offsetBytes) ++m_hint;
    const CLUSER_SECTOR_INDEX& run = m_runs[m_hint];
    const unsigned __int128 runEnd =
        static_cast<unsigned __int128>(run.clusterCount) * ClusterBytes() + run.offsetBytes;
    // An offset in a gap between extents gives kNone and resets the hint.
    if (offset < run.offsetBytes || offset >= runEnd) {
        m_hint = 0;
        return kNone;
    }
    // With cluster 0 at sector 0, a run at cluster 10, 8 sectors per cluster and 512-byte sectors,
    // offset 4096 into the run gives 80 + 8 = 88.
    const unsigned __int128 sector = m_cluster0Sector +
                                     static_cast<unsigned __int128>(run.firstCluster) * m_sectorsPerCluster +
                                     (offset - run.offsetBytes) / m_bytesPerSector;
    // A sector that reaches kNone is reported as kNone.
    return sector >= kNone ? kNone : static_cast<uint64_t>(sector);
}

}  // namespace NORV
