/*
 * Makes the rename task: its work calls the adapter's RenameDeepFiles, it ignores the parameter
 * record, and it runs only with an adapter and work.
 */
#include "ProductAdapter/CDRRenameFile.h"

#include "ProductAdapter/CDRProductAdapter.h"

namespace NORV {

CDRRenameFile::CDRRenameFile(CDRProductAdapter* adapter, DRAdapterWork work) : CDRAdapterTask(nullptr, 0, adapter, work)
{
    Begin();
}

bool CDRRenameFile::CanRun() const { return HasAdapterAndWork(); }

void StartRenameCall(void*, int, CDRProductAdapter* adapter)
{
    // Without an adapter the work does nothing.
    if (adapter) adapter->RenameDeepFiles();
}

IDRTaskCtrl* CreateRenameTask(CDRProductAdapter* adapter, void*, int)
{
    return new CDRRenameFile(adapter, &StartRenameCall);
}

}  // namespace NORV
