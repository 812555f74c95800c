// The scanning page's load of a saved scan record: runs the record's import
// thread into the page's result trees, stops it before anything else touches
// them, and tells the user of a record that could not be read.
#pragma once

#include <QObject>
#include <QString>

#include "EngineScanCalls.h"

class CImportScanDataThread;
class QTreeItemModelEx;
class QWidget;

class CScanRecordImport : public QObject {
    Q_OBJECT
public:
    // The page owns the import and hosts its message.
    explicit CScanRecordImport(QWidget* page);
    ~CScanRecordImport() override;

    // Starts loading the record into the trees.
    void Start(QString& recordPath, QTreeItemModelEx* pathTree, QTreeItemModelEx* fileTypeTree,
               QTreeItemModelEx* deletedTree);
    // Stops a running import and waits for its thread before anything
    // touches the trees it fills.
    void Stop();
    // An import is under way: started and neither stopped nor finished.
    bool IsRunning() const { return m_thread != nullptr; }
    // Ends the import that said it ended, and says how (a stop is no
    // failure: it reads as loaded).
    EngineLink::eRecordImport Finish();
    // Empties the path of a record nothing was loaded from and tells the
    // user. An unsound record is moved aside, so that no later run offers it
    // again; one that failed otherwise is offered no more in this run.
    void DropUnreadable(QString& recordPath, EngineLink::eRecordImport end);

signals:
    // The import ended, loaded, failed or stopped; received queued.
    void signalImportEnded();

private:
    QWidget* m_page;
    CImportScanDataThread* m_thread = nullptr;
};
