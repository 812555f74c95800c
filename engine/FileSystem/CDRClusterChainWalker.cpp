/*
 * Follows a cluster chain one next() call at a time and hands each cluster to a callback until the
 * callback declines or the chain leaves the volume. Walk turns those clusters into sector runs,
 * and CountClusters counts them. A range set made for each walk remembers the clusters already
 * met, so a chain that loops back ends instead of repeating.
 */
#include "FileSystem/CDRClusterChainWalker.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

#include "FileSystemCommon/CDRSectorRuns.h"

namespace NORV {

namespace {

// Clusters already met on one chain, as ranges, so that a chain that comes
// back to one of its clusters ends; one map node per fragment, not per cluster.
class CChainRanges {
public:
    bool Visit(unsigned long long cluster)
    {
        // The range just before upper_bound is the only one that can start at or below cluster, so
        // the cluster was met if it is at or below that range's last. With ranges {2..4, 10..11},
        // visiting 3 finds 2..4 and the chain ends.
        auto next = m_ranges.upper_bound(cluster);
        if (next != m_ranges.begin() && cluster <= std::prev(next)->second) return false;
        // A cluster right after the last one added grows that range instead of adding a node, so a
        // contiguous chain 2, 3, 4 stays one node.
        if (m_current != m_ranges.end() && m_current->second + 1 == cluster) {
            m_current->second = cluster;
        } else {
            m_current = m_ranges.emplace(cluster, cluster).first;
        }
        return true;
    }

private:
    std::map<unsigned long long, unsigned long long> m_ranges;  // first -> last cluster
    std::map<unsigned long long, unsigned long long>::iterator m_current = m_ranges.end();
};

}  // namespace

CDRClusterChainWalker::CDRClusterChainWalker(unsigned long long lastCluster, unsigned long long sectorsPerCluster,
                                             SectorOfCluster sectorOf)
    : m_lastCluster(lastCluster), m_sectorsPerCluster(sectorsPerCluster), m_sectorOf(std::move(sectorOf))
{
}

void CDRClusterChainWalker::Walk(unsigned long long first, unsigned long long sectors, bool guardLoops,
                                 const NextCluster& next, std::vector<tagSECTOR_OR_CLUSER_NODE>& runs) const
{
    if (sectors == 0 || m_sectorsPerCluster == 0) return;
    unsigned long long left = sectors;
    Follow(m_lastCluster, first, guardLoops, next, [&](unsigned long long cluster) {
        // The last cluster gives only the sectors still wanted. For 20 sectors at 8 per cluster,
        // the walk takes 8, 8 and then 4, and it stops when left reaches 0.
        const unsigned long long take = std::min(m_sectorsPerCluster, left);
        CDRSectorRuns::Append(runs, m_sectorOf(cluster), take);
        left -= take;
        return left > 0;
    });
}

unsigned long long CDRClusterChainWalker::CountClusters(unsigned long long lastCluster, unsigned long long first,
                                                        unsigned long long maxClusters, const NextCluster& next)
{
    unsigned long long count = 0;
    if (maxClusters == 0) return 0;
    Follow(lastCluster, first, true, next, [&](unsigned long long) { return ++count < maxClusters; });
    return count;
}

void CDRClusterChainWalker::Follow(unsigned long long lastCluster, unsigned long long first, bool guardLoops,
                                   const NextCluster& next, const std::function<bool(unsigned long long cluster)>& take)
{
    if (!Inside(lastCluster, first)) return;
    CChainRanges visited;
    unsigned long long cluster = first;
    // No chain holds more clusters than the volume.
    for (unsigned long long steps = lastCluster - 1; steps > 0; --steps) {
        // The loop check comes before take, so a repeated cluster is never handed on.
        if (guardLoops && !visited.Visit(cluster)) return;
        if (!take(cluster)) return;
        cluster = next(cluster);
        if (!Inside(lastCluster, cluster)) return;
    }
}

}  // namespace NORV
