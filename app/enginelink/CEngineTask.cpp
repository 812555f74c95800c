#include "CEngineTask.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "CDeviceOfflineGuard.h"
#include "CNoAnswerPrompt.h"
#include "Common/CDRDeviceCall.h"
#include "EngineProgressRecord.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRProgressRecords.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

E_THREAD_TYPE ThreadOf(eEngineTask task)
{
    switch (task) {
    case eEngineTask::Scan: return kThreadScan;
    case eEngineTask::Rename: return kThreadRename;
    case eEngineTask::PartitionSearch: return kThreadFindPartition;
    case eEngineTask::Listing: return kThreadListing;
    case eEngineTask::Recovery: break;
    }
    return kThreadRecover;
}

bool Running(IDataRecoveryScanDriver* driver, eEngineTask task)
{
    return driver->GetTaskState(ThreadOf(task)) != kThreadStateNotRunning;
}

// The scan and the partition search share the progress record.
EngineProgress ReadProgressRecord(IDataRecoveryScanDriver* driver, eEngineTask task)
{
    tagProgessInfo info;
    driver->GetProgressInfo(info);
    const bool running = Running(driver, task);
    return ProgressFromRecord(info, running);
}

EngineProgress ReadRename(IDataRecoveryScanDriver* driver)
{
    EngineProgress progress;
    progress.done = driver->GetRenameCompletedFiles();
    progress.running = Running(driver, eEngineTask::Rename);
    if (progress.running) progress.total = driver->GetNeedRenameFiles();
    progress.left = progress.total > progress.done ? progress.total - progress.done : 0;
    return progress;
}

// The state is read first: a task found ended has recorded all its outcomes,
// so a page reading them after this value never misses the last ones.
EngineProgress ReadRecovery(IDataRecoveryScanDriver* driver)
{
    EngineProgress progress;
    progress.running = Running(driver, eEngineTask::Recovery);
    if (!progress.running) return progress;
    unsigned long long total = 0;
    unsigned long long left = 0;
    driver->GetRecoverProgress(total, left);
    progress.total = total;
    progress.left = std::min(left, total);
    progress.done = total - progress.left;
    return progress;
}

EngineProgress ReadTask(IDataRecoveryScanDriver* driver, eEngineTask task)
{
    switch (task) {
    case eEngineTask::Rename: return ReadRename(driver);
    case eEngineTask::Recovery: return ReadRecovery(driver);
    case eEngineTask::Listing: {
        // A listing reports no progress, only whether it runs.
        EngineProgress progress;
        progress.running = Running(driver, task);
        return progress;
    }
    default: break;
    }
    return ReadProgressRecord(driver, task);
}

// The page asked when a run of the kind waits on a disk that does not
// answer; none for the runs no one is asked about (listings, renames).
std::optional<CDeviceOfflineGuard::Kind> PromptKindOf(eEngineTask task)
{
    switch (task) {
    case eEngineTask::Scan:
    case eEngineTask::PartitionSearch: return CDeviceOfflineGuard::KindScan;
    case eEngineTask::Recovery: return CDeviceOfflineGuard::KindExport;
    default: break;
    }
    return std::nullopt;
}

void Request(eEngineTask task, E_THREAD_STATE state) { GetScanDrive()->SetTaskState(state, ThreadOf(task)); }

// Why the latest run of the kind lost its source, as the engine kept it.
CEngineTask::eSourceLoss SourceLossOf(eEngineTask task)
{
    return NORV::SourceLossOfCode(GetScanDrive()->GetRunSourceLoss(ThreadOf(task)));
}

}  // namespace

class CEngineTask::CRunEnd {
public:
    // Fixes the end unless it is fixed already.
    void Fix(eEnd end)
    {
        int open = kOpen;
        m_end.compare_exchange_strong(open, static_cast<int>(end));
    }
    // Fixes the end of a run that ended by itself or by the page's ask: a
    // lost source explains a stop too.
    void FixEnded(eSourceLoss loss)
    {
        const bool lost = loss != eSourceLoss::None;
        if (lost) m_loss = loss;
        Fix(lost ? eEnd::SourceLost : m_stopAsked.load() ? eEnd::Stopped : eEnd::Finished);
    }
    eSourceLoss Loss() const { return Read() == eEnd::SourceLost ? m_loss.load() : eSourceLoss::None; }
    void AskStop() { m_stopAsked = true; }
    bool StopAsked() const { return m_stopAsked.load(); }
    std::optional<eEnd> Read() const
    {
        const int end = m_end.load();
        if (end == kOpen) return std::nullopt;
        return static_cast<eEnd>(end);
    }

private:
    static constexpr int kOpen = -1;
    std::atomic<int> m_end{kOpen};
    std::atomic<bool> m_stopAsked{false};
    std::atomic<eSourceLoss> m_loss{eSourceLoss::None};
};

// The latest run of each kind: the engine keeps one task of a kind, and a
// start lets the earlier one go. Runs are numbered from 1 across all kinds.
class CEngineTask::CLatestRuns {
public:
    static CLatestRuns& Instance()
    {
        static CLatestRuns runs;
        return runs;
    }
    // Makes a new run the latest of its kind; the one it replaces, and its number.
    std::shared_ptr<CRunEnd> Exchange(eEngineTask task, const std::shared_ptr<CRunEnd>& end, uint64_t& run)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        tagLatest& latest = m_latest[static_cast<size_t>(task)];
        std::shared_ptr<CRunEnd> earlier = std::move(latest.end);
        latest = {++m_count, end};
        run = latest.run;
        return earlier;
    }
    bool IsLatest(eEngineTask task, uint64_t run)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_latest[static_cast<size_t>(task)].run == run;
    }

private:
    static constexpr size_t kTaskKinds = static_cast<size_t>(eEngineTask::Recovery) + 1;
    struct tagLatest {
        uint64_t run = 0;
        std::shared_ptr<CRunEnd> end;
    };
    std::mutex m_lock;
    uint64_t m_count = 0;
    tagLatest m_latest[kTaskKinds];
};

CEngineTask::CEngineTask(eEngineTask task) : m_task(task), m_end(std::make_shared<CRunEnd>()), m_timer(this)
{
    if (const std::optional<CDeviceOfflineGuard::Kind> kind = PromptKindOf(task)) m_noAnswer.emplace(*kind);
    qRegisterMetaType<EngineProgress>();
    qRegisterMetaType<CEngineTask::eEnd>();
    connect(&m_timer, &QTimer::timeout, this, &CEngineTask::LookNow);
}

CEngineTask::~CEngineTask() { Leave(); }

std::unique_ptr<CEngineTask> CEngineTask::Start(eEngineTask task, const std::function<bool()>& start)
{
    std::unique_ptr<CEngineTask> run(new CEngineTask(task));
    run->Begin(start);
    return run;
}

std::unique_ptr<CEngineTask> CEngineTask::StartReading(eEngineTask task, std::function<bool()> start)
{
    return Start(task, [start = std::move(start)] {
        auto started = std::make_shared<std::atomic<bool>>(false);
        const bool answered = NORV::CDRDeviceCall::RunAnswering([start, started] {
            const NORV::CDRDeviceCall call(std::make_shared<std::atomic<bool>>(false));
            started->store(start());
        });
        if (!answered) NORV::NoteChosenDriveUnanswered();
        return answered && started->load();
    });
}

void CEngineTask::Begin(const std::function<bool()>& start)
{
    // Read before the start: once the engine took the new task, the earlier
    // one reads ended whether it ran to its end or was let go, and the
    // engine keeps the loss of the new run's source, not the earlier one's.
    const bool earlierRunning = Running(GetScanDrive(), m_task);
    const eSourceLoss earlierLoss = earlierRunning ? eSourceLoss::None : SourceLossOf(m_task);
    if (!start()) return;
    pthread_t thread{};
    if (GetScanDrive()->GetTaskThread(ThreadOf(m_task), thread)) m_thread = thread;
    const std::shared_ptr<CRunEnd> earlier = CLatestRuns::Instance().Exchange(m_task, m_end, m_run);
    if (!earlier) return;
    if (earlierRunning)
        earlier->Fix(eEnd::Replaced);
    else
        earlier->FixEnded(earlierLoss);
}

bool CEngineTask::IsLatest() const { return m_run != 0 && CLatestRuns::Instance().IsLatest(m_task, m_run); }

std::optional<CEngineTask::eEnd> CEngineTask::End() const
{
    if (m_run == 0) return eEnd::Refused;
    if (const std::optional<eEnd> end = m_end->Read()) return end;
    // A later start fixes the end of the run it let go; a run no longer the
    // latest without one was let go by a start outside the room.
    if (!IsLatest())
        m_end->Fix(eEnd::Replaced);
    else if (!Running(GetScanDrive(), m_task))
        m_end->FixEnded(SourceLossOf(m_task));
    return m_end->Read();
}

CEngineTask::eSourceLoss CEngineTask::SourceLoss() const
{
    End();
    return m_end->Loss();
}

bool CEngineTask::StopAsked() const { return m_end->StopAsked(); }

void CEngineTask::Follow(int periodMs)
{
    if (m_endHandedOn) return;
    m_timer.setInterval(periodMs);
    m_timer.start();
}

void CEngineTask::Unfollow() { m_timer.stop(); }

bool CEngineTask::IsFollowed() const { return m_timer.isActive(); }

void CEngineTask::LookNow()
{
    if (m_endHandedOn) return;
    // A run asked to stop that waits on a disk that does not answer would
    // never end: it is let go, and what it found is still filed.
    if (m_stopAsked && !m_left && WaitsOnSilentDisk(*m_stopAsked)) LeaveStuckRun();
    const EngineProgress progress = Read();
    // The end is the handle's, fixed once the run has ended: a run that
    // reads as not running without one is looked at again.
    const std::optional<eEnd> end = progress.running ? std::nullopt : End();
    if (!end) {
        TellNoAnswer();
        emit signalProgress(progress, QPrivateSignal());
        return;
    }
    m_timer.stop();
    m_endHandedOn = true;
    if (m_noAnswer) m_noAnswer->Withdraw();
    emit signalEnded(progress, *end, QPrivateSignal());
}

CEngineTask::eRun CEngineTask::State() const
{
    if (m_run == 0) return eRun::NotStarted;
    return IsLatest() && Running(GetScanDrive(), m_task) ? eRun::Running : eRun::Ended;
}

EngineProgress CEngineTask::Read() const { return IsLatest() ? ReadTask(GetScanDrive(), m_task) : EngineProgress(); }

void CEngineTask::Pause()
{
    if (IsLatest()) Request(m_task, kThreadStatePause);
}

void CEngineTask::Resume()
{
    if (IsLatest()) Request(m_task, kThreadStateResume);
}

void CEngineTask::Stop()
{
    if (!IsRunning()) return;
    m_end->AskStop();
    if (m_noAnswer) m_noAnswer->Withdraw();
    Request(m_task, kThreadStateStop);
    m_stopAsked = std::chrono::steady_clock::now();
}

void CEngineTask::StopAndWait() { EndAndWait(false); }

void CEngineTask::ExitAndWait() { EndAndWait(true); }

void CEngineTask::Leave()
{
    Unfollow();
    EndAndWait(m_task == eEngineTask::Scan || m_task == eEngineTask::Rename);
}

void CEngineTask::EndAndWait(bool exit)
{
    if (!IsRunning()) return;
    m_end->AskStop();
    if (m_noAnswer) m_noAnswer->Withdraw();
    CDeviceOfflineGuard::Instance().WithoutPrompts([this, exit] {
        Request(m_task, exit ? kThreadStateForceExit : kThreadStateStop);
        const auto asked = std::chrono::steady_clock::now();
        // The engine wakes the wait at the run's end; until then it looks
        // again only when a call of the run may have waited the bound. Once
        // the stuck run was let go, what still runs (a scan's tree rebuild)
        // reads no disk that does not answer and is waited for.
        while (IsRunning()) {
            if (!m_left && WaitsOnSilentDisk(asked)) {
                LeaveStuckRun();
                continue;
            }
            GetScanDrive()->WaitTaskEnd(ThreadOf(m_task), NextLook(asked));
        }
    });
}

void CEngineTask::TellNoAnswer()
{
    if (!m_noAnswer || !m_thread) return;
    if (m_stopAsked || m_left) {
        m_noAnswer->Withdraw();
        return;
    }
    // Cancel ends the run.
    if (m_noAnswer->Cancelled(*m_thread)) Stop();
}

bool CEngineTask::WaitsOnSilentDisk(std::chrono::steady_clock::time_point asked) const
{
    return m_thread && NORV::CDRDeviceCall::NoAnswer(*m_thread, asked);
}

std::chrono::steady_clock::time_point CEngineTask::NextLook(std::chrono::steady_clock::time_point asked) const
{
    const auto bound = std::chrono::steady_clock::now() + NORV::CDRDeviceCall::NoAnswerBound();
    if (m_left || !m_thread) return bound;
    return NORV::CDRDeviceCall::NoAnswerDue(*m_thread, asked);
}

void CEngineTask::LeaveStuckRun()
{
    m_left = true;
    GetScanDrive()->LeaveTask(ThreadOf(m_task));
}
