/*
 * Runs the search by name, date and size as an adapter task. The create function checks the record
 * length, and the constructor then releases the thread. That thread's Execute puts the task in a
 * thread-local slot, so that CurrentSearchStop, called from inside the work function, can hand
 * FindFiles a test that reads this task's state.
 */
#include "ProductAdapter/CDRFindFile.h"

#include <cstring>
#include <memory>

#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRFileSearchRecords.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// The search task whose Execute runs on this thread.
thread_local CDRTaskCtrl* t_searchTask = nullptr;

}  // namespace

int RunAsSearchTask(CDRAdapterTask& task)
{
    // Saving and restoring the outer task lets runs nest: after an inner run ends, the thread's
    // stop test reads the outer task again.
    CDRTaskCtrl* const outer = t_searchTask;
    t_searchTask = &task;
    // The qualified call reaches the base Execute; a virtual call would come back to this task's
    // Execute and recurse.
    const int result = task.CDRAdapterTask::Execute();
    t_searchTask = outer;
    return result;
}

DRSearchStop CurrentSearchStop()
{
    CDRTaskCtrl* task = t_searchTask;
    if (!task) return nullptr;
    // The lambda keeps the raw task pointer and reads the state on each call: true once a stop is
    // requested or the task is forced to exit.
    return [task] {
        const int state = task->GetState();
        return state == kTaskStopRequested || state == kTaskForcedExit;
    };
}

CDRFindFile::CDRFindFile(const void* record, int length, CDRProductAdapter* adapter, DRAdapterWork work)
    : CDRAdapterTask(record, length, adapter, work)
{
    Begin();
}

int CDRFindFile::Execute() { return RunAsSearchTask(*this); }

void StartFindFileCall(void* record, int length, CDRProductAdapter* adapter)
{
    if (!record || length < static_cast<int>(sizeof(tagFindFileShowListPara)) || !adapter) return;
    // The copy may sit at any alignment.
    auto para = std::make_unique<tagFindFileShowListPara>();
    std::memcpy(static_cast<void*>(para.get()), record, sizeof(*para));
    // strnlen bounds the path by the size of its field, so a field with no terminator still yields
    // a bounded string.
    const std::string path(para->path, strnlen(para->path, sizeof(para->path)));
    FindFiles(para->criteria, para->pItem, path, para->pTree, para->pList, para->rowLayout, adapter,
              CurrentSearchStop());
}

IDRTaskCtrl* CreateFindFileTask(CDRProductAdapter* adapter, void* para, int len)
{
    if (!para || len < static_cast<int>(sizeof(tagFindFileShowListPara))) return nullptr;
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRTaskCtrl*>(nullptr), [&]() -> IDRTaskCtrl* {
        return new CDRFindFile(para, len, adapter, &StartFindFileCall);
    });
}

}  // namespace NORV
