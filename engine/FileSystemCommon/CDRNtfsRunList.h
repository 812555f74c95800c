// The run list of a non-resident NTFS attribute ("NTFS on-disk format":
// mapping pairs). Each run starts with a header byte whose low nibble is the
// size of the length field and whose high nibble is the size of the signed
// cluster delta; a header of 0 ends the list.
#pragma once

#include <cstdint>
#include <vector>

#include "ByteSpan.h"

namespace NORV {

struct tagNTFS_RUN {
    uint64_t firstCluster;  // LCN; a sparse run keeps the previous run's start
    uint64_t lengthClusters;
    bool sparse;  // no offset field: the run has no clusters on disk
};

class CDRNtfsRunList {
public:
    // Decodes the runs that start at `offset` of `record`, reading no more
    // than `budgetBytes` run-list bytes (nothing for a budget of 0 or less).
    // Stops at the first bad header, at a start cluster below 0, once
    // `needClusters` were emitted or once the bytes covered pass
    // `allocatedBytes`.
    static std::vector<tagNTFS_RUN> Decode(ByteSpan record, uint64_t offset, int64_t budgetBytes, uint64_t needClusters,
                                           uint64_t allocatedBytes, uint64_t clusterBytes);

    // Sums the run lengths until the sum reaches `limitClusters`; 0 when the
    // list is empty or starts outside the record.
    static uint64_t SumLengths(ByteSpan record, uint64_t offset, int64_t budgetBytes, uint64_t limitClusters);

    // The first run's offset field read unsigned; false without a valid first run.
    static bool FirstOffset(ByteSpan record, uint64_t offset, int64_t budgetBytes, uint64_t& cluster);

private:
    struct tagRawRun {
        uint64_t length;
        int64_t delta;
        uint64_t unsignedDelta;
        unsigned offsetBytes;
        uint64_t size;  // bytes of the run, header included
    };
    // The run at `at`, or false when it is the end or damaged.
    static bool ReadRun(ByteSpan record, uint64_t at, uint64_t end, tagRawRun& run);
};

}  // namespace NORV
