// Two bits per cluster of an exFAT volume while its fast scan walks it: 1 a
// folder open on the walk's path (an entry naming it again is a loop and is
// not followed), 2 a data cluster of a live file. Each mark set counts down
// the scan task's remaining count, which was set to the number of clusters,
// so the marks are also the walk's progress.
#pragma once

#include <cstdint>
#include <vector>

namespace NORV {

class CDRTaskCtrl;

enum eExfatScanMark : uint8_t {
    kExfatMarkNone = 0,
    kExfatMarkOpenFolder = 1,
    kExfatMarkFileData = 2,
};

class CDRExfatScanMarks {
public:
    CDRExfatScanMarks() = default;

    // Marks for clusters 0 to clusterCount - 1, all clear; with a task, its
    // count and remaining count become clusterCount. No map for 0 clusters,
    // or when the map cannot be allocated: every mark reads 0 then.
    void Reset(unsigned long long clusterCount, CDRTaskCtrl* task);
    void Clear();

    // Ignored for a cluster outside the map or a value above 3.
    void Set(unsigned long long cluster, uint8_t value);
    uint8_t Get(unsigned long long cluster) const;
    unsigned long long ClusterCount() const { return m_clusterCount; }

private:
    std::vector<uint8_t> m_bits;
    unsigned long long m_clusterCount = 0;
    CDRTaskCtrl* m_task = nullptr;  // the driver holds it
};

}  // namespace NORV
