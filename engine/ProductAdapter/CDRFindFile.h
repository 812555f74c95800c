// The search task (id 10): its thread runs the search by name, date and size
// (StartFindFileCall) and ends the walk early once the task is asked to stop.
#pragma once

#include "ProductAdapter/CDRAdapterTask.h"
#include "ProductAdapter/DRFileSearch.h"

namespace NORV {

class CDRFindFile final : public CDRAdapterTask {
public:
    CDRFindFile(const void* record, int length, CDRProductAdapter* adapter, DRAdapterWork work);
    int Execute() override;
};

// The work function: FindFiles with the fields of a tagFindFileShowListPara.
void StartFindFileCall(void* record, int length, CDRProductAdapter* adapter);

// The task kind's create function; null for a record shorter than
// tagFindFileShowListPara.
IDRTaskCtrl* CreateFindFileTask(CDRProductAdapter* adapter, void* para, int len);

// Runs the task's work on the calling thread as its search task: the stop
// test of that thread's walks reads the task's state meanwhile.
int RunAsSearchTask(CDRAdapterTask& task);
// The stop test of the calling thread's search task; never stops without one.
DRSearchStop CurrentSearchStop();

}  // namespace NORV
