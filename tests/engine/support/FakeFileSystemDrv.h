// A driver whose answers a test scripts: the answer to each offered node,
// its range, readiness and completeness; it counts rebuilds and can hold a
// rebuild until the test lets it go. It stands on a raw range of the given
// file system, whose type code is the type the driver reports.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "Scaner/CDRRawFastScan.h"

class CFakeFileSystemDrv : public NORV::CDRRawFastScan {
public:
    CFakeFileSystemDrv(NORV::IDRFileSystem* fileSystem, NORV::IDRDataManager* dataManager, NORV::IDRTaskCtrl* task);

    void SetRange(unsigned long long start, unsigned long long end);
    void SetAnswer(int answer) { m_answer = answer; }
    void SetReady(bool ready) { m_ready = ready; }
    void SetComplete(bool complete) { m_complete = complete; }
    // The next rebuilds wait until ReleaseRebuild.
    void HoldRebuild();
    void ReleaseRebuild();
    // Waits until a rebuild has started; false after `ms`.
    bool WaitRebuildStarted(unsigned ms);

    int InsertParserNode(NORV::IDRFileNode* node) override;
    void InsertListFileInfo(NORV::FILE_NODE_INFO** entries, int count) override;
    int Rebuild() override;
    int EndRebuild() override;
    bool IsReady() override { return m_ready; }
    bool IsComplete() override { return m_complete; }
    int GetStartEnd(unsigned long long& start, unsigned long long& end) override;
    int GetPhysicalMaxMin(unsigned long long& start, unsigned long long& end) override;

    int Offered() const { return m_offered; }
    int Rebuilds() const { return m_rebuilds; }
    int EndRebuilds() const { return m_endRebuilds; }
    // (index, parent index) of the records handed over.
    std::vector<std::pair<unsigned long long, unsigned long long>> Records() const;

private:
    std::atomic<int> m_answer{0};
    std::atomic<bool> m_ready{true};
    std::atomic<bool> m_complete{false};
    std::atomic<unsigned long long> m_start{0};
    std::atomic<unsigned long long> m_end{0};
    std::atomic<int> m_offered{0};
    std::atomic<int> m_rebuilds{0};
    std::atomic<int> m_endRebuilds{0};
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_hold = false;
    bool m_rebuilding = false;
    std::vector<std::pair<unsigned long long, unsigned long long>> m_records;
};

// A driver with one reference over the given file system.
NORV::CDRRefPtr<CFakeFileSystemDrv> MakeFakeDriver(NORV::IDRFileSystem* fileSystem, NORV::IDRDataManager* dataManager,
                                                   NORV::IDRTaskCtrl* task);
