// Loads a saved scan record into the three result trees through the scan
// driver, on a thread of its own, and lasts at least one second so that the
// scanning page's circle is seen. Stop() ends it within moments.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>

class QTreeItemModelEx;

class CImportScanDataThread : public QThread {
    Q_OBJECT
public:
    CImportScanDataThread(QString& recordPath, QObject* parent, QTreeItemModelEx* pathTree,
                          QTreeItemModelEx* fileTypeTree, QTreeItemModelEx* deletedTree);
    // Stops and waits for the thread; never gives up.
    ~CImportScanDataThread() override;

    // Asks the engine's import and the minimum wait to end.
    void Stop() { m_stop = true; }
    bool IsStopped() const { return m_stop; }
    // The engine's answer: 0 loaded, -1 the record could not be read; -1
    // also until run() has answered.
    int Result() const { return m_result; }

    // The continue callback handed to the engine: true while not stopped.
    static bool EnumDriveCallback(void* thread);

protected:
    void run() override;

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_result{-1};
    QTreeItemModelEx* m_pathTree;
    QTreeItemModelEx* m_fileTypeTree;
    QTreeItemModelEx* m_deletedTree;
    const QString m_recordPath;
};
