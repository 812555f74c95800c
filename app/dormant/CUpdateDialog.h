// Whether a newer version exists, on four stacked pages: the running check,
// the failed check, no update and the new version. Reports to the main window
// through signalUpdateDialogReturn: 0 a new version was found, 1 a forced
// update was refused (the application ends).
#pragma once

#include "CPopupDialog.h"
#include "CSupportExchange.h"

class CCheckUpdateFailedWidget;
class CCheckUpdateWidget;
class CNewVersionWidget;
class CNoUpdateWidget;

class CUpdateDialog : public CPopupDialog {
    Q_OBJECT
public:
    // Codes of signalUpdateDialogReturn.
    enum eUpdateReturn : int { kNewVersionFound = 0, kForcedUpdateRefused = 1 };

    // Checks go to post after startDelayMs.
    explicit CUpdateDialog(QWidget* parent, tagSupportPost post = ConfiguredSupportPost(100, 1000),
                           unsigned startDelayMs = 1000);

signals:
    void signalShowUpdateDialog();
    void signalCloseSoftware();
    void signalUpdateDialogReturn(int code);

public slots:
    void slotCloseBtnClicked(bool checked) override;
    void slotCheckUpdateWidgetFinished(bool bCompleted);
    void slotCheckUpdateWidgetCloseBtnClicked();
    void slotCheckUpdateFailedWidgetRetryBtnClicked();
    void slotCheckUpdateFailedWidgetCloseBtnClicked();
    void slotNoUpdateWidgetCloseBtnClicked();
    void slotNewVersionWidgetCloseUpdate();
    void slotNewVersionWidgetCloseSoftware();

private:
    void ShowNewVersion();

    CCheckUpdateWidget* m_checkUpdateWidget = nullptr;
    CCheckUpdateFailedWidget* m_checkUpdateFailedWidget = nullptr;
    CNoUpdateWidget* m_noUpdateWidget = nullptr;
    CNewVersionWidget* m_newVersionWidget = nullptr;
};
