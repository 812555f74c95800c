/*
 * Builds the update dialog's four pages, each hidden in the one content layout, and shows one.
 * Without a completed check it shows the running check; otherwise the stored result picks the
 * new-version page or the no-update page. The pages report through signals, and the slots swap
 * pages or close the dialog. signalUpdateDialogReturn carries kNewVersionFound when a running
 * check finds an update. It carries kForcedUpdateRefused when the software-closing button is
 * pressed, or when the dialog is closed after a completed check that asked for a forced update.
 */
#include "CUpdateDialog.h"

#include <QVBoxLayout>

#include "CCheckUpdateFailedWidget.h"
#include "CCheckUpdateWidget.h"
#include "CNewVersionWidget.h"
#include "CNoUpdateWidget.h"

CUpdateDialog::CUpdateDialog(QWidget* parent, tagSupportPost post, unsigned startDelayMs)
    : CPopupDialog(parent, true, true, false)
{
    setFixedSize(420, 340);
    m_checkUpdateWidget = new CCheckUpdateWidget(this, std::move(post), startDelayMs);
    m_checkUpdateFailedWidget = new CCheckUpdateFailedWidget(this);
    m_noUpdateWidget = new CNoUpdateWidget(this);
    m_newVersionWidget = new CNewVersionWidget(this);
    // The casts give the braced list one element type, QWidget*, so the loop can range over it.
    for (QWidget* page : {static_cast<QWidget*>(m_checkUpdateWidget), static_cast<QWidget*>(m_checkUpdateFailedWidget),
                          static_cast<QWidget*>(m_noUpdateWidget), static_cast<QWidget*>(m_newVersionWidget)}) {
        page->hide();
        m_contentLayout->addWidget(page);
    }

    connect(m_checkUpdateWidget, &CCheckUpdateWidget::signalUpdateFinished, this,
            &CUpdateDialog::slotCheckUpdateWidgetFinished);
    connect(m_checkUpdateWidget, &CCheckUpdateWidget::signalCloseBtnClicked, this,
            &CUpdateDialog::slotCheckUpdateWidgetCloseBtnClicked);
    connect(m_checkUpdateFailedWidget, &CCheckUpdateFailedWidget::signalRetryBtnClicked, this,
            &CUpdateDialog::slotCheckUpdateFailedWidgetRetryBtnClicked);
    connect(m_checkUpdateFailedWidget, &CCheckUpdateFailedWidget::signalCloseBtnClicked, this,
            &CUpdateDialog::slotCheckUpdateFailedWidgetCloseBtnClicked);
    connect(m_noUpdateWidget, &CNoUpdateWidget::signalCloseBtnClicked, this,
            &CUpdateDialog::slotNoUpdateWidgetCloseBtnClicked);
    connect(m_newVersionWidget, &CNewVersionWidget::signalCloseUpdate, this,
            &CUpdateDialog::slotNewVersionWidgetCloseUpdate);
    connect(m_newVersionWidget, &CNewVersionWidget::signalCloseSoftware, this,
            &CUpdateDialog::slotNewVersionWidgetCloseSoftware);

    // A new check starts only here or on retry; an earlier result is reused without a new request.
    if (!CCheckUpdateWidget::IsCheckCompleted()) {
        m_checkUpdateWidget->show();
        m_checkUpdateWidget->Initialize();
    } else if (CCheckUpdateWidget::GetLastUpdateInformation()->hasUpdate) {
        ShowNewVersion();
    } else {
        m_noUpdateWidget->show();
    }
}

void CUpdateDialog::ShowNewVersion()
{
    m_newVersionWidget->show();
    m_newVersionWidget->Initialize();
}

void CUpdateDialog::slotCloseBtnClicked(bool)
{
    close();
    // GetLastUpdateInformation is read only once a check is completed; the dialog closes before
    // the code is emitted.
    if (CCheckUpdateWidget::IsCheckCompleted() && CCheckUpdateWidget::GetLastUpdateInformation()->forceUpdate) {
        emit signalUpdateDialogReturn(kForcedUpdateRefused);
    }
}

void CUpdateDialog::slotCheckUpdateWidgetFinished(bool bCompleted)
{
    m_checkUpdateWidget->hide();
    // The check page is hidden and uninitialised before any other page shows.
    m_checkUpdateWidget->Uninitialize();
    // A completed check with an update shows the new version and emits; a completed check without
    // one shows no update; an incomplete check shows the failed page.
    if (bCompleted && CCheckUpdateWidget::GetLastUpdateInformation()->hasUpdate) {
        ShowNewVersion();
        emit signalUpdateDialogReturn(kNewVersionFound);
    } else if (bCompleted) {
        m_noUpdateWidget->show();
    } else {
        m_checkUpdateFailedWidget->show();
    }
}

void CUpdateDialog::slotCheckUpdateWidgetCloseBtnClicked() { close(); }

void CUpdateDialog::slotCheckUpdateFailedWidgetRetryBtnClicked()
{
    m_checkUpdateFailedWidget->hide();
    // Retry reuses the same check page, initialised again.
    m_checkUpdateWidget->show();
    m_checkUpdateWidget->Initialize();
}

void CUpdateDialog::slotCheckUpdateFailedWidgetCloseBtnClicked() { close(); }

void CUpdateDialog::slotNoUpdateWidgetCloseBtnClicked() { close(); }

void CUpdateDialog::slotNewVersionWidgetCloseUpdate() { close(); }

void CUpdateDialog::slotNewVersionWidgetCloseSoftware()
{
    close();
    // The other close slots only close; this one also reports the refusal.
    emit signalUpdateDialogReturn(kForcedUpdateRefused);
}
