// The application's main window: frameless and translucent with a drop
// shadow, the main title bar on top and the recovery workflow below. It asks
// the workflow before it closes, hands the engine its node labels and opens
// the feedback, update and about dialogs centred on itself.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

class CAboutDialog;
class CFeekbackDialog;
class CMainTitleBarWidget;
class CRecoveryManagerWidget;
class CUpdateDialog;
class QHBoxLayout;

class CMainWidget : public QWidget, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit CMainWidget(QWidget* parent);
    ~CMainWidget() override;

    // Moves dialog so that it is centred on this window (integer halves of
    // the inclusive corners, screen coordinates).
    void CentreDialog(QWidget* dialog) const;
    // Stops the workflow's running work; called after the event loop, before
    // the window goes.
    void UninitializeWorkflow();

    CMainTitleBarWidget* TitleBar() const { return m_titleBar; }
    CRecoveryManagerWidget* RecoveryManager() const { return m_recoveryManager; }
    QHBoxLayout* TitleRow() const { return m_titleRowLayout; }
    bool IsMaximizedWindow() const { return m_maximized; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

public slots:
    void slotTitleBarGotoMenu();
    void slotTitleBarMinBtnClicked(bool checked);
    void slotTitleBarMaxBtnClicked(bool checked);
    void slotTitleBarCloseBtnClicked(bool checked);
    void slotTitleBarSetWdigetNormal();
    void slotMenuGotoUpdate();
    void slotUpdateDialogReturn(int code);
    void slotUpdateDialogCloseSoftware();
    void slotMenuGotoFeedback();
    void slotFeedbackDialogCommitCompleted();
    void slotMenuGotoAbout();
    void slotMenuGotoImportData();
    void slotDataReviewStateUpdate(int state);

protected:
    // Every close (the drawn ×, the desktop's title bar, Alt+F4) asks the
    // workflow first; a refusal keeps the window.
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void InnerShowFeedbackWindow(int unused);
    void SetNormalMargins();

    QPointer<CUpdateDialog> m_updateDialog;
    QPointer<CAboutDialog> m_aboutDialog;
    QPointer<CFeekbackDialog> m_feedbackDialog;
    CMainTitleBarWidget* m_titleBar = nullptr;
    CRecoveryManagerWidget* m_recoveryManager = nullptr;
    QHBoxLayout* m_titleRowLayout = nullptr;
    QHBoxLayout* m_contentRowLayout = nullptr;
    bool m_maximized = false;
};
