// The scanning page's load of a saved scan record: runs the record's import
// thread into the page's result trees, stops it before anything else touches
// them, and tells the user of a record that could not be read.
#pragma once

#include <QObject>
#include <QString>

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
    // Ends the import that said it ended; true when its record could not be
    // read (a stop is no failure).
    bool Finish();
    // Marks the record that could not be read and empties the path: nothing
    // was loaded from it. Then tells the user.
    void DropUnreadable(QString& recordPath);

signals:
    // The import ended, loaded, failed or stopped; received queued.
    void signalImportEnded();

private:
    QWidget* m_page;
    CImportScanDataThread* m_thread = nullptr;
};
