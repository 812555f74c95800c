/*
 * Checks the two CDRSectorRuns helpers against tables of cases. FromClusterStarts merges cluster
 * start sectors that follow on one another into (start, count) runs, and Append adds one sector
 * piece to an existing run list. Pairs flattens the nodes so EXPECT_EQ can compare and print them.
 */
#include "FileSystemCommon/CDRSectorRuns.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace NORV {
namespace {

using Runs = std::vector<std::pair<unsigned long long, unsigned long long>>;

Runs Pairs(const std::vector<tagSECTOR_OR_CLUSER_NODE>& runs)
{
    Runs pairs;
    for (const tagSECTOR_OR_CLUSER_NODE& run : runs) pairs.emplace_back(run.startSector, run.sectorCount);
    return pairs;
}

TEST(CDRSectorRunsTest, MergesClusterListsIntoRuns)
{
    struct Case {
        const char* why;
        std::vector<unsigned long long> starts;
        unsigned long long sectorsPerCluster;
        Runs runs;
    };
    std::vector<unsigned long long> many;
    // 8192 back-to-back clusters of 8 sectors make 65536 sectors. With the 65535 cap, the first
    // run holds 8191 whole clusters (65528 sectors) and the last cluster opens a run at 1000 +
    // 65528.
    for (unsigned long long k = 0; k < 8192; ++k) many.push_back(1000 + 8 * k);
    const Case kCases[] = {
        {"one cluster", {100}, 8, {{100, 8}}},
        {"two in a row then a jump", {10, 18, 100}, 8, {{10, 16}, {100, 8}}},
        {"one sector a cluster", {100, 101, 200}, 1, {{100, 2}, {200, 1}}},
        {"runs stop at 65535 sectors", many, 8, {{1000, 65528}, {1000 + 65528, 8}}},
        {"nothing", {}, 8, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Pairs(CDRSectorRuns::FromClusterStarts(c.starts, c.sectorsPerCluster)), c.runs);
    }
}

TEST(CDRSectorRunsTest, AppendsPiecesOfAnyLength)
{
    struct Case {
        const char* why;
        Runs before;
        unsigned long long firstSector;
        unsigned long long sectors;
        Runs after;
    };
    // A piece extends the last run only if it starts at that run's end and the sum stays at most
    // 65535: {0, 65530} plus 5 reaches 65535, plus 6 opens a new run.
    const Case kCases[] = {
        {"the first piece opens a run", {}, 40, 3, {{40, 3}}},
        {"a short last piece of a cluster extends the run", {{40, 8}}, 48, 3, {{40, 11}}},
        {"a gap opens a new run", {{40, 8}}, 49, 8, {{40, 8}, {49, 8}}},
        {"a piece before the run's end opens a new run", {{40, 8}}, 44, 8, {{40, 8}, {44, 8}}},
        {"a run reaches 65535 sectors exactly", {{0, 65530}}, 65530, 5, {{0, 65535}}},
        {"one sector past 65535 opens a new run", {{0, 65530}}, 65530, 6, {{0, 65530}, {65530, 6}}},
        {"a piece of no sectors adds nothing", {{40, 8}}, 48, 0, {{40, 8}}},
        {"a range-form node is never extended", {{40, 0}}, 40, 8, {{40, 0}, {40, 8}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<tagSECTOR_OR_CLUSER_NODE> runs;
        // Builds the starting node list from the table's (start, count) pairs.
        for (const auto& run : c.before) runs.push_back({run.first, run.second});
        CDRSectorRuns::Append(runs, c.firstSector, c.sectors);
        EXPECT_EQ(Pairs(runs), c.after);
    }
}

}  // namespace
}  // namespace NORV
