// A volume's allocation as bits, read 64 clusters at a time: bit k of word w
// stands for cluster Origin() + 64 w + k and is set when that cluster is in
// use. A map built in memory starts at cluster 0; one read from a table
// whose first entry is cluster 2 starts there.
#pragma once

#include <cstdint>

namespace NORV {

class IDRClusterBitmap {
public:
    virtual ~IDRClusterBitmap() = default;

    // The cluster of bit 0.
    virtual uint64_t Origin() const = 0;
    // The first cluster past the map; bits from there on are never asked for.
    virtual uint64_t EndCluster() const = 0;
    // Word `index`; false when its clusters cannot be read.
    virtual bool ReadWord(uint64_t index, uint64_t& bits) const = 0;
};

}  // namespace NORV
