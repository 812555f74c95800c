// The first page of the recovery dialog: the folder that receives the
// recovered files, checked against the scanned drive as it is typed or
// browsed, and the space the selection needs.
#pragma once

#include <QString>
#include <QWidget>

#include "ExportSelection.h"

class QLabel;
class QLineEdit;
class QListModelCommon;
class QPushButton;
class QTreeItemModelEx;

class CExportPathSelectWidget : public QWidget {
    Q_OBJECT
public:
    // Statuses of the page: an empty path, the scanned drive, an NTFS
    // volume, any other folder, one that can take no file (no folder, not
    // writable, not there), and a scanned drive that is gone, or that
    // stopped answering (确定 asks it again), where no folder is to blame.
    enum eStatus {
        kStatusEmpty = 0,
        kStatusScannedDrive = 2,
        kStatusNtfs = 4,
        kStatusUsable = 5,
        kStatusUnusable = 6,
        kStatusSourceGone = 7,
        kStatusSourceSilent = 8
    };

    explicit CExportPathSelectWidget(QWidget* parent);

    void Initialize(const tagExportSelection& selection, unsigned long long neededBytes);
    // The same with the selection as loose arguments.
    void Initialize(int treeType, QListModelCommon* list, QTreeItemModelEx* pathTree, QTreeItemModelEx* fileTypeTree,
                    QTreeItemModelEx* deletedTree, unsigned long long neededBytes, bool fromSearchList);

    // Asks the facade about the path: the same-drive answer (non-zero for the
    // scanned drive, or for a folder on no drive it can tell apart from it);
    // sets the NTFS flag.
    int InnerIsSrcSameAsDest(const QString& path);
    void InnerChangeStatus(int status);
    // The status of a scanned drive found lost: gone, or silent for now.
    static int SourceLostStatus();

    int GetStatus() const { return m_status; }
    const QString& GetCurrentPath() const { return m_currentPath; }

signals:
    void signalExportBtnClicked(const QString& path);

public slots:
    void slotSelectPathEditChange(const QString& text);
    void slotSelectPathBtnClicked(bool checked);
    void slotExportBtnClicked(bool checked);

private:
    void BuildLayout();
    // Logs once while the typed folders lie where nothing answers.
    void LogSilentDestination();

    QLabel* m_titleLabel = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QPushButton* m_browseButton = nullptr;
    QLabel* m_cautionLabel = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_neededLabel = nullptr;
    QPushButton* m_confirmButton = nullptr;

    QString m_currentPath;
    tagExportSelection m_selection;
    unsigned long long m_neededBytes = 0;
    int m_sameDrive = 0;
    bool m_ntfs = false;
    int m_status = kStatusEmpty;
    QString m_unusable;           // why the path takes no file (status 6)
    bool m_silentLogged = false;  // since a typed folder last answered
};
