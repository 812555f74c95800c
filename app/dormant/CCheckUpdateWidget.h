// The update dialog's check page: an animation while the update check runs.
// The outcome of the last finished check and what it read are kept for the
// whole process, so later dialogs open on the right page without asking again.
#pragma once

#include <QWidget>

#include <atomic>
#include <vector>

#include "CSupportExchange.h"
#include "UpdateInformation.h"

class CUpdateThread;
class QLabel;
class QMovie;
class QPushButton;

// Written by the check's thread; read on the interface thread after the
// check's signal, or once a check has completed.
extern UpdateInformation g_latestUpdateInformation;
extern std::vector<UpdateInformation*> g_historyUpdateInformation;  // owned
extern std::atomic<bool> g_bUpdateCompleted;

class CCheckUpdateWidget : public QWidget {
    Q_OBJECT
public:
    // Checks go to post after startDelayMs.
    CCheckUpdateWidget(QWidget* parent, tagSupportPost post, unsigned startDelayMs);
    ~CCheckUpdateWidget() override;

    // Starts the animation and, unless one runs, a check.
    void Initialize();
    // Stops the animation and the check.
    void Uninitialize();

    static bool IsCheckCompleted();
    static UpdateInformation* GetLastUpdateInformation();
    static std::vector<UpdateInformation*>* GetHistoryUpdateInformation();
    // "当前版本" and the application version, as every page shows it.
    static QString VersionLabelText();

signals:
    void signalUpdateFinished(bool completed);
    void signalCloseBtnClicked();

public slots:
    void slotCloseBtnClicked(bool checked);

private:
    // On the check's thread.
    static void ThreadFinishedCallback(void* context, bool completed);

    QLabel* m_animationLabel = nullptr;
    QLabel* m_messageLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QMovie* m_movie = nullptr;
    QPushButton* m_closeBtn = nullptr;
    CUpdateThread* m_updateThread = nullptr;
    tagSupportPost m_post;
    unsigned m_startDelayMs;
};
