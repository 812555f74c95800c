#include "CBuildDataTreeDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "CAppServerGlobalSetting.h"
#include "CEngineTask.h"
#include "EngineScanCalls.h"
#include "ProgressPercent.h"
#include "QTreeItemModelEx.h"
#include "ShellWidgetSupport.h"
#include "WorkflowVocabulary.h"

namespace {

constexpr int kPollMs = 1000;

// The shell's switch; on when no switch reply was read.
bool RenameSwitch()
{
    const CAppServerGlobalSetting* setting = CAppServerGlobalSetting::GetInstance();
    return setting == nullptr || setting->m_bRenameSwitch;
}

}  // namespace

CBuildDataTreeDialog::CBuildDataTreeDialog(QTreeItemModelEx* pathTree, int scanType, bool rebuildRunning,
                                           QWidget* parent)
    : CPopupDialog(parent, false, true, true),
      m_build(new CEngineTask(eEngineTask::Scan, this)),
      m_rename(new CEngineTask(eEngineTask::Rename, this)),
      m_progressBar(new QProgressBar(this)),
      m_tipsLabel(new QLabel(QString::fromUtf8("正在重建文件目录，请稍后..."), this)),
      m_pathTree(pathTree),
      m_scanType(scanType),
      m_renameSwitch(RenameSwitch())
{
    setFixedSize(420, 210);
    SetTitleLabelText(ShellProductName());
    StyleTaskProgress(m_progressBar, m_tipsLabel);
    m_contentLayout->addStretch();
    m_contentLayout->addWidget(m_progressBar, 0, Qt::AlignHCenter);
    m_contentLayout->addSpacing(10);
    m_contentLayout->addWidget(m_tipsLabel, 0, Qt::AlignHCenter);
    m_contentLayout->addSpacing(45);

    connect(m_build, &CEngineTask::signalProgress, this, &CBuildDataTreeDialog::slotBuildTreeProgress);
    connect(m_build, &CEngineTask::signalEnded, this, &CBuildDataTreeDialog::slotBuildTreeEnded);
    connect(m_rename, &CEngineTask::signalProgress, this, &CBuildDataTreeDialog::slotRenameFileProgress);
    connect(m_rename, &CEngineTask::signalEnded, this, &CBuildDataTreeDialog::slotRenameFileEnded);
    if (rebuildRunning) {
        m_build->Follow(kPollMs);
    } else {
        InnerStartRenameFile();
        m_rename->Follow(kPollMs);
    }
}

CBuildDataTreeDialog::~CBuildDataTreeDialog()
{
    m_build->Unfollow();
    m_rename->Unfollow();
}

int CBuildDataTreeDialog::ProgressValue() const
{
    return m_progressBar->value();
}

QString CBuildDataTreeDialog::TipsText() const
{
    return m_tipsLabel->text();
}

void CBuildDataTreeDialog::showEvent(QShowEvent* event)
{
    CPopupDialog::showEvent(event);
    if (m_lookedOnShow) return;
    m_lookedOnShow = true;
    // The look waits for the event loop, so that exec() can end the dialog.
    QTimer::singleShot(0, this, &CBuildDataTreeDialog::InnerEarlyLook);
}

void CBuildDataTreeDialog::InnerEarlyLook()
{
    // A rebuild that has ended, or ends within moments of the dialog's
    // opening (it mostly takes a tenth of a second), is seen at once instead
    // of a whole period later; the period's own looks go on as they were.
    if (m_build->IsFollowed()) slotBuildTreeTimeout();
    else if (m_rename->IsFollowed()) slotRenameFileTimeout();
    else return;
    if (++m_earlyLooks < kEarlyLooks) QTimer::singleShot(kEarlyLookMs, this, &CBuildDataTreeDialog::InnerEarlyLook);
}

void CBuildDataTreeDialog::ShowPercent(unsigned long long done, unsigned long long total)
{
    m_progressBar->setValue(ProgressPercent(done, total));
    m_progressBar->repaint();
}

void CBuildDataTreeDialog::slotBuildTreeTimeout() { m_build->LookNow(); }

void CBuildDataTreeDialog::slotBuildTreeProgress(const EngineProgress& progress)
{
    ShowPercent(progress.rebuilt, progress.rebuildTotal);
    emit signalUpdateFileCount();
}

void CBuildDataTreeDialog::slotBuildTreeEnded()
{
    if (IsDeepScanType(m_scanType)) {
        InnerStartRenameFile();
        m_rename->Follow(kPollMs);
    } else {
        done(1);
    }
}

void CBuildDataTreeDialog::InnerStartRenameFile()
{
    if (!m_renameSwitch) return;
    EngineLink::StartRenameFiles(m_pathTree);
    m_tipsLabel->setText(QString::fromUtf8("文件名智能修复中，请稍后..."));
}

void CBuildDataTreeDialog::slotRenameFileTimeout() { m_rename->LookNow(); }

void CBuildDataTreeDialog::slotRenameFileProgress(const EngineProgress& progress)
{
    // Without the switch no repair was started: the dialog ends at its first look.
    if (!m_renameSwitch) {
        m_rename->Unfollow();
        done(1);
        return;
    }
    ShowPercent(progress.done, progress.total);
}

void CBuildDataTreeDialog::slotRenameFileEnded() { done(1); }
