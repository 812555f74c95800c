// The progress stage of the name-repair dialog: starts the engine's renaming
// task over a result tree and polls its two counts once a second.
#pragma once

#include <QWidget>

#include <memory>

class CEngineTask;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeItemModelEx;
struct EngineProgress;

class CRenameTaskWidget : public QWidget {
    Q_OBJECT
public:
    explicit CRenameTaskWidget(QWidget* parent);
    // A renaming task still running is ended and waited for.
    ~CRenameTaskWidget() override;

    void Initialize(QTreeItemModelEx* tree);
    bool GetRenameTaskFinish() const { return m_finished; }

    int ProgressValue() const;
    QString TipsText() const;
    bool OkButtonShown() const;

signals:
    void signalRenameTaskReturn(bool finished);

public slots:
    void slotRenameFinishBtn(bool checked);
    // A look at the repair, as each period takes.
    void slotTimeout();

private slots:
    void slotRenameProgress(const EngineProgress& progress);

private:
    void ShowPercent(unsigned long long percent);
    void ShowFinished();

    std::unique_ptr<CEngineTask> m_rename;  // once started
    QProgressBar* m_progressBar;
    QLabel* m_tipsLabel;
    QPushButton* m_okButton;
    QLabel* m_spacer;
    bool m_finished = false;
};
