/*
 * Wraps one recovery in an adapter task. The base gets only the address of this task's own job,
 * which holds the parameters and the result. The thread's Run turns those bytes back into the job,
 * calls StartRecoverCall and stores its result for Execute to judge. Stop, force-exit, pause and
 * resume first set the adapter's shared recovery flags, then act on the thread.
 */
#include "ProductAdapter/CDRRecoverFile.h"

#include <array>
#include <cstring>

#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRTreeListRecords.h"

namespace NORV {

namespace {

// The record copy of the task family holds only this pointer: the job has
// strings that a byte copy would break.
struct tagJobPointer {
    void* job;
};

// The bytes of the pointer; the temporary lives while the base copies them.
std::array<unsigned char, sizeof(tagJobPointer)> JobRecord(void* job)
{
    // The pointer is copied into plain bytes with memcpy, and Run reverses that copy, so the byte
    // buffer is never cast to a pointer.
    const tagJobPointer pointer{job};
    std::array<unsigned char, sizeof(tagJobPointer)> bytes{};
    std::memcpy(bytes.data(), &pointer, sizeof(pointer));
    return bytes;
}

ITreeCtrl* TreeOfSelection(tagCALLFUNCTIONPARA selection, const tagTreeListInfo& views)
{
    // A file-type or deleted selection walks that tree; every other tree type, unknown ones
    // included, walks the path tree.
    switch (selection.TreeType()) {
    case kTreeFileType: return views.pFileTypeTree;
    case kTreeDeleted: return views.pDeletedTree;
    default: return views.pPathTree;
    }
}

}  // namespace

CDRRecoverFile::CDRRecoverFile(const tagSTARTRECOVERPARA& para, CDRProductAdapter* adapter)
    : CDRAdapterTask(JobRecord(&m_job).data(), static_cast<int>(sizeof(tagJobPointer)), adapter, &CDRRecoverFile::Run),
      m_recoverAdapter(adapter),
      m_job{para}
{
    // This comes after the member initializers, so m_job already holds its copy of the parameters
    // when Run reads it.
    Begin();
}

void CDRRecoverFile::Run(void* record, int length, CDRProductAdapter* adapter)
{
    // Only a record of exactly one pointer's size counts as a job; anything else leaves the result
    // at 0.
    if (!record || length != static_cast<int>(sizeof(tagJobPointer))) return;
    tagJobPointer pointer{};
    std::memcpy(&pointer, record, sizeof(pointer));
    auto* job = static_cast<tagRecoverJob*>(pointer.job);
    job->result = StartRecoverCall(job->para, adapter);
}

int CDRRecoverFile::Execute()
{
    const int ran = CDRAdapterTask::Execute();
    // Either failure gives -1: a base value of 0 with a recovery result of -1 ends as -1.
    return ran < 0 || m_job.result < 0 ? -1 : ran;
}

bool CDRRecoverFile::StopTask()
{
    RequestStop();
    return CDRAdapterTask::StopTask();
}

bool CDRRecoverFile::ForceExitTask()
{
    RequestStop();
    return CDRAdapterTask::ForceExitTask();
}

bool CDRRecoverFile::PauseTask()
{
    if (m_recoverAdapter) m_recoverAdapter->GetRecoverState().pauseRequested = true;
    return CDRAdapterTask::PauseTask();
}

bool CDRRecoverFile::ResumeTask()
{
    if (m_recoverAdapter) m_recoverAdapter->GetRecoverState().pauseRequested = false;
    return CDRAdapterTask::ResumeTask();
}

void CDRRecoverFile::RequestStop()
{
    if (m_recoverAdapter) m_recoverAdapter->GetRecoverState().stopRequested = true;
}

IDRTaskCtrl* CreateRecoverTask(CDRProductAdapter* adapter, void* para, int len)
{
    // The record holds owned strings: anything shorter than the whole record is not one.
    if (!adapter || !para || len < kStartRecoverParaMinBytes || len < static_cast<int>(sizeof(tagSTARTRECOVERPARA)))
        return nullptr;
    const auto& record = *static_cast<const tagSTARTRECOVERPARA*>(para);
    tagAdapterRecoverState& state = adapter->GetRecoverState();
    // Both flags are cleared, so a stop or pause left by an earlier task does not end this one at
    // once.
    std::memcpy(state.counters, record.counters, sizeof(state.counters));
    state.stopRequested = false;
    state.pauseRequested = false;
    return new CDRRecoverFile(record, adapter);
}

long long StartRecoverCall(const tagSTARTRECOVERPARA& para, CDRProductAdapter* adapter)
{
    if (!adapter) return -1;
    // One file alone needs no tree to walk.
    ITreeCtrl* tree = TreeOfSelection(para.selection, para.views);
    // Without a tree, only a single-file recovery goes on, with a null root.
    if (!tree && !para.singleFile) return -1;
    void* root = tree ? tree->GetRootItem() : nullptr;
    return adapter->RecoverFile(para.selection, const_cast<tagTreeListInfo*>(&para.views), root, para.folder.c_str(),
                                para.progress, para.text2.c_str(), para.singleFile);
}

}  // namespace NORV
