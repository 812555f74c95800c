// Where the MFT of an NTFS volume lies: its extents in table order (byte
// offset inside the table, first cluster, cluster count), the lowest and
// highest device sector they cover, and the device sector of any record
// number. Sector numbers count in the file system's sectors.
#pragma once

#include <cstdint>
#include <vector>

#include "FileSystemCommon/CDRMftRecord.h"

namespace NORV {

class CDRNtfsMftExtents {
public:
    static constexpr uint64_t kNone = ~0ull;

    // The volume's geometry: sector of cluster 0, sectors per cluster,
    // bytes per sector, record size.
    void SetGeometry(uint64_t cluster0Sector, uint64_t sectorsPerCluster, uint64_t bytesPerSector,
                     uint64_t recordBytes);

    bool Empty() const { return m_runs.empty(); }
    void Clear();
    // Appends an extent, widening the sector range; false (nothing kept)
    // for an extent whose sectors do not fit 64 bits.
    bool Add(const CLUSER_SECTOR_INDEX& run);
    uint64_t FirstSector() const { return m_firstSector; }
    uint64_t EndSector() const { return m_endSector; }
    // Bytes of the table the extents cover.
    uint64_t CoveredBytes() const;

    // The device sector of record `number`, kNone when the extents do not
    // cover it.
    uint64_t SectorOfRecord(uint64_t number);

private:
    uint64_t ClusterBytes() const { return m_sectorsPerCluster * m_bytesPerSector; }

    std::vector<CLUSER_SECTOR_INDEX> m_runs;
    uint64_t m_firstSector = kNone;
    uint64_t m_endSector = 0;
    uint64_t m_cluster0Sector = 0;
    uint64_t m_sectorsPerCluster = 0;
    uint64_t m_bytesPerSector = 0;
    uint64_t m_recordBytes = 0;
    size_t m_hint = 0;  // the extent the last look-up found
};

}  // namespace NORV
