#include "CExportTaskWidget.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <cstring>
#include <string>

#include "CAppSetting.h"
#include "CDeviceOfflineGuard.h"
#include "CEndingSignals.h"
#include "CEngineRecovery.h"
#include "CExportFileDelegate.h"
#include "CExportResultModel.h"
#include "CHyperlinkLabel.h"
#include "ExportFolder.h"
#include "ExportTexts.h"
#include "ProgressPercent.h"
#include "ShellWidgetSupport.h"
#include "VelmoraDateTime.h"
#include "WebPage.h"
#include "urlopen/UrlOpener.h"
#include "vessgrid/vessgrid.h"

namespace {

constexpr int kNameLabelWidth = 190;

}  // namespace

CExportTaskWidget::CExportTaskWidget(QWidget* parent) : CDeviceOfflineManager(parent)
{
    BuildLayout();
    connect(this, &CDeviceOfflineManager::signalDeviceOffline, this, &CDeviceOfflineManager::slotDeviceOffline,
            Qt::BlockingQueuedConnection);
    CDeviceOfflineGuard::Instance().Attach(this, CDeviceOfflineGuard::KindExport);
    // A stop by signal stops a recovery under way as the stop button does:
    // the copy under way removed, the tally told.
    if (CEndingSignals* ending = CEndingSignals::Current())
        connect(ending, &CEndingSignals::signalEnding, this, &CExportTaskWidget::slotEndingSignal);
}

CExportTaskWidget::~CExportTaskWidget()
{
    // The page is asked no more: the run's wait below lets every prompt go
    // and gives them back only to the pages that stay.
    CDeviceOfflineGuard::Instance().Detach(this, CDeviceOfflineGuard::KindExport);
    m_recovery.reset();
    disconnect(this, &CDeviceOfflineManager::signalDeviceOffline, this, &CDeviceOfflineManager::slotDeviceOffline);
    CDeviceOfflineGuard::Instance().Uninstall();
}

unsigned int CExportTaskWidget::DriveOfflineCallBack()
{
    return CDeviceOfflineGuard::Instance().Ask(CDeviceOfflineGuard::KindExport);
}

void CExportTaskWidget::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    auto* statusRow = new QHBoxLayout();
    m_statusLabel = new QLabel(g_qsExportStatusText.arg(0), this);
    m_statusLabel->setObjectName(QStringLiteral("exportStatusLabel"));
    m_statusLabel->setTextFormat(Qt::RichText);
    // The final tally can be longer than the row: it wraps rather than being cut.
    m_statusLabel->setWordWrap(true);
    // Recovered names are hostile: never read as markup. Empty until a
    // file's name is known: a run stuck before its first file names none.
    m_fileNameLabel = new QLabel(this);
    m_fileNameLabel->setObjectName(QStringLiteral("exportFileNameLabel"));
    m_fileNameLabel->setTextFormat(Qt::PlainText);
    statusRow->addWidget(m_statusLabel, 1);
    statusRow->addWidget(m_fileNameLabel);
    layout->addLayout(statusRow);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("exportProgressBar"));
    m_progressBar->setTextVisible(false);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    layout->addWidget(m_progressBar);

    auto* headerRow = new QHBoxLayout();
    auto* resultHeader = new QLabel(QStringLiteral("文件恢复结果"), this);
    resultHeader->setObjectName(QStringLiteral("exportHeaderLabel"));
    auto* stateHeader = new QLabel(QStringLiteral("导出状态"), this);
    stateHeader->setObjectName(QStringLiteral("exportHeaderLabel"));
    headerRow->addWidget(resultHeader);
    headerRow->addStretch();
    headerRow->addWidget(stateHeader);
    layout->addLayout(headerRow);

    m_model = new CExportResultModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("exportResultTable"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new CExportFileDelegate(m_table));
    m_table->setShowGrid(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->verticalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->setColumnWidth(0, 315);
    m_table->setColumnWidth(1, 50);
    layout->addWidget(m_table, 1);

    auto* bottomRow = new QHBoxLayout();
    m_helpLink = new CHyperlinkLabel(this);
    m_helpLink->SetSmallFontStyle();
    m_helpLink->SetLinkText(QStringLiteral("文件导出过程出错，如何解决？"));
    connect(m_helpLink, &QLabel::linkActivated, this, &CExportTaskWidget::slotOpenHelpUrl);
    m_openButton = new QPushButton(QStringLiteral("打开"), this);
    m_openButton->setObjectName(QStringLiteral("exportOpenButton"));
    m_openButton->hide();
    connect(m_openButton, &QPushButton::clicked, this, &CExportTaskWidget::slotOpenPathBtnClicked);
    bottomRow->addWidget(m_helpLink);
    bottomRow->addStretch();
    bottomRow->addWidget(m_openButton);
    layout->addLayout(bottomRow);
}

void CExportTaskWidget::Initialize(const QString& destination, int treeType, QListModelCommon* list,
                                   QTreeItemModelEx* pathTree, QTreeItemModelEx* fileTypeTree,
                                   QTreeItemModelEx* deletedTree, bool fromSearchList, unsigned int fileCount,
                                   const tagSTD_FILEINFO* record, const QString& fileName)
{
    Initialize(destination, tagExportSelection{treeType, list, pathTree, fileTypeTree, deletedTree, fromSearchList},
               fileCount, record, fileName);
}

void CExportTaskWidget::Initialize(const QString& destination, const tagExportSelection& selection,
                                   unsigned int fileCount, const tagSTD_FILEINFO* record, const QString& fileName)
{
    const std::string folder = DatedFolderText(destination.toStdString(), VelmoraBased::VelmoraDateTime());
    m_folder = QString::fromStdString(folder);
    m_fileCount = fileCount;
    // Nothing is made here: the recovery makes the folder once it has found
    // the destination off the scanned drive.
    CExportDestination made(folder, eExportFolder::Own);
    if (made.Problem() != eDestinationProblem::None) {
        // Told of the folder the user chose, not of the dated one to be made in it.
        const eDestinationProblem chosen = CExportDestination(destination.toStdString()).Problem();
        m_destinationProblem = DestinationProblemText(chosen != eDestinationProblem::None ? chosen : made.Problem());
        InnerUpdateExportTable(true, false);
        InnerExportFinished(false);
        return;
    }
    m_allSucceeded = true;
    CDeviceOfflineGuard::Instance().Install(CDeviceOfflineGuard::KindExport);
    // One file is a run of the recovery as checked items are: one end, one
    // stop, one prompt, its row from the same outcomes.
    if (record) {
        m_fileCount = 1;
        // Its record's own leaf name, as its row will show it; the title the
        // caller gives may carry its folder.
        const QString name =
            QString::fromUtf8(record->name, static_cast<int>(strnlen(record->name, sizeof(record->name))));
        m_singleFileName = name.isEmpty() ? fileName : name.section(QLatin1Char('/'), -1);
        m_recovery = EngineLink::StartRecovery(m_folder.toUtf8(), selection, *record);
    } else {
        m_recovery = EngineLink::StartRecovery(m_folder.toUtf8(), fileCount, selection);
    }
    FollowTask();
}

void CExportTaskWidget::FollowTask()
{
    connect(m_recovery.get(), &CEngineTask::signalProgress, this, &CExportTaskWidget::slotExportTaskProgress);
    connect(m_recovery.get(), &CEngineTask::signalEnded, this, &CExportTaskWidget::slotExportTaskEnded);
    m_recovery->Follow(CEngineTask::kFollowPeriodMs);
    InnerUpdateExportTable(false, false);
}

bool CExportTaskWidget::AppendTaskOutcomes()
{
    bool appended = false;
    for (const EngineOutcomeRow& row : m_recovery->TakeOutcomes()) {
        const bool success = row.outcome == eOutcome::Success;
        if (!success) m_allSucceeded = false;
        m_tally.Add(row.outcome);
        m_model->GetExportFileItemList().append(
            new CExportFileItem(row.name, MarkOf(row.outcome), success ? QString() : OutcomeReason(row.outcome)));
        appended = true;
    }
    return appended;
}

void CExportTaskWidget::MarkLostRows()
{
    QList<CExportFileItem*>& rows = m_model->GetExportFileItemList();
    const std::vector<uint32_t> lost = m_recovery->TakeLostRows();
    for (uint32_t row : lost) {
        if (row >= static_cast<uint32_t>(rows.size())) continue;
        CExportFileItem* item = rows[static_cast<int>(row)];
        m_tally.Lose(item->GetMark());
        *item = CExportFileItem(item->GetName(), eExportMark::NotKept, OutcomeReason(eOutcome::DestinationLost));
    }
    if (lost.empty()) return;
    m_allSucceeded = false;
    m_model->UpdateExportView();
}

void CExportTaskWidget::InnerUpdateExportTable(bool folderFailed, bool)
{
    bool appended = false;
    QString shown;
    if (folderFailed) {
        m_model->GetExportFileItemList().append(new CExportFileItem(m_destinationProblem, eExportMark::NotKept));
        appended = true;
    }
    if (m_recovery) {
        appended = AppendTaskOutcomes() || appended;
        shown = m_recovery->CurrentName();
    }
    // The one file is named from the start, also while its run has named none.
    if (shown.isEmpty()) shown = m_singleFileName;
    if (!shown.isEmpty()) {
        QFont font(QStringLiteral("Microsoft YaHei"));
        font.setPointSize(12);
        m_fileNameLabel->setText(
            g_qsExportFileName.arg(QFontMetrics(font).elidedText(shown, Qt::ElideMiddle, kNameLabelWidth)));
    }
    if (appended) {
        m_model->UpdateExportView();
        m_table->scrollToBottom();
    }
}

void CExportTaskWidget::ShowPercent(int percent)
{
    m_progressBar->setValue(percent);
    m_statusLabel->setText(g_qsExportStatusText.arg(percent));
}

void CExportTaskWidget::slotExportTaskProgress(const EngineProgress& progress)
{
    InnerUpdateExportTable(false, false);
    if (progress.total != 0) ShowPercent(ProgressPercent(progress.done, progress.total));
    update();
}

void CExportTaskWidget::slotExportTaskEnded()
{
    InnerUpdateExportTable(false, false);
    MarkLostRows();
    InnerExportFinished(false);
    update();
}

void CExportTaskWidget::InnerExportFinished(bool)
{
    if (m_recovery) m_recovery->Unfollow();
    // The folder the recovery made, which took "(1)"... when its name was in use.
    if (m_recovery && !m_recovery->FolderMade().isEmpty()) m_folder = m_recovery->FolderMade();
    // A task that failed reads as ended as one that finished: a file without
    // its outcome, or past the slots, was not shown as recovered.
    if (m_recovery && !m_recovery->AllRecorded()) m_allSucceeded = false;
    const bool stopped = m_recovery && m_recovery->End() == CEngineTask::eEnd::Stopped;
    // Once ended the bar shows the share that came back: full only for a
    // recovery that ran to its end with every file whole, not the share a
    // stopped or failing run had worked through.
    m_progressBar->setValue(m_allSucceeded && !stopped ? 100 : ProgressPercent(m_tally.OnDisk(), m_fileCount));
    const QFileInfo folder(m_folder);
    const tagExportEnd end{m_allSucceeded, stopped, folder.isDir(), m_fileCount};
    m_statusLabel->setText(FinishedText(m_tally, end).toHtmlEscaped());
    m_fileNameLabel->hide();
    // Only a folder that is there can be opened, and only one holding a file
    // kept: a run left while the destination held it keeps nothing there.
    m_openButton->setVisible(end.folderExists && m_tally.OnDisk() > 0);
    m_finished = true;
    emit signalFinished();
}

bool CExportTaskWidget::IsRunning() const { return m_recovery && !m_finished; }

void CExportTaskWidget::Hold(bool held)
{
    if (!m_recovery || !IsRunning()) return;
    if (held)
        m_recovery->Pause();
    else
        m_recovery->Resume();
}

void CExportTaskWidget::Stop()
{
    if (!IsRunning()) return;
    // Asked and left at once: the run's end comes as any end does, handed on
    // by its handle once the run has ended (or, stuck on a disk, been let go).
    m_recovery->Stop();
    m_recovery->LookNow();
}

void CExportTaskWidget::slotEndingSignal(int signal)
{
    if (!IsRunning()) return;
    // Said before the stop: a copy held by a destination that takes no writes
    // never tells of its end, and the window goes before it could.
    const std::string line = "the recovery was stopped by signal " + std::to_string(signal);
    GetTarskLogger()->Write(kLogLevelError, line.c_str());
    Stop();
}

void CExportTaskWidget::slotOpenPathBtnClicked(bool)
{
    urlopen::CUrlOpener().Open(QUrl::fromLocalFile(m_folder).toEncoded().toStdString());
    emit signalOpenPathBtnClicked();
}

void CExportTaskWidget::slotOpenHelpUrl(const QString&)
{
    const CAppSetting* setting = CAppSetting::GetAppSetting();
    if (!setting) return;
    const std::wstring url = GetWStringFromAppSetting(setting->m_exportHelpPageUrl);
    MacTmpServerOpenUrl(url.c_str());
}
