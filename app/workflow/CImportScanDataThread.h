// Loads a saved scan record into the three result trees through the scan
// driver, on a thread of its own, and lasts at least one second so that the
// scanning page's circle is seen. Stop() ends it within moments.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>

#include "EngineScanCalls.h"

class QTreeItemModelEx;

class CImportScanDataThread : public QObject {
    Q_OBJECT
public:
    CImportScanDataThread(QString& recordPath, QObject* parent, QTreeItemModelEx* pathTree,
                          QTreeItemModelEx* fileTypeTree, QTreeItemModelEx* deletedTree);
    // Stops the import and joins its thread: the trees are the caller's
    // again from then on.
    ~CImportScanDataThread() override;

    // Starts the import once.
    void Start();
    // Asks the engine's import and the minimum wait to end.
    void Stop() { m_stop = true; }
    bool IsStopped() const { return m_stop; }
    // The engine's answer; failed until the import has answered.
    EngineLink::eRecordImport Result() const { return m_result; }

    // The continue callback handed to the engine: true while not stopped.
    static bool EnumDriveCallback(void* thread);

    // The page's circle is seen for at least this long.
    static constexpr uint32_t kMinimumImportMs = 999;
    // A test lengthens it, so that an import that ends within its bound was
    // ended by its stop, whatever the machine's load.
    static void SetMinimumImportMs(uint32_t ms);

signals:
    // Sent from the import's thread as it ends; received queued.
    void signalImportEnded();

private:
    void Run();

    std::atomic<bool> m_stop{false};
    std::atomic<EngineLink::eRecordImport> m_result{EngineLink::eRecordImport::Failed};
    QTreeItemModelEx* m_pathTree;
    QTreeItemModelEx* m_fileTypeTree;
    QTreeItemModelEx* m_deletedTree;
    const QString m_recordPath;
    // A joined thread rather than a QThread: the join is seen by a race
    // detector, a QThread's wait() happens inside Qt, out of its sight.
    std::thread m_thread;
};
