// The sector runs that hold a file's data from its first cluster on, one
// cluster after another as the volume's table (or its free-cluster map)
// names the next. The table comes from a disk and may be hostile: the walk
// ends at a cluster outside the volume, at one it has already met (when the
// caller asks for the guard), and after as many steps as the volume has
// clusters.
#pragma once

#include <functional>
#include <vector>

#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

class CDRClusterChainWalker {
public:
    // The cluster after `cluster`; anything outside the volume ends the walk.
    using NextCluster = std::function<unsigned long long(unsigned long long cluster)>;
    using SectorOfCluster = std::function<unsigned long long(unsigned long long cluster)>;

    // Clusters 2 to lastCluster are the volume's, each of sectorsPerCluster sectors.
    CDRClusterChainWalker(unsigned long long lastCluster, unsigned long long sectorsPerCluster,
                          SectorOfCluster sectorOf);

    bool IsInside(unsigned long long cluster) const { return Inside(m_lastCluster, cluster); }
    // Appends the runs of `sectors` sectors from cluster `first` on; the last
    // cluster gives only the sectors still wanted. guardLoops ends the walk at
    // a cluster met before (a free-cluster walk only moves forward).
    void Walk(unsigned long long first, unsigned long long sectors, bool guardLoops, const NextCluster& next,
              std::vector<tagSECTOR_OR_CLUSER_NODE>& runs) const;
    // How many clusters the chain from `first` holds, at most maxClusters; a
    // chain that comes back to a cluster it has met ends there.
    static unsigned long long CountClusters(unsigned long long lastCluster, unsigned long long first,
                                            unsigned long long maxClusters, const NextCluster& next);

private:
    static constexpr unsigned long long kFirstCluster = 2;

    static bool Inside(unsigned long long lastCluster, unsigned long long cluster)
    {
        return cluster >= kFirstCluster && cluster <= lastCluster;
    }
    // Hands `take` each cluster of the chain from `first` on until it answers
    // false or the chain leaves clusters 2 to lastCluster.
    static void Follow(unsigned long long lastCluster, unsigned long long first, bool guardLoops,
                       const NextCluster& next, const std::function<bool(unsigned long long cluster)>& take);

    unsigned long long m_lastCluster;
    unsigned long long m_sectorsPerCluster;
    SectorOfCluster m_sectorOf;
};

}  // namespace NORV
