// Sector runs built a piece at a time, for the run-list streams of the file
// systems: a piece that starts where the last run ends extends that run
// while it stays within kMaxRunSectors sectors, otherwise it opens a new one.
#pragma once

#include <cstdint>
#include <vector>

#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

class CDRSectorRuns {
public:
    // The longest run the volumes merge pieces into.
    static constexpr uint64_t kMaxRunSectors = 0xFFFF;

    // Adds `sectors` sectors from firstSector; a piece of no sectors adds nothing.
    static void Append(std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, uint64_t firstSector, uint64_t sectors);
    // Runs over whole clusters given by their first sectors, in file order.
    static std::vector<tagSECTOR_OR_CLUSER_NODE> FromClusterStarts(const std::vector<unsigned long long>& starts,
                                                                   uint64_t sectorsPerCluster);
    // Drops the sectors of the first run before `sector`, where a file found
    // by its content starts inside the first cluster; nothing when the
    // sector lies outside that run.
    static void StartAt(std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, uint64_t sector);
};

}  // namespace NORV
