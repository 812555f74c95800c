#include "FakeFileSystemDrv.h"

#include <chrono>

using namespace NORV;

CFakeFileSystemDrv::CFakeFileSystemDrv(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task)
    : CDRRawFastScan(fileSystem, dataManager, task)
{
}

void CFakeFileSystemDrv::SetRange(unsigned long long start, unsigned long long end)
{
    m_start = start;
    m_end = end;
}

void CFakeFileSystemDrv::HoldRebuild()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_hold = true;
}

void CFakeFileSystemDrv::ReleaseRebuild()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_hold = false;
    }
    // Notifies after the lock is dropped, so a woken Rebuild can take the lock at once.
    m_changed.notify_all();
}

bool CFakeFileSystemDrv::WaitRebuildStarted(unsigned ms)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // m_rebuilding is true only while a rebuild is blocked or running, so a rebuild that already
    // finished leaves this to time out.
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_rebuilding; });
}

int CFakeFileSystemDrv::InsertParserNode(IDRFileNode*)
{
    // The node itself is ignored; only how many were offered is counted.
    ++m_offered;
    return m_answer;
}

void CFakeFileSystemDrv::InsertListFileInfo(FILE_NODE_INFO** entries, int count)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (int i = 0; i < count; ++i) {
        // Null entries are skipped; a null list with a nonzero count would be dereferenced.
        if (entries[i]) m_records.emplace_back(entries[i]->index, entries[i]->parentIndex);
    }
}

int CFakeFileSystemDrv::Rebuild()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_rebuilding = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_hold; });
    m_rebuilding = false;
    ++m_rebuilds;
    return 0;
}

int CFakeFileSystemDrv::EndRebuild()
{
    ++m_endRebuilds;
    return 0;
}

int CFakeFileSystemDrv::GetStartEnd(unsigned long long& start, unsigned long long& end)
{
    start = m_start;
    end = m_end;
    return 0;
}

int CFakeFileSystemDrv::GetPhysicalMaxMin(unsigned long long& start, unsigned long long& end)
{
    // The physical range is the same as the scripted logical range.
    return GetStartEnd(start, end);
}

std::vector<std::pair<unsigned long long, unsigned long long>> CFakeFileSystemDrv::Records() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records;
}

CDRRefPtr<CFakeFileSystemDrv> MakeFakeDriver(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task)
{
    return CDRRefPtr<CFakeFileSystemDrv>::Adopt(new CFakeFileSystemDrv(fileSystem, dataManager, task));
}
