// One engine task as a page holds it: the page follows it at a period of its
// own, is handed its progress while it runs and once that it has ended, and
// pauses, resumes and ends it through here.
//
// How a task is ended. Asked to stop, it ends at its next step and keeps what
// it has done: a listing or a search leaves its walk at the next row, a
// recovery records the file in hand, a scan still files what its readers found
// and rebuilds its result trees. Asked to exit, it ends where it is: a scan
// rebuilds no trees. Either way its thread writes into the page's models and
// records until the task reads as ended, which it does only once that thread
// has returned (an exiting task reads "forced exit" until then), so a page that
// is about to free them waits for the end. While it waits, no disconnected-drive
// prompt is shown: one the task already waits for is answered with cancel.
// A page that goes ends a scan and a name repair by exiting (their trees and
// records are about to be freed) and any other task by stopping it.
#pragma once

#include <QObject>
#include <QTimer>

#include "EngineProgress.h"

class CEngineTask : public QObject {
    Q_OBJECT
public:
    CEngineTask(eEngineTask task, QObject* parent);

    // Reads the task every periodMs and hands it on, until it has ended.
    void Follow(int periodMs);
    void Unfollow();
    bool IsFollowed() const;
    // Reads the task once now, outside the period.
    void LookNow();

    // The task as the engine reports it now.
    EngineProgress Read() const;
    bool IsRunning() const;

    void Pause();
    void Resume();
    // Asks the task to stop and returns at once.
    void Stop();
    // Ask a running task to stop, or to exit, and return once it has ended.
    void StopAndWait();
    void ExitAndWait();
    // What a page does as it goes: stops following the task and ends it by the
    // rule above, waiting for its end.
    void Leave();

signals:
    // While the task runs.
    void signalProgress(const EngineProgress& progress);
    // Once the task has ended; the task is no longer followed.
    void signalEnded(const EngineProgress& progress);

private:
    void EndAndWait(bool exit);

    eEngineTask m_task;
    QTimer m_timer;
};
