// The modal dialog shown while the engine rebuilds the result trees after a
// scan and, after deep scans, while it repairs the names of carved files.
// The user cannot end it; it ends itself with done(1).
#pragma once

#include <memory>

#include "CPopupDialog.h"

class CEngineTask;
class QLabel;
class QProgressBar;
class QTimer;
class QTreeItemModelEx;
struct EngineProgress;

class CBuildDataTreeDialog : public CPopupDialog {
    Q_OBJECT
public:
    // scan is the scan's run whose rebuild the dialog reads, the page's own;
    // without one the rebuild reads as ended.
    CBuildDataTreeDialog(QTreeItemModelEx* pathTree, int scanType, bool rebuildRunning, QWidget* parent,
                         const CEngineTask* scan = nullptr);
    ~CBuildDataTreeDialog() override;

    int ProgressValue() const;
    QString TipsText() const;

signals:
    void signalUpdateFileCount();

public slots:
    // A look at the rebuild or the name repair, as each period takes. Without
    // the repair's switch no repair is started: its first look ends the dialog.
    void slotBuildTreeTimeout();
    void slotRenameFileTimeout();

private slots:
    void slotBuildTreeProgress(const EngineProgress& progress);
    void slotBuildTreeEnded();
    void slotRenameFileProgress(const EngineProgress& progress);
    void slotRenameFileEnded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class eStep { Rebuild, Repair, Done };

    // Looks in the dialog's first period: at once, then every kEarlyLookMs.
    static constexpr int kEarlyLooks = 10;
    static constexpr int kEarlyLookMs = 100;

    void InnerLook();
    void InnerEarlyLook();
    void InnerStartRenameFile();
    void InnerFinish();
    void ShowPercent(unsigned long long done, unsigned long long total);

    const CEngineTask* m_scan;
    std::unique_ptr<CEngineTask> m_rename;  // once started
    QTimer* m_timer;
    eStep m_step = eStep::Rebuild;
    QProgressBar* m_progressBar;
    QLabel* m_tipsLabel;
    QTreeItemModelEx* m_pathTree;
    int m_scanType;
    bool m_renameSwitch;
    bool m_lookedOnShow = false;
    int m_earlyLooks = 0;
};
