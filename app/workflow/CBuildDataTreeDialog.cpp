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

// The shell's switch; on when no switch reply was read.
bool RenameSwitch()
{
    const CAppServerGlobalSetting* setting = CAppServerGlobalSetting::GetInstance();
    return setting == nullptr || setting->m_bRenameSwitch;
}

}  // namespace

CBuildDataTreeDialog::CBuildDataTreeDialog(QTreeItemModelEx* pathTree, int scanType, bool rebuildRunning,
                                           QWidget* parent, const CEngineTask* scan)
    : CPopupDialog(parent, false, true, true),
      m_scan(scan),
      m_timer(new QTimer(this)),
      m_progressBar(new QProgressBar(this)),
      m_tipsLabel(new QLabel(QStringLiteral("正在重建文件目录，请稍后..."), this)),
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

    m_timer->setInterval(CEngineTask::kSlowFollowPeriodMs);
    connect(m_timer, &QTimer::timeout, this, &CBuildDataTreeDialog::InnerLook);
    if (!rebuildRunning) InnerStartRenameFile();
    m_timer->start();
}

// The repair's run, still running only if the dialog was freed before its
// end, is left as it goes.
CBuildDataTreeDialog::~CBuildDataTreeDialog() = default;

int CBuildDataTreeDialog::ProgressValue() const { return m_progressBar->value(); }

QString CBuildDataTreeDialog::TipsText() const { return m_tipsLabel->text(); }

void CBuildDataTreeDialog::showEvent(QShowEvent* event)
{
    CPopupDialog::showEvent(event);
    if (m_lookedOnShow) return;
    m_lookedOnShow = true;
    // The look waits for the event loop, so that exec() can end the dialog.
    QTimer::singleShot(0, this, &CBuildDataTreeDialog::InnerEarlyLook);
}

void CBuildDataTreeDialog::InnerLook()
{
    if (m_step == eStep::Rebuild)
        slotBuildTreeTimeout();
    else if (m_step == eStep::Repair)
        slotRenameFileTimeout();
}

void CBuildDataTreeDialog::InnerEarlyLook()
{
    // A rebuild that has ended, or ends within moments of the dialog's
    // opening (it mostly takes a tenth of a second), is seen at once instead
    // of a whole period later; the period's own looks go on as they were.
    if (m_step == eStep::Done) return;
    InnerLook();
    if (++m_earlyLooks < kEarlyLooks) QTimer::singleShot(kEarlyLookMs, this, &CBuildDataTreeDialog::InnerEarlyLook);
}

void CBuildDataTreeDialog::ShowPercent(unsigned long long done, unsigned long long total)
{
    m_progressBar->setValue(ProgressPercent(done, total));
    m_progressBar->repaint();
}

void CBuildDataTreeDialog::slotBuildTreeTimeout()
{
    const EngineProgress progress = m_scan ? m_scan->Read() : EngineProgress();
    if (progress.running)
        slotBuildTreeProgress(progress);
    else
        slotBuildTreeEnded();
}

void CBuildDataTreeDialog::slotBuildTreeProgress(const EngineProgress& progress)
{
    ShowPercent(progress.rebuilt, progress.rebuildTotal);
    emit signalUpdateFileCount();
}

void CBuildDataTreeDialog::slotBuildTreeEnded()
{
    if (IsDeepScanType(m_scanType))
        InnerStartRenameFile();
    else
        InnerFinish();
}

void CBuildDataTreeDialog::InnerStartRenameFile()
{
    m_step = eStep::Repair;
    if (!m_renameSwitch) return;
    m_rename = EngineLink::StartRenameFiles(m_pathTree);
    connect(m_rename.get(), &CEngineTask::signalProgress, this, &CBuildDataTreeDialog::slotRenameFileProgress);
    connect(m_rename.get(), &CEngineTask::signalEnded, this, &CBuildDataTreeDialog::slotRenameFileEnded);
    m_tipsLabel->setText(QStringLiteral("文件名智能修复中，请稍后..."));
}

void CBuildDataTreeDialog::slotRenameFileTimeout()
{
    if (m_rename)
        m_rename->LookNow();
    else
        InnerFinish();
}

void CBuildDataTreeDialog::slotRenameFileProgress(const EngineProgress& progress)
{
    ShowPercent(progress.done, progress.total);
}

void CBuildDataTreeDialog::slotRenameFileEnded() { InnerFinish(); }

void CBuildDataTreeDialog::InnerFinish()
{
    m_step = eStep::Done;
    m_timer->stop();
    done(1);
}
