/*
 * Runs the scan page. It takes the chosen drive, waits for the listing, selects the drive in the
 * engine, builds the result models and starts an engine run it follows on a period, showing the
 * percent, found files, elapsed time and remaining time. A run's end, or a progress report saying
 * the rebuild has begun, both lead to InnerScanTaskFinished. That method may hold a modal rebuild
 * dialog, records how the run ended, exports a record after deep scans and reports results through
 * signalDataScanReturn. A saved record can instead be imported, ending in the same signal. Pause,
 * stop and back pause the run around their questions, and Uninitialize leaves the run and frees
 * the models after the run's handle when asked.
 */
#include "CDataScanWidget.h"

#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "CBuildDataTreeDialog.h"
#include "CDeviceOfflineGuard.h"
#include "CIconTextButton.h"
#include "CListingWait.h"
#include "CMessageDialog.h"
#include "CScanGifWidget.h"
#include "CScanRecordImport.h"
#include "CScanTipsPanel.h"
#include "EngineDriveCalls.h"
#include "EngineScanCalls.h"
#include "Log4z.h"
#include "ProgressPercent.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ResultTrees.h"
#include "ScanRecordName.h"
#include "ScanRecordQuery.h"
#include "ScanResultsRelease.h"
#include "ScanTiming.h"
#include "ShellWidgetSupport.h"
#include "VelmoraBasedString.h"
#include "VelmoraBasedSystem.h"
#include "WorkflowVocabulary.h"
#include "vessgrid/vessgrid.h"

namespace {

// Five minutes between health readings of a deep scan, in milliseconds.
constexpr int kStatusIntervalMs = 300000;
// All eight low bits set, so every category that has a bit is enabled for an imported record.
constexpr int kRecordImportAll = 255;
constexpr int kLogError = 3;

void SleepMs(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

QString ScanStatusCaption() { return QStringLiteral("扫描状态："); }

}  // namespace

int ModelTransButtonIndex(int kind) { return EngineLink::ChooseIndexOfScanType(kind); }

// Maps a recovery mode to the engine's scan type. Any mode not named here falls back to the quick
// scan.
int ScanTypeOfMode(int recoveryMode)
{
    switch (recoveryMode) {
    case kModeFormatted: return kScanFormatted;
    case kModeLostPartition: return kScanLostPartition;
    case kModeDeep: return kScanDeep;
    case kModeWholeDiskRescan: return kScanWholeDiskRescan;
    default: return kScanQuick;
    }
}

int ChooseIndexOfScanType(int scanType) { return EngineLink::ChooseIndexOfScanType(scanType); }

CDataScanWidget::CDataScanWidget(QWidget* parent) : CRecoveryBaseWidget(parent, false, false, false, 0)
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    BuildLayout();
    m_listingWait = new CListingWait(this);
    m_import = new CScanRecordImport(this);
    connect(m_import, &CScanRecordImport::signalImportEnded, this, &CDataScanWidget::slotImportDataThreadFinished);
    // Blocking queued: an engine thread that reports a device going offline waits until the page's
    // slot has run on the UI thread.
    connect(this, &CDeviceOfflineManager::signalDeviceOffline, this, &CDeviceOfflineManager::slotDeviceOffline,
            Qt::BlockingQueuedConnection);
    AttachOfflineGuard();
}

CDataScanWidget::~CDataScanWidget()
{
    DetachOfflineGuard();
    // Stops any record import still running before the page's members go.
    m_import->Stop();
}

void CDataScanWidget::AttachOfflineGuard()
{
    CDeviceOfflineGuard::Instance().Attach(this, CDeviceOfflineGuard::KindScan);
}

// Answers a callback already waiting for the user, so the page's waits and
// an engine thread's wait for the prompt never meet.
void CDataScanWidget::DetachOfflineGuard()
{
    CDeviceOfflineGuard::Instance().Detach(this, CDeviceOfflineGuard::KindScan);
}

unsigned int CDataScanWidget::DriveOfflineCallBack()
{
    // The engine's offline callback returns the guard's answer for the scan kind unchanged.
    return CDeviceOfflineGuard::Instance().Ask(CDeviceOfflineGuard::KindScan);
}

void CDataScanWidget::BuildLayout()
{
    m_circle = new CScanGifWidget();
    auto* rows = new QVBoxLayout();
    rows->setSpacing(8);
    // Each status row is an icon beside a stretching label. The lambda returns the label so its
    // text can be set later.
    const auto statusRow = [this, rows](const QString& text) {
        auto* row = new QHBoxLayout();
        auto* icon = new QLabel(this);
        icon->setPixmap(QPixmap(ShellResourcePath("/Resources/partion_scaning.png")));
        auto* label = new QLabel(text, this);
        label->setObjectName("scanLabel");
        row->addWidget(icon);
        row->addWidget(label, 1);
        rows->addLayout(row);
        return label;
    };
    m_statusLabel = statusRow(ScanStatusCaption());
    m_timeLabel = statusRow(ElapsedTimeCaption());
    m_leftTimeLabel = statusRow(LeftTimeCaption());
    m_pathLabel = statusRow(QStringLiteral("正在查找："));
    m_percentLabel = new QLabel("0%", this);
    m_percentLabel->setObjectName("scanPrecentLabel");
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName("scanProgress");
    m_progressBar->setFixedWidth(515);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    rows->addWidget(m_percentLabel);
    rows->addWidget(m_progressBar);

    m_pauseButton = new CIconTextButton(this, ICON_TEXT_OUTLINED, QStringLiteral("暂停扫描"),
                                        ShellResourcePath("/Resources/scan_icon_stop.png"),
                                        ShellResourcePath("/Resources/scan_icon_over.png"));
    m_continueButton = new CIconTextButton(this, ICON_TEXT_OUTLINED, QStringLiteral("继续扫描"),
                                           ShellResourcePath("/Resources/scan_icon_start.png"),
                                           ShellResourcePath("/Resources/scan_icon_over.png"));
    m_stopButton = new CIconTextButton(this, ICON_TEXT_OUTLINED, QStringLiteral("停止扫描"),
                                       ShellResourcePath("/Resources/scan_icon_normal.png"),
                                       ShellResourcePath("/Resources/scan_icon_over.png"));
    auto* buttons = new QHBoxLayout();
    for (CIconTextButton* button : {m_pauseButton, m_continueButton, m_stopButton}) {
        button->setFixedSize(120, 36);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    // Pause and continue take turns in one place. A page starts running, so continue starts
    // hidden.
    m_continueButton->hide();
    connect(m_pauseButton, &CIconTextButton::clicked, this, &CDataScanWidget::slotPauseScan);
    connect(m_continueButton, &CIconTextButton::clicked, this, &CDataScanWidget::slotContinueScan);
    connect(m_stopButton, &CIconTextButton::clicked, this, &CDataScanWidget::slotStopScan);
    rows->addSpacing(12);
    rows->addLayout(buttons);
    rows->addSpacing(12);
    m_tipsPanel = new CScanTipsPanel(this);
    rows->addWidget(m_tipsPanel);
    rows->addStretch();

    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(40, 40, 40, 20);
    page->addWidget(m_circle, 0, Qt::AlignTop);
    page->addSpacing(30);
    page->addLayout(rows, 1);
}

int CDataScanWidget::Initialize(int recoveryMode, QListModelCommon* diskList, QListModelCommon* driveList, int row,
                                int fileSystem, int fileTypes, QString& driveName)
{
    // The loose arguments are packed into a DriveChoice by aggregate order, so they must follow
    // the order of DriveChoice's fields.
    return Initialize(recoveryMode, DriveChoice{diskList, driveList, row, fileSystem, driveName}, fileTypes);
}

int CDataScanWidget::Initialize(int recoveryMode, const DriveChoice& drive, int fileTypes)
{
    Log4zFormat(kLog4zDebug, "scan page start: mode %d row %d", recoveryMode, drive.row);
    // Marked started before the listing wait, so pause, stop and back answer even while the drive
    // is still awaited; their handlers cope with no run yet.
    m_started = true;
    // The last scan's run speaks for that scan only.
    m_scan.reset();
    m_end.reset();
    m_loadFailed = false;
    m_driveName = drive.name;
    EngineLink::NameScannedDisk(m_driveName);
    // A new scan has no record until a deep scan exports one.
    m_recordFile.clear();
    m_scanType = ScanTypeOfMode(recoveryMode);
    // The bar starts from zero, so the first RunningPercent call does not build on the last scan's
    // figure.
    ShowPercent(0);
    m_tipsPanel->ShowForScan(IsDeepScan());
    m_circle->startCircle();
    // The lambda copies the choice, so it outlives the caller's. The drive is started only when
    // the wait runs it, and IsScanning counts the wait meanwhile.
    m_listingWait->Run([this, recoveryMode, drive, fileTypes] { StartListedScan(recoveryMode, drive, fileTypes); });
    Log4zFormat(kLog4zDebug, "scan page start: end");
    return 0;
}

void CDataScanWidget::StartListedScan(int recoveryMode, const DriveChoice& drive, int fileTypes)
{
    // The media flag is set before the drive checks, so it is set even for a start that is
    // refused.
    InnerSetMediaFlag(recoveryMode, drive);
    // A drive listed while it did not answer may be listed without its
    // volumes: the user chooses again among the drives listed anew.
    const bool listedUnanswered =
        m_scanType != kScanLostPartition && EngineLink::WasRowListedUnanswered(drive.partitions, drive.row);
    // A drive listed without an answer ends silently. A drive that can no longer be selected ends
    // the same way, but not silently.
    if (listedUnanswered || !InnerSelectDrive(drive)) {
        Log4zFormat(kLogError, "scan page start: the chosen drive is gone or was listed while it did not answer");
        EndUnread(listedUnanswered);
        return;
    }
    const bool removable = EngineLink::IsRemovableMedia(drive.partitions, drive.row);
    InnerStartScan(drive.fileSystem, fileTypes, removable);
}

// Nothing was read: the scan neither ends complete nor offers results.
void CDataScanWidget::EndUnread(bool silent)
{
    // Stored before the signal goes out, so a slot handling it can see how the refusal is to be
    // told.
    m_refusedSilent = silent;
    // No longer started, so pause, stop and back do nothing for this unread scan.
    m_started = false;
    m_circle->stopCircle();
    emit signalDataScanReturn(kDataScanDriveGone);
}

void CDataScanWidget::InnerSetMediaFlag(int recoveryMode, const DriveChoice& drive)
{
    QListModelCommon* list = drive.partitions;
    const int row = drive.row;
    // Removable media set the flag to 1, except in a whole-disk rescan; a row without a drive
    // letter then sets it to 0. A removable stick with a letter ends at 1, without one at 0. A
    // fixed disk with a letter keeps the flag's earlier value.
    if (recoveryMode != kModeWholeDiskRescan && EngineLink::IsRemovableMedia(list, row)) m_mediaFlag = 1;
    // With no list or an out-of-range row, the drive-letter check is skipped.
    if (!list || row < 0 || row >= list->GetItemCount()) return;
    if (!EngineLink::HasDriveLetter(list, row)) m_mediaFlag = 0;
}

bool CDataScanWidget::InnerSelectDrive(const DriveChoice& drive)
{
    // A lost-partition scan reads the disk list and the partition list, with no disk marked and
    // the partition row marked; every other scan reads only the partition list.
    if (m_scanType == kScanLostPartition) {
        if (drive.disks) drive.disks->SetSelectedItem(-1);
        if (drive.partitions) drive.partitions->SetSelectedItem(drive.row);
        m_pFirstList = drive.disks;
        m_pSecondList = drive.partitions;
    } else {
        if (drive.partitions) drive.partitions->SetSelectedItem(drive.row);
        m_pFirstList = drive.partitions;
        m_pSecondList = nullptr;
    }
    // False here leads StartListedScan to EndUnread.
    return EngineLink::SelectScanDrive(m_scanType, m_pFirstList, m_pSecondList);
}

void CDataScanWidget::InnerSetFileScanType(int fileTypes)
{
    struct tagCategory {
        int code;
        int bit;
        const char* name;
    };
    // Each entry pairs the engine's category code with its bit in fileTypes; a bit of -1 is always
    // sent disabled. For fileTypes 5 (bits 0 and 2), codes 1 and 5 are enabled and every other
    // category is sent as 0.
    static const tagCategory kCategories[] = {
        {1, 0, "文档"}, {0, 1, "图片"},  {5, 2, "压缩文件"}, {3, 3, "音频"},
        {2, 4, "视频"}, {4, -1, "邮件"}, {6, 6, "其他"},
    };
    for (const tagCategory& category : kCategories) {
        const int enabled = category.bit >= 0 ? (fileTypes >> category.bit) & 1 : 0;
        EngineLink::SetFileTypeFilter(category.code, enabled, category.name);
    }
}

void CDataScanWidget::InnerCreateModels(bool removable)
{
    // The list model is parented to the page. The three trees are made without a parent and
    // deleted in InnerReleaseModels.
    m_pTableListModel = new QListModelCommon(this);
    m_pFilePathTree = new QTreeItemModelEx(kPathTree, removable);
    m_pFileDeleteTree = new QTreeItemModelEx(kDeletedTree, removable);
    m_pFileTypeTree = new QTreeItemModelEx(kFileTypeTree, removable);
    // The engine is handed all four views before the run starts writing into them.
    EngineLink::InitTrees(Views());
    // Counts restart at zero, so the status row does not carry the last scan's figures.
    m_totalSize = 0;
    m_fileCount = 0;
    m_shownFiles = 0;
    m_shownBytes = 0;
}

EngineLink::ScanViews CDataScanWidget::Views() const
{
    EngineLink::ScanViews views;
    views.list = m_pTableListModel;
    views.pathTree = m_pFilePathTree;
    views.fileTypeTree = m_pFileTypeTree;
    views.deletedTree = m_pFileDeleteTree;
    return views;
}

void CDataScanWidget::InnerStartScan(int fileSystem, int fileTypes, bool removable)
{
    InnerSetFileScanType(fileTypes);
    AttachOfflineGuard();
    // Attached again for each start, as leaving the page detaches it.
    CDeviceOfflineGuard::Instance().Install(CDeviceOfflineGuard::KindScan);
    InnerCreateModels(removable);
    // The health timer is made once, on the first deep scan, and reused by later ones.
    if (IsDeepScan() && !m_statusTimer) {
        m_statusTimer = new QTimer(this);
        m_statusTimer->setInterval(kStatusIntervalMs);
        connect(m_statusTimer, &QTimer::timeout, this, &CDataScanWidget::slotScanStatusTimeout);
    }
    m_scan = EngineLink::StartScan(Views(), static_cast<unsigned int>(fileSystem));
    if (m_scan->State() == CEngineTask::eRun::NotStarted) {
        // The engine could not take the drive (it did not open again as the
        // disk it was listed as, or did not answer a look at it): no results
        // stand for a scan that never ran.
        Log4zFormat(kLogError, "scan page start: the engine could not read the chosen drive");
        // Silent only when the first list's selected row was listed without an answer; a
        // lost-partition scan is never silent.
        EndUnread(m_scanType != kScanLostPartition && m_pFirstList &&
                  EngineLink::WasRowListedUnanswered(m_pFirstList, m_pFirstList->GetSelectedItem()));
        return;
    }
    connect(m_scan.get(), &CEngineTask::signalProgress, this, &CDataScanWidget::slotScanProgress);
    connect(m_scan.get(), &CEngineTask::signalEnded, this,
            [this](const EngineProgress& progress) { InnerScanTaskFinished(progress, false); });
    // Elapsed time counts from here.
    m_startTicks = static_cast<uint32_t>(VelmoraBased::velmora_getticks());
    m_scan->Follow(CEngineTask::kFollowPeriodMs);
    if (m_statusTimer) m_statusTimer->start();
    m_paused = false;
    m_circle->startCircle();
}

int CDataScanWidget::Initialize(QString& recordPath)
{
    Log4zFormat(kLog4zDebug, "scan page import: start");
    m_scanType = kScanDeep;
    ShowPercent(0);
    m_scan.reset();
    m_end.reset();
    m_loadFailed = false;
    m_recordFile = recordPath;
    EngineLink::Prepare();
    InnerSetFileScanType(kRecordImportAll);
    InnerCreateModels(false);
    m_import->Start(recordPath, m_pFilePathTree, m_pFileTypeTree, m_pFileDeleteTree);
    m_circle->startCircle();
    Log4zFormat(kLog4zDebug, "scan page import: end");
    return 0;
}

void CDataScanWidget::slotImportDataThreadFinished()
{
    if (!m_import->IsRunning()) return;
    const EngineLink::eRecordImport end = m_import->Finish();
    m_circle->stopCircle();
    // The chosen drive is gone or silent, not the record: the user chooses again.
    if (end == EngineLink::eRecordImport::DriveGone || end == EngineLink::eRecordImport::DriveSilent) {
        m_recordFile.clear();
        m_refusedSilent = end == EngineLink::eRecordImport::DriveSilent;
        emit signalDataScanReturn(kDataScanDriveGone);
        return;
    }
    // Any end other than Loaded counts as failed, yet results are still reported with whatever the
    // trees hold.
    m_loadFailed = end != EngineLink::eRecordImport::Loaded;
    // No record stands for the results of one that could not be read.
    if (m_loadFailed) m_import->DropUnreadable(m_recordFile, end);
    if (m_pFilePathTree) {
        m_totalSize = m_pFilePathTree->GetAllFileSize();
        m_fileCount = m_pFilePathTree->GetFileItems();
    }
    emit signalDataScanReturn(kDataScanResults);
}

bool CDataScanWidget::IsScanning() const
{
    // Scanning includes a paused run and the wait for the listing, not only a live run or import.
    return m_import->IsRunning() || m_paused || (m_scan && m_scan->IsRunning()) || m_listingWait->IsWaiting();
}

uint32_t CDataScanWidget::ElapsedMs() const
{
    // Unsigned subtraction, so a tick count that wraps past 2^32 still gives the right difference
    // for runs under about 49.7 days.
    return static_cast<uint32_t>(VelmoraBased::velmora_getticks()) - m_startTicks;
}

void CDataScanWidget::slotScanProgress(const EngineProgress& progress)
{
    // A report that the trees are being rebuilt ends the scan view while the rebuild goes on, and
    // the dialog then follows the rebuild.
    if (progress.rebuilding)
        InnerScanTaskFinished(progress, true);
    else
        InnerUpdateTaskStatus(progress);
}

void CDataScanWidget::ShowFoundStatus(const EngineProgress& progress)
{
    // Counts are taken only when the engine knows them; otherwise the last shown figures repeat.
    if (progress.foundKnown) {
        m_shownFiles = progress.foundFiles;
        m_shownBytes = progress.foundBytes;
    }
    m_statusLabel->setText(
        (ScanStatusCaption() + QStringLiteral("已找到文件数%1（共%2）"))
            .arg(m_shownFiles)
            .arg(QString::fromStdString(VelmoraBased::convert_file_size(static_cast<long long>(m_shownBytes)))));
}

void CDataScanWidget::InnerUpdateTaskStatus(const EngineProgress& progress)
{
    const uint64_t total = progress.total;
    const uint64_t left = progress.left;
    // done is clamped at 0 when left exceeds the total. For total 1000 and left 250, done is 750.
    const uint64_t done = total > left ? total - left : 0;
    m_timeLabel->setText(ElapsedTimeCaption() + FormatTimestamp(ElapsedMs()));
    // A formatted-drive scan with nothing done yet is still checking the file system, so no
    // percent is shown.
    if (m_scanType == kScanFormatted && done == 0) {
        m_statusLabel->setText(QStringLiteral("正在校验文件系统信息，请耐心等待..."));
    } else {
        // The figures are the engine's over a disk that may be damaged: a
        // left past the total or a done past it moves the bar neither back
        // nor to its end.
        ShowPercent(RunningPercent(m_barPercent, done, total));
        ShowFoundStatus(progress);
        InnerScanLeftTime(progress);
        // While a stop drains, the row keeps saying why the count still grows.
        if (!m_scan || !m_scan->StopAsked()) {
            const QString path = QStringLiteral("已找到文件：%1").arg(progress.statusText);
            // Elided to 380 pixels, so a long path cannot widen the row.
            m_pathLabel->setText(m_pathLabel->fontMetrics().elidedText(path, Qt::ElideRight, 380));
        }
    }
    update();
}

// The bar and its label show one figure, so the label never tells another
// share than the fill beside it. The label first: the bar paints at once,
// and takes the label's waiting change along into the same paint.
void CDataScanWidget::ShowPercent(int percent)
{
    m_barPercent = percent;
    m_percentLabel->setText(QStringLiteral("%1%").arg(percent));
    m_progressBar->setValue(percent);
}

void CDataScanWidget::InnerScanLeftTime(const EngineProgress& progress)
{
    m_leftTimeLabel->setText(LeftTimeRowText(false, ElapsedMs(), progress.total, progress.left));
}

void CDataScanWidget::InnerScanTaskFinished(const EngineProgress& progress, bool rebuildRunning)
{
    Log4zFormat(kLog4zDebug, "scan page end of scan: start");
    // Following stops first, so no further progress reaches the page while the end is shown.
    m_scan->Unfollow();
    if (m_statusTimer) m_statusTimer->stop();
    m_circle->stopCircle();
    // All three buttons hide, since nothing can be paused or stopped after the end.
    for (CIconTextButton* button : {m_pauseButton, m_continueButton, m_stopButton}) button->hide();
    // A scan that ended before the first poll had its time shown by none
    // (paused, the member holds the time and the row shows it already).
    if (!m_paused) m_timeLabel->setText(ElapsedTimeCaption() + FormatTimestamp(ElapsedMs()));
    m_pathLabel->setText(QStringLiteral("正在重建文件目录，请稍后..."));
    ShowFoundStatus(progress);
    repaint();
    emit signalShowMainWindow();
    // The dialog opens when a rebuild is still running, or after any deep scan, whose name repair
    // it also shows. It is modal, so this method waits here until the dialog ends itself.
    if (rebuildRunning || IsDeepScan()) {
        auto* dialog = new CBuildDataTreeDialog(m_pFilePathTree, m_scanType, rebuildRunning, this, m_scan.get());
        connect(dialog, &CBuildDataTreeDialog::signalUpdateFileCount, this, &CDataScanWidget::slotUpdateFileCount);
        dialog->exec();
    }
    // The run has ended once its trees are rebuilt: how it ended is its
    // handle's, and a run its handle has not seen end is not whole.
    m_end = m_scan->End().value_or(CEngineTask::eEnd::Stopped);
    ShowScanEnd();
    Log4zFormat(kLog4zDebug, "scan page end of scan: end");
    emit signalDataScanReturn(kDataScanResults);
}

void CDataScanWidget::ShowScanEnd()
{
    // Only a whole scan fills the bar; a stopped or cut-short one stays where
    // it ended, and its row keeps its caption with no remaining time to tell.
    const bool whole = EndedWhole();
    if (whole) ShowPercent(100);
    m_leftTimeLabel->setText(LeftTimeCaption() + (whole ? FormatTimestamp(0) : QString()));
    // Deep scans write their record even when not whole; the file name carries whether it was.
    if (IsDeepScan()) ExportScanResult();
    m_totalSize = m_pFilePathTree ? m_pFilePathTree->GetAllFileSize() : 0;
    m_fileCount = m_pFilePathTree ? m_pFilePathTree->GetFileItems() : 0;
    // A lost source is told only after the counts are read, with the cause the run reports.
    if (m_end == CEngineTask::eEnd::SourceLost) TellSourceLost(m_scan->SourceLoss());
}

void CDataScanWidget::LogImageEnd(CEngineTask::eSourceLoss loss) const
{
    // The disk's handle logs a disk that went; an image short or cut short is the scan's own finding.
    if (loss != CEngineTask::eSourceLoss::ImageShort && loss != CEngineTask::eSourceLoss::ImageCut) return;
    const std::string line = "the scan of " + m_driveName.toStdString() +
                             (loss == CEngineTask::eSourceLoss::ImageShort
                                  ? " is not whole: its image file is shorter than the partitions or volumes in it"
                                  : " is not whole: its image file was cut short while it was scanned") +
                             "; nothing past the file's end was scanned";
    GetTarskLogger()->Write(kLogLevelError, line.c_str());
}

void CDataScanWidget::TellSourceLost(CEngineTask::eSourceLoss loss)
{
    Log4zFormat(kLogError, "scan ended: its source was lost (cause %d), the results are not whole",
                static_cast<int>(loss));
    LogImageEnd(loss);
    m_pathLabel->setText(QStringLiteral("扫描源已丢失，扫描未完成"));
    // One cause, in one sentence: the engine tells which.
    const QString cause = loss == CEngineTask::eSourceLoss::StoppedAnswering ? QStringLiteral("磁盘已停止响应")
                          : loss == CEngineTask::eSourceLoss::ImageCut       ? QStringLiteral("镜像文件被截短")
                                                                       : QStringLiteral("设备已断开连接或容量变小");
    // An image short from the start lost nothing during the scan.
    const QString said =
        loss == CEngineTask::eSourceLoss::ImageShort
            ? QStringLiteral("扫描结果不完整：镜像文件比其中的分区或卷短，其后的数据未能扫描。")
            : QStringLiteral("扫描源已丢失：扫描过程中%1，其后的数据未能扫描，扫描结果不完整。").arg(cause);
    // The caution shows only its confirm button and blocks until it is dismissed.
    auto* box = new CMessageDialog(this, MESSAGE_TYPE_CAUTION, QString(), said, QString(), QString(), false);
    box->SetCancelButtonVisible(false);
    box->exec();
}

void CDataScanWidget::slotUpdateFileCount()
{
    if (!m_pFilePathTree) return;
    // During the rebuild, the status row shows the tree's file count instead of the found files.
    m_statusLabel->setText(QStringLiteral("构建状态：已构建文件数%1").arg(m_pFilePathTree->GetFileItems()));
    repaint();
}

void CDataScanWidget::ExportScanResult()
{
    const QString folder = GetScanRecordPath();
    QDir().mkpath(folder);
    // The drive name becomes its record key and stays so for the rest of this scan.
    m_driveName = ScanRecordKey(m_driveName);
    // The folder ends with "/" already.
    const QString path = folder + ScanRecordFileName(m_driveName, QDateTime::currentDateTime(), EndedWhole());
    const QByteArray utf8 = path.toUtf8();
    // On failure m_recordFile keeps its value, which the scan's Initialize cleared.
    if (!EngineLink::ExportScanRecord(m_pFilePathTree, utf8.constData())) {
        Log4zFormat(kLogError, "scan record not written: %s", utf8.constData());
        return;
    }
    m_recordFile = path;
}

void CDataScanWidget::slotScanStatusTimeout()
{
    // Health is read only while the page follows the scan: not paused, not ended.
    if (!m_scan || !m_scan->IsFollowed()) return;
    EngineLink::DeviceReading read;
    // A device that cannot be read leaves the panel as it was and only repaints.
    if (!EngineLink::ReadDevice(read)) {
        update();
        return;
    }
    const EngineProgress progress = m_scan->Read();
    // The health class is built from this reading together with the run's current progress.
    m_tipsPanel->ShowHealth(m_health.Classify(HealthReading(read, progress)));
    update();
}

void CDataScanWidget::slotPauseScan(bool)
{
    if (!m_started) return;
    m_continueButton->show();
    m_pauseButton->hide();
    m_circle->stopCircle();
    if (m_scan) {
        m_scan->Unfollow();
        // Following stops before the pause, so no progress redraws a paused page.
        m_scan->Pause();
    }
    // While paused, m_startTicks holds elapsed milliseconds, not a start tick. Started at tick
    // 10000 and paused at 25000, it holds 15000.
    m_startTicks = ElapsedMs();
    m_paused = true;
    m_leftTimeLabel->setText(LeftTimeRowText(true, 0, 0, 0));
}

void CDataScanWidget::slotContinueScan(bool)
{
    if (!m_started) return;
    m_pauseButton->show();
    m_continueButton->hide();
    m_circle->startCircle();
    if (m_scan) m_scan->Resume();
    // While paused the member holds the elapsed time, so it carries across.
    m_startTicks = static_cast<uint32_t>(VelmoraBased::velmora_getticks()) - m_startTicks;
    if (m_scan) m_scan->Follow(CEngineTask::kFollowPeriodMs);
    m_paused = false;
}

void CDataScanWidget::InnerPauseForQuestion()
{
    // An already paused page is not paused again, which would overwrite the held elapsed time.
    if (m_paused) return;
    slotPauseScan(false);
    SleepMs(1);
}

void CDataScanWidget::InnerContinueAfterQuestion()
{
    slotContinueScan(false);
    SleepMs(1);
}

void CDataScanWidget::slotStopScan(bool)
{
    // Stopping an import reports the results read so far at once, without asking.
    if (m_import->IsRunning()) {
        m_import->Stop();
        m_circle->stopCircle();
        emit signalDataScanReturn(kDataScanResults);
        return;
    }
    if (!m_started) return;
    // The run pauses while the question is open and continues once it is answered either way; only
    // a yes then asks the run to stop.
    InnerPauseForQuestion();
    auto* box = new CMessageDialog(this, MESSAGE_TYPE_HINT, QStringLiteral("停止扫描"),
                                   QStringLiteral("正在扫描数据，您确认要停止扫描进程吗？停止后则当前扫描任务将结束。"),
                                   QString(), QString(), false);
    const int answer = box->exec();
    InnerContinueAfterQuestion();
    if (answer == CMessageDialog::ResultOk) {
        // The scan still files what its readers found before the stop, so
        // the count goes on growing for a moment: the page says why.
        m_pathLabel->setText(QStringLiteral("正在加入停止前已找到的文件，请稍候..."));
        if (m_scan) m_scan->Stop();
    }
}

void CDataScanWidget::slotReturnPrePage(bool)
{
    if (!m_started) return;
    InnerPauseForQuestion();
    auto* box = new CMessageDialog(this, MESSAGE_TYPE_HINT, QStringLiteral("返回上一步"),
                                   QStringLiteral("当前正在扫描进程中，您确认要返回上一步？扫描结果将不会保存。"),
                                   QString(), QString(), false);
    const int answer = box->exec();
    InnerContinueAfterQuestion();
    if (answer != CMessageDialog::ResultOk) return;
    if (m_statusTimer) m_statusTimer->stop();
    // Leaving detaches the offline guard and leaves the run before the workflow is told to go
    // back.
    InnerExitScan();
    emit signalDataScanReturn(kDataScanBack);
}

void CDataScanWidget::InnerExitScan()
{
    DetachOfflineGuard();
    if (m_scan) m_scan->Leave();
}

int CDataScanWidget::Uninitialize(bool release)
{
    Log4zFormat(kLog4zDebug, "scan page leave: start");
    // The listing wait is cancelled first, so no waiting start begins on a page being left.
    m_listingWait->Cancel();
    if (m_paused) InnerContinueAfterQuestion();
    m_import->Stop();
    DetachOfflineGuard();
    // Left even when it has just ended: an end not yet handed on must not
    // reach a page that has gone.
    InnerExitScan();
    if (m_statusTimer && m_statusTimer->isActive()) m_statusTimer->stop();
    m_circle->stopCircle();
    // Without release, the models and their results stay in place.
    if (release) InnerReleaseModels();
    disconnect(this, &CDeviceOfflineManager::signalDeviceOffline, this, &CDeviceOfflineManager::slotDeviceOffline);
    CDeviceOfflineGuard::Instance().Uninstall();
    Log4zFormat(kLog4zDebug, "scan page leave: end");
    return 0;
}

void CDataScanWidget::InnerReleaseModels()
{
    // The run writes into the models until it has ended: its handle goes first.
    m_scan.reset();
    // The engine's results for the lists and trees are freed before the models themselves are
    // deleted.
    ReleaseScanResults(m_pFirstList, m_pSecondList, m_pTableListModel,
                       {m_pFileDeleteTree, m_pFileTypeTree, m_pFilePathTree});
    delete m_pTableListModel;
    delete m_pFileDeleteTree;
    delete m_pFileTypeTree;
    delete m_pFilePathTree;
    // Nulled so later checks of the trees, and a second release, see no models.
    m_pTableListModel = nullptr;
    m_pFileDeleteTree = nullptr;
    m_pFileTypeTree = nullptr;
    m_pFilePathTree = nullptr;
}

void CDataScanWidget::DisableScanButtons()
{
    m_stopButton->setEnabled(false);
    m_continueButton->setEnabled(false);
}

bool CDataScanWidget::InnerIsSkipDataView() const
{
    // A whole-disk rescan, or a deep scan whose media flag is not 1, always returns true.
    // Otherwise the result is true only when the path tree holds at least one file.
    if (m_scanType == kScanWholeDiskRescan || (m_scanType == kScanDeep && m_mediaFlag != 1)) return true;
    return m_pFilePathTree != nullptr && m_pFilePathTree->GetFileItems() != 0;
}

void CDataScanWidget::paintEvent(QPaintEvent* event)
{
    CRecoveryBaseWidget::paintEvent(event);
    // The tint shows only for a deep scan that has started.
    if (!IsDeepScan() || !m_started) return;
    QPainter painter(this);
    // Painted on the page beneath the tips panel, in the alarm tint while the panel shows an
    // alarm.
    painter.fillRect(m_tipsPanel->geometry(), m_tipsPanel->IsAlarm() ? m_alarmTint : m_tipsTint);
}
