// The rebuild task (id 12): waits for the scan task to end, then has the
// adapter fill the result trees (RebuildFiles).
#pragma once

#include "Common/CDRRefPtr.h"
#include "Common/CDRTaskCtrl.h"

namespace NORV {

class CDRProductAdapter;

class CDRRebuildData final : public CDRTaskCtrl {
public:
    // Holds a reference of the scan task it waits for; runs at once.
    CDRRebuildData(CDRProductAdapter* adapter, IDRTaskCtrl* scanTask);

    int Execute() override;

    IDRTaskCtrl* GetScanTask() const { return m_scanTask.Get(); }
    // Whether the scan task has ended (finished, failed or forced to exit).
    static bool ScanEnded(IDRTaskCtrl* scanTask);

private:
    CDRProductAdapter* m_adapter;
    CDRRefPtr<IDRTaskCtrl> m_scanTask;
};

}  // namespace NORV
