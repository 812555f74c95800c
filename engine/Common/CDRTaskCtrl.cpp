#include "Common/CDRTaskCtrl.h"

#include <algorithm>
#include <cstring>

#include "Core/EndSignal.h"
#include "TarskBased/TarskTime.h"

namespace NORV {

namespace {

using Lock = std::lock_guard<std::mutex>;

constexpr size_t kProgressTextBytes = sizeof(TASK_PROGRESS_INFO::desc);

// At most 255 bytes, no terminator: the caller's cleared record supplies it.
void CopyProgressText(char (&field)[kProgressTextBytes], const std::string& text)
{
    std::memcpy(field, text.data(), std::min(text.size(), kProgressTextBytes - 1));
}

std::string ReadProgressText(const char (&field)[kProgressTextBytes])
{
    return std::string(field, strnlen(field, kProgressTextBytes));
}

// Each setter and getter holds the task lock around its one field.
template <class T>
T Load(std::mutex& lock, const T& field)
{
    Lock hold(lock);
    return field;
}

template <class T>
void Store(std::mutex& lock, T& field, const T& value)
{
    Lock hold(lock);
    field = value;
}

}  // namespace

CDRTaskCtrl::~CDRTaskCtrl()
{
    // Reached without Release (a task owned by value): the body still needs this part.
    CDRTaskCtrl::BeforeDestroy();
}

void* CDRTaskCtrl::GetInterface(const char* name)
{
    IDRTaskCtrl* task = this;
    return FindInterface(name, static_cast<CDRReference*>(this), task, {{kIDRTaskCtrlInterface, task}});
}

bool CDRTaskCtrl::ForceExitTask()
{
    // The state is set before the release so that a body starting now sees it.
    SetState(kTaskForcedExit);
    ReleaseThread();
    return true;
}

bool CDRTaskCtrl::StartTask()
{
    if (GetState() == kTaskIdle) {
        ResumeTask();
        TarskBased_Sleep(1);
    }
    return true;
}

bool CDRTaskCtrl::StopTask()
{
    Lock lock(m_taskLock);
    if (m_state == kTaskIdle || m_state == kTaskRunning || m_state == kTaskPaused || m_state == kTaskWaiting) {
        m_state = kTaskStopRequested;
        // A held or paused task must reach its stop test.
        ReleaseThread();
    }
    return true;
}

bool CDRTaskCtrl::PauseTask()
{
    SetState(kTaskPaused);
    // Keeps only a thread that has not started; a running body reads the state.
    Suspend();
    return true;
}

bool CDRTaskCtrl::ResumeTask()
{
    SetState(kTaskRunning);
    ReleaseThread();
    return true;
}

double CDRTaskCtrl::GetProgress(TASK_PROGRESS_INFO* info)
{
    if (!info) return 0.0;
    Lock lock(m_taskLock);
    info->count = m_count;
    info->left = m_left;
    info->result0 = m_result0;
    info->result1 = m_result1;
    info->step = static_cast<uint16_t>(m_step);
    info->subStep = static_cast<uint16_t>(m_subStep);
    info->errorStat = m_errorStat;
    CopyProgressText(info->desc, m_desc);
    CopyProgressText(info->statDesc, m_statDesc);
    return FractionDone();
}

double CDRTaskCtrl::SetProgress(const TASK_PROGRESS_INFO* info)
{
    if (!info) return 0.0;
    Lock lock(m_taskLock);
    m_count = info->count;
    m_left = info->left;
    m_result0 = info->result0;
    m_result1 = info->result1;
    m_step = info->step;
    m_subStep = info->subStep;
    m_errorStat = info->errorStat;
    m_desc = ReadProgressText(info->desc);
    m_statDesc = ReadProgressText(info->statDesc);
    return FractionDone();
}

int CDRTaskCtrl::GetState()
{
    Lock lock(m_taskLock);
    if (m_state == kTaskFailed || m_state == kTaskForcedExit) return m_state;
    unsigned exitCode = 0;
    if (!GetExitCode(exitCode)) return m_state;
    // A body that threw (exit code -1) or reported failure never reads as finished.
    m_state = static_cast<int>(exitCode) < 0 ? kTaskFailed : kTaskFinished;
    return m_state;
}

void* CDRTaskCtrl::GetDataPtr(const char*) { return nullptr; }

int CDRTaskCtrl::GetTaskStep() { return Load(m_taskLock, m_step); }

bool CDRTaskCtrl::Wait(unsigned int milliseconds) { return CTarskBasedThread::Wait(milliseconds); }

void CDRTaskCtrl::SetTaskCount(unsigned long long count) { Store(m_taskLock, m_count, count); }

void CDRTaskCtrl::SetTaskLeft(unsigned long long left) { Store(m_taskLock, m_left, left); }

void CDRTaskCtrl::SetTaskResult0(unsigned long long value) { Store(m_taskLock, m_result0, value); }

void CDRTaskCtrl::SetTaskResult1(unsigned long long value) { Store(m_taskLock, m_result1, value); }

void CDRTaskCtrl::SetTaskStep(int step) { Store(m_taskLock, m_step, step); }

void CDRTaskCtrl::SetTaskSubStep(int subStep) { Store(m_taskLock, m_subStep, subStep); }

void CDRTaskCtrl::SetTaskErrorStat(int errorStat) { Store(m_taskLock, m_errorStat, errorStat); }

void CDRTaskCtrl::SetTaskDescrible(const std::string& text) { Store(m_taskLock, m_desc, text); }

void CDRTaskCtrl::SetTaskStatDescrible(const std::string& text) { Store(m_taskLock, m_statDesc, text); }

unsigned long long CDRTaskCtrl::GetTaskCount() { return Load(m_taskLock, m_count); }

unsigned long long CDRTaskCtrl::GetTaskLeft() { return Load(m_taskLock, m_left); }

unsigned long long CDRTaskCtrl::GetTaskResult0() { return Load(m_taskLock, m_result0); }

unsigned long long CDRTaskCtrl::GetTaskResult1() { return Load(m_taskLock, m_result1); }

int CDRTaskCtrl::GetTaskSubStep() { return Load(m_taskLock, m_subStep); }

int CDRTaskCtrl::GetTaskErrorStat() { return Load(m_taskLock, m_errorStat); }

std::string CDRTaskCtrl::GetTaskDescrible() { return Load(m_taskLock, m_desc); }

std::string CDRTaskCtrl::GetTaskStatDescrible() { return Load(m_taskLock, m_statDesc); }

void CDRTaskCtrl::SetState(int state)
{
    {
        Lock lock(m_taskLock);
        // A body that announces work after a stop request or forced exit arrived
        // (it begins right after the release, and the request may come first)
        // must not wipe that request out, or the task would never end.
        bool asked = m_state == kTaskStopRequested || m_state == kTaskForcedExit;
        if (asked && (state == kTaskRunning || state == kTaskWaiting)) return;
        m_state = state;
    }
    // A task that reports it is done may still close up before its thread returns.
    if (state == kTaskFinished || state == kTaskFailed) BaseCore::CEndSignal::Tell();
}

void CDRTaskCtrl::BeforeDestroy()
{
    // A thread never released is let go by the thread base without running Execute.
    if (!m_threadReleased) return;
    // A pause right after the release may hold a thread whose body has not begun.
    Resume();
    CTarskBasedThread::Wait(kTarskInfinite);
}

void CDRTaskCtrl::ReleaseThread()
{
    m_threadReleased = true;
    Resume();
}

double CDRTaskCtrl::FractionDone() const
{
    if (m_count == 0 || m_left >= m_count) return 0.0;
    return static_cast<double>(m_count - m_left) / static_cast<double>(m_count);
}

}  // namespace NORV
