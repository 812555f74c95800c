/*
 * Shows the progress of the engine's renaming task. Initialize starts the task over a result tree,
 * connects its progress and end signals, and has the task followed at its slow period. Each
 * progress reading becomes a whole percent in the bar and the tips text. The end fixes the bar at
 * 100, shows the OK button and sets m_finished. The OK button emits signalRenameTaskReturn(true),
 * and slotTimeout lets an outside timer ask for a look between periods.
 */
#include "CRenameTaskWidget.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "CEngineTask.h"
#include "EngineScanCalls.h"
#include "QTreeItemModelEx.h"
#include "ShellWidgetSupport.h"

namespace {

// One format is used by the constructor and by ShowPercent, so the first text (percent 0) matches
// the later ones; %1 takes the percent.
const QString& ProgressFormat()
{
    static const QString format = QStringLiteral("正在重命名文件，已完成 %1 %");
    return format;
}

}  // namespace

CRenameTaskWidget::CRenameTaskWidget(QWidget* parent)
    : QWidget(parent),
      m_progressBar(new QProgressBar(this)),
      m_tipsLabel(new QLabel(ProgressFormat().arg(0), this)),
      m_okButton(new QPushButton(QStringLiteral("确定"), this)),
      m_spacer(new QLabel(this))
{
    StyleTaskProgress(m_progressBar, m_tipsLabel);
    // The button and the spacer are both 24 high; ShowFinished hides the spacer as it shows the
    // button.
    m_okButton->setFixedSize(76, 24);
    m_okButton->setObjectName("openPathBtn");
    m_okButton->hide();
    m_spacer->setFixedSize(1, 24);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tipsLabel, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addWidget(m_progressBar, 0, Qt::AlignHCenter);
    layout->addSpacing(25);
    layout->addWidget(m_spacer);
    layout->addWidget(m_okButton, 0, Qt::AlignHCenter);

    connect(m_okButton, &QPushButton::clicked, this, &CRenameTaskWidget::slotRenameFinishBtn);
}

// The repair renames records the tree still points to: its run is left
// before the tree can go.
CRenameTaskWidget::~CRenameTaskWidget() = default;

void CRenameTaskWidget::Initialize(QTreeItemModelEx* tree)
{
    // m_rename is set only here, which is why slotTimeout checks it for null.
    m_rename = EngineLink::StartRenameFiles(tree);
    connect(m_rename.get(), &CEngineTask::signalProgress, this, &CRenameTaskWidget::slotRenameProgress);
    connect(m_rename.get(), &CEngineTask::signalEnded, this, &CRenameTaskWidget::ShowFinished);
    // Each look emits signalProgress while the task runs, and signalEnded once it has ended.
    m_rename->Follow(CEngineTask::kSlowFollowPeriodMs);
}

int CRenameTaskWidget::ProgressValue() const { return m_progressBar->value(); }

QString CRenameTaskWidget::TipsText() const { return m_tipsLabel->text(); }

bool CRenameTaskWidget::OkButtonShown() const { return !m_okButton->isHidden(); }

void CRenameTaskWidget::slotRenameFinishBtn(bool) { emit signalRenameTaskReturn(true); }

void CRenameTaskWidget::slotTimeout()
{
    if (m_rename) m_rename->LookNow();
}

void CRenameTaskWidget::slotRenameProgress(const EngineProgress& progress)
{
    const unsigned long long done = progress.done;
    const unsigned long long need = progress.total;
    // A total of 0 (ReadRename sets it only while the task runs) gives 0. For example, 37 done of
    // 200 gives 3700 / 200 = 18.
    unsigned long long percent = need == 0 ? 0 : done * 100 / need;
    if (percent > 100) {
        // More handled than counted: the task is nearly through, let the user leave.
        m_okButton->show();
        // For example, 210 done of 200 gives 105, which is shown as 100.
        percent = 100;
    }
    ShowPercent(percent);
}

void CRenameTaskWidget::ShowPercent(unsigned long long percent)
{
    // Values reaching here are at most 100, so the int cast keeps them.
    m_progressBar->setValue(static_cast<int>(percent));
    m_tipsLabel->setText(ProgressFormat().arg(percent));
    m_progressBar->update();
}

void CRenameTaskWidget::ShowFinished()
{
    m_progressBar->setValue(100);
    m_rename->Unfollow();
    m_spacer->hide();
    m_okButton->show();
    m_tipsLabel->setText(QStringLiteral("修复完成"));
    // GetRenameTaskFinish reports this flag.
    m_finished = true;
}
