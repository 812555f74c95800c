// The filter search task (id 11): its thread runs the filter search
// (StartFindFileNewCall) and ends the walk early once the task is asked to stop.
#pragma once

#include "ProductAdapter/CDRAdapterTask.h"

namespace NORV {

class CDRFindFileNew final : public CDRAdapterTask {
public:
    CDRFindFileNew(const void* record, int length, CDRProductAdapter* adapter, DRAdapterWork work);
    int Execute() override;
};

// The work function: FindFilesNew with the fields of a tagFindFileNewShowListPara.
void StartFindFileNewCall(void* record, int length, CDRProductAdapter* adapter);

// The task kind's create function; null for a record shorter than
// tagFindFileNewShowListPara.
IDRTaskCtrl* CreateFindFileNewTask(CDRProductAdapter* adapter, void* para, int len);

}  // namespace NORV
