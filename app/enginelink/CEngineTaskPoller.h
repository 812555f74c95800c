// The one place the interface polls a running engine task: at the page's
// period it reads the task and hands the page a value, until the task ends.
#pragma once

#include <QObject>
#include <QTimer>

#include "EngineProgress.h"

class CEngineTaskPoller : public QObject {
    Q_OBJECT
public:
    CEngineTaskPoller(eEngineTask task, int periodMs, QObject* parent);

    // Named as QTimer's, which the poller stands in for.
    void start();
    void stop();
    bool isActive() const;
    // Reads the task once now, outside the period.
    void LookNow();

    // The task as the engine reports it now.
    static EngineProgress Read(eEngineTask task);
    static bool IsRunning(eEngineTask task);
    static void Request(eEngineTask task, eTaskRequest request);
    // Returns once the task has ended, looking every pollMs. The engine offers
    // no wait of its own, and a page that stops a task must not go on while
    // the task still writes into the page's models.
    static void WaitForEnd(eEngineTask task, int pollMs);

signals:
    // While the task runs.
    void signalProgress(const EngineProgress& progress);
    // Once the task has ended; the poller has stopped.
    void signalEnded(const EngineProgress& progress);

private:
    eEngineTask m_task;
    QTimer m_timer;
};
