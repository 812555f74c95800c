// How far a whole scan is, as one figure that only grows. A scan runs its
// passes one after another (the walk of each volume's metadata, then the
// carving of the range) and each counts in its own units, so their own
// figures start again at every pass. Here each pass has a share of the whole
// by the bytes it accounts for, and a pass's own count maps onto its share.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace NORV {

class CDRScanProgress {
public:
    // The passes before they run: the walk of each volume (the bytes its
    // files take), then the carving of carveBytes. Without a plan the
    // figures stay 0.
    void Plan(const std::vector<uint64_t>& walkBytes, uint64_t carveBytes);
    // The walk of the volume at this index of the plan starts; earlier passes count as done.
    void StartWalk(size_t volume);
    // A walk reports in its own units. A new count starts a part of the walk
    // (one volume's walk may read several structures one after another),
    // which takes what is left of the walk's share.
    void SetWalkCount(uint64_t count);
    void SetWalkLeft(uint64_t left);
    // The carving starts over its range, no larger than planned (a device
    // smaller than its volume says cuts it); every walk counts as done. A
    // scan that only walks starts an empty carving when its walks end.
    void StartCarve(uint64_t rangeBytes);
    // Reported by the carving alone: a volume found while carving may set
    // the task's own count for its walk, which is no part of this figure.
    void SetCarveLeft(uint64_t leftBytes);

    struct tagFigures {
        uint64_t total = 0;
        uint64_t done = 0;
    };
    // In bytes of the plan; done never goes back.
    tagFigures Figures() const;

private:
    void EnterLocked(size_t pass);
    void SetCountLocked(uint64_t count);
    void UpdateLocked();
    uint64_t PassStartLocked() const;
    bool CarvingLocked() const { return m_started && m_pass + 1 == m_passBytes.size(); }

    mutable std::mutex m_lock;
    std::vector<uint64_t> m_passBytes;  // the walks, then the carving
    size_t m_pass = 0;
    bool m_started = false;
    uint64_t m_partStart = 0;  // within the pass: where its current part began
    uint64_t m_count = 0;
    uint64_t m_left = 0;
    uint64_t m_done = 0;
};

}  // namespace NORV
