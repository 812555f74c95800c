/*
 * Runs the filter search as an adapter task, shaped like the search task. The create function
 * rejects records shorter than tagFindFileNewShowListPara, and the constructor releases the
 * thread. Execute goes through RunAsSearchTask, so FindFilesNew receives a stop test that reads
 * this task's state.
 */
#include "ProductAdapter/CDRFindFileNew.h"

#include <cstring>
#include <memory>

#include "ProductAdapter/CDRFindFile.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRFileSearchRecords.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

CDRFindFileNew::CDRFindFileNew(const void* record, int length, CDRProductAdapter* adapter, DRAdapterWork work)
    : CDRAdapterTask(record, length, adapter, work)
{
    Begin();
}

int CDRFindFileNew::Execute() { return RunAsSearchTask(*this); }

void StartFindFileNewCall(void* record, int length, CDRProductAdapter* adapter)
{
    if (!record || length < static_cast<int>(sizeof(tagFindFileNewShowListPara)) || !adapter) return;
    // Copying into a struct on the heap gives its fields their proper alignment whatever the
    // alignment of the record copy. Only sizeof the struct is read, and the length check above has
    // covered that many bytes.
    auto para = std::make_unique<tagFindFileNewShowListPara>();
    std::memcpy(static_cast<void*>(para.get()), record, sizeof(*para));
    const std::string path(para->path, strnlen(para->path, sizeof(para->path)));
    FindFilesNew(para->criteria, para->pItem, path, para->pTree, para->pList, para->rowLayout, adapter,
                 CurrentSearchStop());
}

IDRTaskCtrl* CreateFindFileNewTask(CDRProductAdapter* adapter, void* para, int len)
{
    if (!para || len < static_cast<int>(sizeof(tagFindFileNewShowListPara))) return nullptr;
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRTaskCtrl*>(nullptr), [&]() -> IDRTaskCtrl* {
        return new CDRFindFileNew(para, len, adapter, &StartFindFileNewCall);
    });
}

}  // namespace NORV
