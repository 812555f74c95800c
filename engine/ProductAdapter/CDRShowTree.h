// The folder-listing task (id 7): its thread lists one folder of a result
// tree into the result list (ShowTreeChildCall) and ends the walk early once
// the task is asked to stop, as a search does.
#pragma once

#include "ProductAdapter/CDRAdapterTask.h"

namespace NORV {

class CDRShowTree final : public CDRAdapterTask {
public:
    CDRShowTree(const void* record, int length, CDRProductAdapter* adapter, DRAdapterWork work);
    int Execute() override;
};

// The work function: ShowTreeChild with the fields of a tagSHOWTREECHILDPARA.
void ShowTreeChildCall(void* record, int length, CDRProductAdapter* adapter);

}  // namespace NORV
