/*
 * Builds run lists a piece at a time. Append extends the last run or opens a new one,
 * FromClusterStarts passes each cluster through Append, and StartAt trims the front of the first
 * run.
 */
#include "FileSystemCommon/CDRSectorRuns.h"

namespace NORV {

void CDRSectorRuns::Append(std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, uint64_t firstSector, uint64_t sectors)
{
    if (sectors == 0) return;
    if (!runs.empty()) {
        tagSECTOR_OR_CLUSER_NODE& back = runs.back();
        // A last run of 0 sectors is never extended. For example, {100, 8} plus 8 sectors at 108
        // gives {100, 16}, while a piece at 109 opens a new run.
        if (back.sectorCount != 0 && back.startSector + back.sectorCount == firstSector &&
            back.sectorCount + sectors <= kMaxRunSectors) {
            back.sectorCount += sectors;
            return;
        }
    }
    runs.push_back({firstSector, sectors});
}

std::vector<tagSECTOR_OR_CLUSER_NODE> CDRSectorRuns::FromClusterStarts(const std::vector<unsigned long long>& starts,
                                                                       uint64_t sectorsPerCluster)
{
    std::vector<tagSECTOR_OR_CLUSER_NODE> runs;
    for (unsigned long long start : starts) Append(runs, start, sectorsPerCluster);
    return runs;
}

void CDRSectorRuns::StartAt(std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, uint64_t sector)
{
    if (runs.empty()) return;
    tagSECTOR_OR_CLUSER_NODE& first = runs.front();
    // For example, {100, 16} with sector 104 becomes {104, 12}. Sector 100 or sector 116 leaves
    // the run unchanged.
    if (sector <= first.startSector || sector - first.startSector >= first.sectorCount) return;
    first.sectorCount -= sector - first.startSector;
    first.startSector = sector;
}

}  // namespace NORV
