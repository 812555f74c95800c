// The free-cluster bitmap of a FAT32 volume, built once from its allocation
// table: bit c % 8 of byte c / 8 belongs to cluster c, set when allocated.
// Bits 0 and 1 (no clusters) stay clear; bits past the last cluster are set,
// so nothing is ever laid past the volume. Never changed after building.
//
// The walks over free clusters read bytes through a ByteSource, so that the
// same walk serves the bitmap and, without one, the allocation table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace NORV {

class CDRFat32AllocationTable;
class CDRFat32FreeMap;
using Fat32FreeMapPtr = std::shared_ptr<const CDRFat32FreeMap>;

class CDRFat32FreeMap {
public:
    // Byte `index` of a map (clusters 8 * index to 8 * index + 7), nullopt past its end.
    using ByteSource = std::function<std::optional<uint8_t>(unsigned long long index)>;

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

    // Where `length` bytes laid over free clusters from cluster `first` end:
    // the cluster and the bytes taken from it. nullopt when the map ends first.
    struct tagRunEnd {
        unsigned long long cluster;
        unsigned long long bytesInCluster;
    };
    static std::optional<tagRunEnd> FindRunEnd(const ByteSource& bytes, unsigned long long first,
                                               unsigned long long length, unsigned long long clusterBytes);
    // Bytes of free clusters from cluster `first` (whole) up to cluster `last`,
    // of which only `lastBytes` count; clusters past the map's end are not free.
    static std::optional<unsigned long long> CountFreeBytes(const ByteSource& bytes, unsigned long long first,
                                                            unsigned long long last, unsigned long long lastBytes,
                                                            unsigned long long clusterBytes);

    CDRFat32FreeMap(std::vector<uint8_t> bits, unsigned long long lengthBytes, bool allFree);

private:
    std::vector<uint8_t> m_bits;
    unsigned long long m_lengthBytes;
    bool m_allFree;
};

}  // namespace NORV
