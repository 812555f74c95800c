// One run of an engine task, as the page that started it holds it: the
// room's call that starts a task returns its handle, and the run is the
// handle's own. The page follows it at a period of its own, is handed its
// progress while it runs and once that it has ended, and pauses, resumes and
// ends it through here. A later start of the same kind is another run: the
// engine lets the earlier one go first, so its handle reads it as ended.
//
// A run the engine refused never started: it reads as such, never as the end
// of a run that did, and there is nothing to stop or wait for. Followed, it is
// handed on as ended (refused) at the first look, so a page moves on as after
// a run. Every start call hands out such a handle when the engine refuses.
//
// The end is handed on once per handle, saying how the run ended; a look or a
// follow after that hands on nothing. How it ended is fixed as it ends, not
// as the page looks: a run that ran to its end reads so even when it is
// looked at after a later start of its kind, a run the page asked to stop
// reads stopped, and a scan or a partition search whose disk went, stopped
// answering or shrank while it read reads its source lost, whether it was
// asked to stop or not (the engine keeps the loss with the run, also once
// the drive is let go, and reads such a run as ended only once its thread
// returned, so its last read has too). The end handed on is the end fixed:
// a page maps that one end, never its own reading of the run. Only the
// handle hands its signals on.
//
// How a run is ended. Asked to stop, it ends at its next step and keeps what
// it has done: a listing or a search leaves its walk at the next row, a
// recovery records the file in hand, a scan still files what its readers found
// and rebuilds its result trees. Asked to exit, it ends where it is: a scan
// rebuilds no trees. Either way its thread writes into the page's models and
// records until the run reads as ended, which it does only once that thread
// has returned (an exiting task reads "forced exit" until then), so a wait for
// the end returns only then; unless the run waits on a disk that does not
// answer: then it is let go at once, its call left behind on its thread,
// which writes nothing more (Common/CDRDeviceCall.h). While it waits, no disconnected-drive prompt is
// shown: one the task already waits for is answered with cancel, and the pages
// are asked again once the wait is over. The handle leaves its run as it goes:
// a scan and a name repair exit (their trees and records are about to be
// freed), any other task stops; so a page that frees the handle before what
// the run writes into never frees it under the run.
#pragma once

#include <pthread.h>

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CNoAnswerPrompt.h"
#include "EngineProgress.h"
#include "PageRecords.h"

class CEngineRecovery;
class CEngineTask;
class QByteArray;
class QListModelCommon;
class QStandardItem;
class QTreeItemModelEx;
struct tagExportSelection;
struct tagFINDFILES_PARA_EX;
struct tagFINDFILES_PARA_NEW;
struct tagSTD_FILEINFO;

// The room's start calls (declared with their pages' calls too): the only
// makers of handles. A page that wrote a maker of its own would have to
// define one of these, which the room already does.
namespace EngineLink {
struct ScanViews;
std::unique_ptr<CEngineTask> StartScan(const ScanViews& views, unsigned int fileSystem);
std::unique_ptr<CEngineTask> StartRenameFiles(QTreeItemModelEx* pathTree);
std::unique_ptr<CEngineTask> StartPartitionSearch(QListModelCommon* disks, QListModelCommon* found);
std::unique_ptr<CEngineTask> StartListing(QStandardItem* node, int treeType, const ScanViews& views);
std::unique_ptr<CEngineTask> StartSearch(const tagFINDFILES_PARA_EX& criteria, QTreeItemModelEx* tree,
                                         QListModelCommon* list);
std::unique_ptr<CEngineTask> StartSearch(const tagFINDFILES_PARA_NEW& criteria, QTreeItemModelEx* tree,
                                         QListModelCommon* list);
std::unique_ptr<CEngineRecovery> StartRecovery(const QByteArray& folder, unsigned int fileCount,
                                               const tagExportSelection& selection);
std::unique_ptr<CEngineRecovery> StartRecovery(const QByteArray& folder, const tagExportSelection& selection,
                                               const tagSTD_FILEINFO& file);
}  // namespace EngineLink

class CEngineTask : public QObject {
    Q_OBJECT
public:
    // What became of the run.
    enum class eRun { NotStarted, Running, Ended };
    // How the run ended, as its end is handed on: it ran to its end, the page
    // asked it to stop, a later start of its kind let it go, the engine
    // never took it, or its source was lost while it read.
    enum class eEnd { Finished, Stopped, Replaced, Refused, SourceLost };
    Q_ENUM(eEnd)
    // Why a run's source was lost, in the engine's word for it.
    using eSourceLoss = NORV::eSourceLoss;

    // Leaves the run (see above) before anything of the handle goes.
    ~CEngineTask() override;
    CEngineTask(const CEngineTask&) = delete;
    CEngineTask& operator=(const CEngineTask&) = delete;

    // The two periods pages follow their runs at: a run whose progress the
    // page shows as it moves (a scan, a recovery, a listing, a search of the
    // results) is read ten times a second; one that moves in long steps (a
    // partition search, a tree rebuild, renaming) once a second.
    static constexpr int kFollowPeriodMs = 100;
    static constexpr int kSlowFollowPeriodMs = 1000;

    // Reads the run every periodMs and hands it on, until it has ended; a run
    // whose end was handed on is not followed again.
    void Follow(int periodMs);
    void Unfollow();
    bool IsFollowed() const;
    // Reads the run once now, outside the period.
    void LookNow();

    eRun State() const;
    bool IsRunning() const { return State() == eRun::Running; }
    // How the run ended: nothing while it runs; Refused for a run that never
    // started.
    std::optional<eEnd> End() const;
    // Whether the page asked the run to stop or exit: while a stopped run
    // drains, it still runs and has no end yet.
    bool StopAsked() const;
    // Why a run that ended SourceLost lost its source; None for any other.
    eSourceLoss SourceLoss() const;
    // The run as the engine reports it now; nothing for a run that never
    // started or that a later run of its kind replaced.
    EngineProgress Read() const;

    void Pause();
    void Resume();
    // Asks the run to stop and returns at once; a run that then waits on a
    // disk that does not answer is let go as it is looked at.
    void Stop();
    // Ask a running run to stop, or to exit, and return once it has ended.
    void StopAndWait();
    void ExitAndWait();
    // What a page does as it goes, and the handle as it is freed: stops
    // following the run and ends it by the rule above, waiting for its end.
    void Leave();

signals:
    // While the run runs.
    void signalProgress(const EngineProgress& progress, QPrivateSignal);
    // Once per handle, when a look finds the run ended or never started; the
    // run is no longer followed.
    void signalEnded(const EngineProgress& progress, CEngineTask::eEnd end, QPrivateSignal);

protected:
    // A handle whose run has not begun: only a start call begins one, so a
    // handle made otherwise (a derived one) is no run and steers none.
    explicit CEngineTask(eEngineTask task);

private:
    // Only the room's start calls make and begin handles.
    friend std::unique_ptr<CEngineTask> EngineLink::StartScan(const EngineLink::ScanViews&, unsigned int);
    friend std::unique_ptr<CEngineTask> EngineLink::StartRenameFiles(QTreeItemModelEx*);
    friend std::unique_ptr<CEngineTask> EngineLink::StartPartitionSearch(QListModelCommon*, QListModelCommon*);
    friend std::unique_ptr<CEngineTask> EngineLink::StartListing(QStandardItem*, int, const EngineLink::ScanViews&);
    friend std::unique_ptr<CEngineTask> EngineLink::StartSearch(const tagFINDFILES_PARA_EX&, QTreeItemModelEx*,
                                                                QListModelCommon*);
    friend std::unique_ptr<CEngineTask> EngineLink::StartSearch(const tagFINDFILES_PARA_NEW&, QTreeItemModelEx*,
                                                                QListModelCommon*);
    friend std::unique_ptr<CEngineRecovery> EngineLink::StartRecovery(const QByteArray&, unsigned int,
                                                                      const tagExportSelection&);
    friend std::unique_ptr<CEngineRecovery> EngineLink::StartRecovery(const QByteArray&, const tagExportSelection&,
                                                                      const tagSTD_FILEINFO&);

    // How a run ended, kept where both its handle and the next start of its
    // kind reach it: whichever sees the end first fixes it.
    class CRunEnd;
    // The one registry of the latest run of each kind.
    class CLatestRuns;

    // A handle of the kind whose run start begins.
    static std::unique_ptr<CEngineTask> Start(eEngineTask task, const std::function<bool()>& start);
    // The same for a start that reads the disk (opens it, reads its volume):
    // on a thread of its own, as one read of the source, so a disk that
    // hangs leaves the start refused within the bound rather than holding
    // the window, and its disk marked as one that did not answer (told so,
    // not as a drive gone, and listed again). What start captures must outlive a start left so; the
    // engine parks such a start before it touches anything of a later one.
    static std::unique_ptr<CEngineTask> StartReading(eEngineTask task, std::function<bool()> start);
    // Makes the start call (whether the engine took the task); the earlier
    // run of the kind has its end fixed as the engine lets it go.
    void Begin(const std::function<bool()>& start);
    void EndAndWait(bool exit);
    // Lets go a run whose thread waits on a disk that does not answer: the
    // call is left behind on that thread, which goes no further once it
    // returns (Common/CDRDeviceCall.h). The run reads as ended once what
    // does not wait on the disk has ended (a scan's tree rebuild).
    void LeaveStuckRun();
    // While the run runs: once a call on its disk has not answered for a
    // few seconds, the page of its kind asks the user (retry waits on,
    // cancel stops the run).
    void TellNoAnswer();
    // Whether the run, asked to end at `asked`, waits on a disk that does
    // not answer: a call of its own thread, or one left on its disk, has not
    // returned for the bound. Other runs' calls never count.
    bool WaitsOnSilentDisk(std::chrono::steady_clock::time_point asked) const;
    // When a wait for the run's end looks again if the run has not ended:
    // once WaitsOnSilentDisk may turn true, or a bound on once it was let go.
    std::chrono::steady_clock::time_point NextLook(std::chrono::steady_clock::time_point asked) const;
    // The run is the latest of its kind.
    bool IsLatest() const;

    eEngineTask m_task;
    uint64_t m_run = 0;                 // 0 until a run began
    std::optional<pthread_t> m_thread;  // the run's, by which its device calls are kept
    std::shared_ptr<CRunEnd> m_end;
    bool m_endHandedOn = false;
    std::optional<std::chrono::steady_clock::time_point> m_stopAsked;  // by Stop()
    bool m_left = false;                                               // LeaveStuckRun()
    std::optional<CNoAnswerPrompt> m_noAnswer;                         // none for runs no one is asked about
    QTimer m_timer;
};
