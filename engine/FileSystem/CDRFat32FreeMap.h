// The free-cluster bitmap of a FAT32 volume, built once from its allocation
// table: bit c % 8 of byte c / 8 belongs to cluster c, set when allocated.
// Bits 0 and 1 (no clusters) stay clear; bits past the last cluster are set,
// so nothing is ever laid past the volume. Never changed after building.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "FileSystem/IDRClusterBitmap.h"

namespace NORV {

class CDRFat32AllocationTable;
class CDRFat32FreeMap;
using Fat32FreeMapPtr = std::shared_ptr<const CDRFat32FreeMap>;

class CDRFat32FreeMap : public IDRClusterBitmap {
public:
    // lengthBytes: one bit per table entry plus two. Throws std::bad_alloc.
    static Fat32FreeMapPtr Build(const CDRFat32AllocationTable& table, unsigned long long clusterCount,
                                 unsigned long long lengthBytes);
    // Every cluster free: the stand-in when the table is unusable or the map cannot be allocated.
    static Fat32FreeMapPtr AllFree(unsigned long long lengthBytes);
    // A byte of the table's verdicts, built on the fly (clusters the table cannot tell count as allocated).
    static std::optional<uint8_t> TableByte(const CDRFat32AllocationTable& table, unsigned long long clusterCount,
                                            unsigned long long index);

    bool IsAllFree() const { return m_allFree; }
    unsigned long long LengthBytes() const { return m_lengthBytes; }
    std::optional<uint8_t> Byte(unsigned long long index) const;
    // nullopt when the cluster lies past the map.
    std::optional<bool> IsFree(unsigned long long cluster) const;

    uint64_t Origin() const override { return 0; }
    uint64_t EndCluster() const override { return m_lengthBytes * 8; }
    bool ReadWord(uint64_t index, uint64_t& bits) const override;

    CDRFat32FreeMap(std::vector<uint8_t> bits, unsigned long long lengthBytes, bool allFree);

private:
    std::vector<uint8_t> m_bits;
    unsigned long long m_lengthBytes;
    bool m_allFree;
};

}  // namespace NORV
