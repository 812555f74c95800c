// Lists the drives of a mode page into its list model, off the interface
// thread; a refresh lasts at least one second so the loading picture is seen.
#pragma once

#include <QThread>

#include <atomic>

class QListModelCommon;

class CRefershDriveThread : public QThread {
    Q_OBJECT
public:
    CRefershDriveThread(QObject* parent, int pageKind, QListModelCommon* list);
    // Stops the listing and waits until run() has returned.
    ~CRefershDriveThread() override;

    // The engine's question between its waits: true while no stop was asked.
    static bool EnumDriveCallback(void* thread);
    bool IsDone() const { return m_done.load(); }

protected:
    void run() override;

private:
    // Written by the interface thread, read by the worker.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    int m_pageKind = 0;
    QListModelCommon* m_list = nullptr;
};
