// The free-space walks of the carver over a volume's allocation bits: where
// a length laid over free clusters ends, how many free bytes lie between two
// places, and which clusters are free. Each reads the bits a word at a time,
// so a word of used clusters is passed over in one step; clusters below the
// map's origin count as in use, and nothing past its end is free.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "FileSystem/IDRClusterBitmap.h"

namespace NORV {

class CDRFreeClusterWalker {
public:
    struct tagRunEnd {
        uint64_t cluster;
        uint64_t bytesInCluster;
    };

    // Where `length` bytes laid over free clusters from cluster `first` end:
    // the cluster and the bytes taken from it. nullopt when the map ends first
    // or cannot be read.
    static std::optional<tagRunEnd> FindRunEnd(const IDRClusterBitmap& bits, uint64_t first, uint64_t length,
                                               uint64_t clusterBytes);
    // Bytes of free clusters from cluster `first` (whole) up to cluster `last`,
    // of which only `lastBytes` count. nullopt when the map cannot be read.
    static std::optional<uint64_t> CountFreeBytes(const IDRClusterBitmap& bits, uint64_t first, uint64_t last,
                                                  uint64_t lastBytes, uint64_t clusterBytes);
    // Hands the free clusters from `first` up to (not including) `stop`, at
    // most `most` of them, to `take` in order; their number, or nullopt when
    // the map cannot be read.
    static std::optional<uint64_t> ForEachFree(const IDRClusterBitmap& bits, uint64_t first, uint64_t stop,
                                               uint64_t most, const std::function<void(uint64_t cluster)>& take);
    // Whether every cluster from `first` to `last`, both included, is free;
    // nullopt when the map cannot be read.
    static std::optional<bool> AllFree(const IDRClusterBitmap& bits, uint64_t first, uint64_t last);
    // Word `index` of a map kept as bytes (bit c % 8 of byte c / 8); bytes
    // past the end read as in use.
    static uint64_t WordOfBytes(const std::vector<uint8_t>& bytes, uint64_t index);
};

}  // namespace NORV
