// The recovery task (id 3): its thread runs one recovery (StartRecoverCall)
// over a copy of the page's parameter record. A stop request is passed to the
// running recovery, which honours it between files and between blocks.
#pragma once

#include "ProductAdapter/CDRAdapterTask.h"
#include "ProductAdapter/DRRecoverRecords.h"

namespace NORV {

class CDRRecoverFile final : public CDRAdapterTask {
public:
    CDRRecoverFile(const tagSTARTRECOVERPARA& para, CDRProductAdapter* adapter);

    bool StopTask() override;
    bool ForceExitTask() override;
    bool PauseTask() override;
    bool ResumeTask() override;
    // A recovery that failed (no usable destination, missing input) ends
    // the task as failed.
    int Execute() override;

private:
    // What the task's record copy points at; it lives as long as the task.
    struct tagRecoverJob {
        tagSTARTRECOVERPARA para;
        long long result = 0;
    };
    static void Run(void* record, int length, CDRProductAdapter* adapter);
    void RequestStop();

    CDRProductAdapter* m_recoverAdapter;
    tagRecoverJob m_job;
};

// The create function of the recovery kind: copies the record's counters
// into the adapter's recovery state and starts the task.
IDRTaskCtrl* CreateRecoverTask(CDRProductAdapter* adapter, void* para, int len);

// The work function: the adapter's RecoverFile over the record's tree root
// (or result list, or its one file); its result, -1 without an adapter, or
// without a tree for a selection to walk.
long long StartRecoverCall(const tagSTARTRECOVERPARA& para, CDRProductAdapter* adapter);

}  // namespace NORV
