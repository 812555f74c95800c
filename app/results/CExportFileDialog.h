// The recovery dialog: the destination page, then, once a folder is
// confirmed, the progress page for good. Opened for the checked items of a
// view or for one file record.
#pragma once

#include <QString>

#include "CPopupDialog.h"
#include "ExportSelection.h"
#include "PageRecords.h"

class CExportPathSelectWidget;
class CExportTaskWidget;
class QListModelCommon;
class QStackedWidget;
class QTreeItemModelEx;

class CExportFileDialog : public CPopupDialog {
    Q_OBJECT
public:
    explicit CExportFileDialog(QWidget* parent);

    // The checked items of the selection.
    void Initialize(const tagExportSelection& selection, unsigned long long totalBytes, unsigned int fileCount);
    // One file record of the selection (copied whole) under its name.
    void Initialize(const tagExportSelection& selection, const tagSTD_FILEINFO* record, const QString& fileName);
    // The same with the selection as loose arguments; the last flag has no effect.
    void Initialize(int treeType, QListModelCommon* list, QTreeItemModelEx* pathTree, QTreeItemModelEx* fileTypeTree,
                    QTreeItemModelEx* deletedTree, unsigned long long totalBytes, bool fromSearchList,
                    unsigned int fileCount, bool unused);
    void Initialize(int treeType, QListModelCommon* list, QTreeItemModelEx* pathTree, QTreeItemModelEx* fileTypeTree,
                    QTreeItemModelEx* deletedTree, const tagSTD_FILEINFO* record, bool fromSearchList,
                    const QString& fileName, bool unused);

    void StartRecovery();
    void UpdateMainTitle() {}

    CExportPathSelectWidget* GetPathPage() const { return m_pathPage; }
    // Null until a destination was confirmed.
    CExportTaskWidget* GetTaskPage() const { return m_taskPage; }

public slots:
    void slotExportBtnClicked(const QString& path);
    // Closes the dialog; while a recovery runs, asks first whether to stop it.
    void slotCloseBtnClicked(bool checked) override;
    void slotOpenPathBtnClicked();

protected:
    // The desktop's close (its title bar, Alt+F4) is the drawn ×: it asks
    // while a recovery runs, and the dialog stays unless the answer ends it.
    void closeEvent(QCloseEvent* event) override;

private:
    QStackedWidget* m_pages = nullptr;
    CExportPathSelectWidget* m_pathPage = nullptr;
    CExportTaskWidget* m_taskPage = nullptr;
    tagExportSelection m_selection;
    unsigned int m_fileCount = 0;
    bool m_singleFile = false;
    tagSTD_FILEINFO m_singleRecord;
    QString m_singleFileName;
    QString m_destination;
};
