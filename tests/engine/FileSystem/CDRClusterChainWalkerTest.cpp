/*
 * Tests CDRClusterChainWalker against small cluster tables held in maps. Walk turns a chain into
 * runs of sectors, and CountClusters counts a chain's clusters up to a bound. Both take the
 * next-cluster lookup as a callable, so each case supplies its own table. The walker is built for
 * clusters 2 to 11, with SectorOf giving each cluster's first sector. The cases fix each way a
 * chain ends: a missing entry, a reserved or out-of-volume cluster, a repeat, or the sectors
 * wanted running out.
 */
#include "FileSystem/CDRClusterChainWalker.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace NORV {
namespace {

// Ten clusters (2 to 11) of four sectors, cluster c at sector 100 + 4 (c - 2).
constexpr unsigned long long kLastCluster = 11;
constexpr unsigned long long kClusterSectors = 4;
// What a cluster missing from a case's table leads to; being far past cluster 11, it ends every
// chain as an out-of-volume cluster.
constexpr unsigned long long kEnd = ~0ull;

// For example, cluster 7 starts at 100 + 5 * 4 = 120, which is why the jump case opens its second
// run there.
unsigned long long SectorOf(unsigned long long cluster) { return 100 + (cluster - 2) * kClusterSectors; }

using Runs = std::vector<std::pair<unsigned long long, unsigned long long>>;

TEST(CDRClusterChainWalkerTest, FollowsTheChainUntilItsEndOrItsFirstRepeat)
{
    struct Case {
        const char* why;
        std::map<unsigned long long, unsigned long long> table;  // cluster -> next; missing: end
        unsigned long long first;
        unsigned long long sectors;
        bool guardLoops;
        Runs runs;
    };
    // clang-format off
    const Case kCases[] = {
        {"adjacent clusters make one run", {{2, 3}, {3, 4}}, 2, 100, true, {{100, 12}}},
        {"a jump opens a run", {{2, 3}, {3, 7}}, 2, 100, true, {{100, 8}, {120, 4}}},
        {"the last cluster gives only the sectors still wanted", {{2, 3}, {3, 4}}, 2, 6, true, {{100, 6}}},
        {"a chain that loops back ends before the repeat", {{2, 5}, {5, 2}}, 2, 100, true, {{100, 4}, {112, 4}}},
        {"a cluster that names itself", {{5, 5}}, 5, 100, true, {{112, 4}}},
        {"a loop into the middle", {{2, 8}, {8, 9}, {9, 8}}, 2, 100, true, {{100, 4}, {124, 8}}},
        {"a cluster past the volume ends the chain", {{10, 11}, {11, 12}}, 10, 100, true, {{132, 8}}},
        {"a reserved cluster ends the chain", {{2, 1}}, 2, 100, true, {{100, 4}}},
        {"a first cluster outside the volume gives nothing", {}, 1, 100, true, {}},
        {"no sectors give nothing", {{2, 3}}, 2, 0, true, {}},
        {"without the guard a loop runs no longer than the volume has clusters", {{2, 3}, {3, 2}}, 2, 1000, false,
         {{100, 8}, {100, 8}, {100, 8}, {100, 8}, {100, 8}}},
    };
    // clang-format on
    const CDRClusterChainWalker walker(kLastCluster, kClusterSectors, &SectorOf);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // The lookup each case hands to the walker: an entry gives the next cluster, and a missing
        // one gives kEnd.
        const auto next = [&c](unsigned long long cluster) {
            const auto entry = c.table.find(cluster);
            return entry == c.table.end() ? kEnd : entry->second;
        };
        std::vector<tagSECTOR_OR_CLUSER_NODE> runs;
        // For example, the loop-into-the-middle case visits 2, 8 and 9, then stops because 8
        // repeats. Cluster 2 gives run {100, 4}, and clusters 8 and 9 are adjacent at 124 and 128,
        // so they merge into {124, 8}. Without the guard, 2 and 3 alternate until ten clusters,
        // the volume's count, give five runs of {100, 8}.
        walker.Walk(c.first, c.sectors, c.guardLoops, next, runs);
        Runs got;
        for (const tagSECTOR_OR_CLUSER_NODE& run : runs) got.emplace_back(run.startSector, run.sectorCount);
        EXPECT_EQ(got, c.runs);
    }
}

TEST(CDRClusterChainWalkerTest, CountsTheClustersOfAChainUpToItsBound)
{
    struct Case {
        const char* why;
        std::map<unsigned long long, unsigned long long> table;  // cluster -> next; missing: end
        unsigned long long first;
        unsigned long long maxClusters;
        unsigned long long count;
    };
    const Case kCases[] = {
        {"every cluster up to the end", {{2, 3}, {3, 7}}, 2, 100, 3},
        {"no more than the bound", {{2, 3}, {3, 4}, {4, 5}}, 2, 2, 2},
        {"a loop counts each cluster once", {{2, 8}, {8, 9}, {9, 8}}, 2, 100, 3},
        {"a cluster past the volume ends the chain", {{10, 11}, {11, 12}}, 10, 100, 2},
        {"a first cluster outside the volume counts nothing", {}, 12, 100, 0},
        {"a bound of none counts nothing", {{2, 3}}, 2, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        const auto next = [&c](unsigned long long cluster) {
            const auto entry = c.table.find(cluster);
            return entry == c.table.end() ? kEnd : entry->second;
        };
        // For example, {2 -> 3, 3 -> 7} counts 2, 3 and 7, then stops at the missing entry. First
        // cluster 12 is past cluster 11 and counts nothing.
        EXPECT_EQ(CDRClusterChainWalker::CountClusters(kLastCluster, c.first, c.maxClusters, next), c.count);
    }
}

}  // namespace
}  // namespace NORV
