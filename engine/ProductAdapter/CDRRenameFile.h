// The rename task (id 6): its thread names the carved files of the path tree
// from their content (StartRenameCall). It takes no parameter record.
#pragma once

#include "ProductAdapter/CDRAdapterTask.h"

namespace NORV {

class CDRRenameFile final : public CDRAdapterTask {
public:
    CDRRenameFile(CDRProductAdapter* adapter, DRAdapterWork work);

protected:
    bool CanRun() const override;
};

// The work function: the adapter's RenameDeepFiles.
void StartRenameCall(void* record, int length, CDRProductAdapter* adapter);

// The kind's create function (DRAdapterTaskKinds).
IDRTaskCtrl* CreateRenameTask(CDRProductAdapter* adapter, void* para, int len);

}  // namespace NORV
