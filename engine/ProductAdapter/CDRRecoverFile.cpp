#include "ProductAdapter/CDRRecoverFile.h"

#include <array>
#include <cstring>

#include "ProductAdapter/CDRProductAdapter.h"

namespace NORV {

namespace {

// The record copy of the task family holds only this pointer: the job has
// strings that a byte copy would break.
struct tagJobPointer {
    const void* job;
};

// The bytes of the pointer; the temporary lives while the base copies them.
std::array<unsigned char, sizeof(tagJobPointer)> JobRecord(const void* job)
{
    const tagJobPointer pointer{job};
    std::array<unsigned char, sizeof(tagJobPointer)> bytes{};
    std::memcpy(bytes.data(), &pointer, sizeof(pointer));
    return bytes;
}

ITreeCtrl* TreeOfSelection(tagCALLFUNCTIONPARA selection, const tagTreeListInfo& views)
{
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
    Begin();
}

void CDRRecoverFile::Run(void* record, int length, CDRProductAdapter* adapter)
{
    if (!record || length != static_cast<int>(sizeof(tagJobPointer))) return;
    tagJobPointer pointer{};
    std::memcpy(&pointer, record, sizeof(pointer));
    StartRecoverCall(static_cast<const tagRecoverJob*>(pointer.job)->para, adapter);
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
    std::memcpy(state.counters, record.counters, sizeof(state.counters));
    state.stopRequested = false;
    return new CDRRecoverFile(record, adapter);
}

void StartRecoverCall(const tagSTARTRECOVERPARA& para, CDRProductAdapter* adapter)
{
    if (!adapter) return;
    ITreeCtrl* tree = TreeOfSelection(para.selection, para.views);
    if (!tree) return;
    void* root = tree->GetRootItem();
    adapter->RecoverFile(para.selection, const_cast<tagTreeListInfo*>(&para.views), root, para.folder.c_str(),
                         para.progress, para.text2.c_str());
}

}  // namespace NORV
