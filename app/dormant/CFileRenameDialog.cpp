/*
 * Hosts two stages in one layout, the confirm offer and the rename task, and shows one at a time.
 * startAtOnce picks the task at construction; otherwise the offer's repair choice switches to it.
 * The tree given to Initialize reaches the task only when renaming starts.
 */
#include "CFileRenameDialog.h"

#include <QVBoxLayout>

#include "CPopupTitleBarWidget.h"
#include "CRenameConfirmWidget.h"
#include "CRenameTaskWidget.h"
#include "ShellWidgetSupport.h"

CFileRenameDialog::CFileRenameDialog(QWidget* parent, bool startAtOnce)
    : CPopupDialog(parent, true, true, true),
      m_taskWidget(new CRenameTaskWidget(this)),
      m_confirmWidget(new CRenameConfirmWidget(this, QString(), QString())),
      m_startAtOnce(startAtOnce)
{
    setFixedSize(420, 215);
    SetTitleLabelText(ShellProductName());
    m_titleBar->setFixedHeight(28);
    connect(m_confirmWidget, &CRenameConfirmWidget::signalRenameConfirmReturn, this,
            &CFileRenameDialog::slotRenameConfirmReturn);
    m_contentLayout->addWidget(m_confirmWidget);
    m_confirmWidget->setVisible(!startAtOnce);
    connect(m_taskWidget, &CRenameTaskWidget::signalRenameTaskReturn, this, &CFileRenameDialog::slotRenameTaskReturn);
    m_contentLayout->addWidget(m_taskWidget);
    m_taskWidget->setVisible(startAtOnce);
}

// Without startAtOnce the tree is only stored here, and it is used later when the offer returns
// repair.
void CFileRenameDialog::Initialize(QTreeItemModelEx* tree)
{
    m_tree = tree;
    if (m_startAtOnce) StartRenaming();
}

void CFileRenameDialog::slotRenameConfirmReturn(int code)
{
    if (code == CRenameConfirmWidget::kRenameConfirmRepair)
        StartRenaming();
    else
        CloseWithOutcome();
}

// The task's report is not looked at: any return from the task ends exec() with 1.
void CFileRenameDialog::slotRenameTaskReturn(bool) { done(1); }

void CFileRenameDialog::slotCloseBtnClicked(bool) { CloseWithOutcome(); }

void CFileRenameDialog::StartRenaming()
{
    m_confirmWidget->hide();
    m_taskWidget->Initialize(m_tree);
    m_taskWidget->show();
}

// Leaving by the offer's view choice or by the close button takes the result from the task's own
// finished flag.
void CFileRenameDialog::CloseWithOutcome() { done(m_taskWidget->GetRenameTaskFinish() ? 1 : 0); }
