/*
 * Copies the task's parameter record when the task is built, adds the copied bytes to a counter
 * shared by every task of this family, and on the task's thread calls the work function once if
 * CanRun allows it, then marks the task done.
 */
#include "ProductAdapter/CDRAdapterTask.h"

#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskTime.h"

namespace NORV {

namespace {

std::atomic<unsigned long long> g_copiedRecordBytes{0};

}  // namespace

CDRAdapterTask::CDRAdapterTask(const void* record, int length, CDRProductAdapter* adapter, DRAdapterWork work)
    : m_work(work), m_adapter(adapter)
{
    // A null record or a length of zero or less leaves the record empty, so the default CanRun
    // refuses and Execute returns -1 without calling the work function.
    if (!record || length <= 0) return;
    try {
        const auto* bytes = static_cast<const unsigned char*>(record);
        m_record.assign(bytes, bytes + length);
        m_length = length;
        // The counter grows only after the copy has succeeded.
        g_copiedRecordBytes += static_cast<unsigned long long>(length);
    } catch (...) {
        // A task without its record fails when it runs.
        m_record.clear();
        m_length = 0;
        TarskBased::RecordCaughtException(TARSK_HERE);
    }
}

CDRAdapterTask::~CDRAdapterTask() { m_done = true; }

unsigned long long CDRAdapterTask::CopiedRecordBytes() { return g_copiedRecordBytes.load(); }

void CDRAdapterTask::Begin()
{
    ResumeTask();
    TarskBased_Sleep(1);
}

bool CDRAdapterTask::CanRun() const { return HasRecord() && m_length > 0 && HasAdapterAndWork(); }

int CDRAdapterTask::Execute()
{
    const bool run = CanRun();
    if (run) m_work(m_record.empty() ? nullptr : m_record.data(), m_length, m_adapter);
    // Done is set whether or not the work ran.
    m_done = true;
    return run ? 0 : -1;
}

}  // namespace NORV
