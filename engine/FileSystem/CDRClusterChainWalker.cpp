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
        auto next = m_ranges.upper_bound(cluster);
        if (next != m_ranges.begin() && cluster <= std::prev(next)->second) return false;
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
    if (sectors == 0 || m_sectorsPerCluster == 0 || !IsInside(first)) return;
    CChainRanges visited;
    unsigned long long cluster = first;
    unsigned long long left = sectors;
    // No chain holds more clusters than the volume.
    for (unsigned long long steps = m_lastCluster - 1; steps > 0; --steps) {
        if (guardLoops && !visited.Visit(cluster)) return;
        const unsigned long long take = std::min(m_sectorsPerCluster, left);
        CDRSectorRuns::Append(runs, m_sectorOf(cluster), take);
        left -= take;
        if (left == 0) return;
        cluster = next(cluster);
        if (!IsInside(cluster)) return;
    }
}

}  // namespace NORV
