#include "ProductAdapter/CDRRebuildData.h"

#include "ProductAdapter/CDRProductAdapter.h"
#include "TarskBased/TarskTime.h"

namespace NORV {

namespace {

constexpr unsigned int kScanPollMs = 100;

}  // namespace

CDRRebuildData::CDRRebuildData(CDRProductAdapter* adapter, IDRTaskCtrl* scanTask)
    : m_adapter(adapter), m_scanTask(CDRRefPtr<IDRTaskCtrl>::Share(scanTask))
{
    ResumeTask();
    TarskBased_Sleep(1);
}

bool CDRRebuildData::ScanEnded(IDRTaskCtrl* scanTask)
{
    const int state = scanTask->GetState();
    return state == kTaskFinished || state == kTaskFailed || state == kTaskForcedExit;
}

int CDRRebuildData::Execute()
{
    if (!m_adapter || !m_scanTask) return -1;
    // The scan's thread end wakes the wait at once; the state is read again
    // every 100 ms for a scan that ends without its thread ending.
    while (!ScanEnded(m_scanTask.Get())) {
        if (GetState() == kTaskForcedExit) return 0;
        m_scanTask->Wait(kScanPollMs);
    }
    m_adapter->RebuildFiles(this);
    return 0;
}

}  // namespace NORV
