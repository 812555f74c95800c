/*
 * Runs the drive selection page. The constructor builds the buttons, links and layout, and
 * Initialize creates the mode page once for the recovery mode and scene, wires its signals and
 * starts its drive listing. A start press goes through slotNextBtnClicked: it waits while the
 * listing runs (m_startWhenListed, resumed from slotRefreshStateChange through StartListed), hands
 * the wizard its next step, or asks for the former file system and, in deep mode, offers a saved
 * scan record before emitting the start code. Callers then read the decision through FillSelection
 * or GetSelectDriveInfo.
 */
#include "CDriveSelectWidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CBaseModeWidget.h"
#include "CDeepModeWidget.h"
#include "CDeviceOfflineGuard.h"
#include "CExternalHardModeWidget.h"
#include "CFileSystemDialog.h"
#include "CFormatModeWidget.h"
#include "CGuideModeWidget.h"
#include "CHyperlinkLabel.h"
#include "CIconTextButton.h"
#include "CMessageDialog.h"
#include "CPartionModeWidget.h"
#include "CQuickModeWidget.h"
#include "CSelectItemWidget.h"
#include "DriveGoneNotice.h"
#include "EngineDriveCalls.h"
#include "Log4z.h"
#include "ReuseQuestion.h"
#include "ScanRecordQuery.h"
#include "ShellWidgetSupport.h"
#include "WorkflowVocabulary.h"

// The last int argument is ignored. The back and home buttons used below come from the base class.
CDriveSelectWidget::CDriveSelectWidget(QWidget* parent, int recoveryMode, int scene, bool fileTypeFlag, bool rescan,
                                       int)
    : CRecoveryBaseWidget(parent, true, true, false, 46),
      m_recoveryMode(recoveryMode),
      m_fileTypeFlag(fileTypeFlag),
      m_completeScanBox(new QCheckBox(this)),
      m_startButton(new QPushButton(QStringLiteral("开始扫描"), this)),
      m_refreshButton(new CIconTextButton(this, ICON_TEXT_PLAIN, QStringLiteral("刷新"),
                                          ShellResourcePath("/Resources/icon_refresh.png"),
                                          ShellResourcePath("/Resources/icon_refresh.png"))),
      m_modeHost(new QVBoxLayout),
      m_titleLabel(new QLabel(QStringLiteral("选择原数据存储位置"), this)),
      m_sceneLink(new CHyperlinkLabel(this)),
      m_wizardHint(new QLabel(QStringLiteral("如果您不想使用向导模式，可以切换至"), this)),
      m_separator(new QLabel(this)),
      m_deepHint(new QLabel(QStringLiteral("刷新后仍无法找到你的设备？试试"), this)),
      m_deepLink(new CHyperlinkLabel(this)),
      m_rescan(rescan)
{
    // m_scene is not declared by this class, so it is assigned here once the base is built rather
    // than in the initializer list.
    m_scene = scene;
    m_titleLabel->setProperty("m_style", "pageTitle");
    m_wizardHint->setProperty("m_style", "pageHint");
    m_deepHint->setProperty("m_style", "pageHint");
    m_completeScanBox->setObjectName("driveSelectCheckbox");
    m_completeScanBox->hide();
    m_startButton->setObjectName("commonBtn");
    m_startButton->setFixedSize(120, 36);
    m_refreshButton->setFixedSize(70, 36);
    m_sceneLink->SetLinkText(QStringLiteral("场景模式"));
    m_sceneLink->SetHideUnderlineStyle(2, false);
    m_deepLink->SetLinkText(QStringLiteral("深度恢复"));
    m_deepLink->SetHideUnderlineStyle(2, false);
    m_separator->setFixedSize(1, 50);
    // Both hint and link pairs start hidden; CreateModePage shows the pair that fits the mode
    // through SetToSceneVisule or SetToDeepVisule.
    for (QWidget* w : std::initializer_list<QWidget*>{m_wizardHint, m_sceneLink, m_deepHint, m_deepLink}) w->hide();
    BuildLayout();

    connect(m_startButton, &QPushButton::clicked, this, &CDriveSelectWidget::slotNextBtnClicked);
    connect(m_pBackButton, &QPushButton::clicked, this, &CDriveSelectWidget::slotReturnBtnClicked);
    connect(m_pBackHomeButton, &QPushButton::clicked, this, &CDriveSelectWidget::slotHomeBtnClicked);
    connect(m_refreshButton, &QPushButton::clicked, this, &CDriveSelectWidget::slotRefreshBtnClicked);
    // stateChanged passes an int, and slotDeepScanCheck takes any nonzero state as checked.
    connect(m_completeScanBox, &QCheckBox::stateChanged, this, &CDriveSelectWidget::slotDeepScanCheck);
    connect(m_sceneLink, &QLabel::linkActivated, this, &CDriveSelectWidget::slotTurnToScene);
    connect(m_deepLink, &QLabel::linkActivated, this, &CDriveSelectWidget::slotGotoDeepRecovery);
}

CDriveSelectWidget::~CDriveSelectWidget()
{
    // Initialize installs the offline guard each time it runs; the page removes it only here.
    disconnect(this, &CDeviceOfflineManager::signalDeviceOffline, this, &CDeviceOfflineManager::slotDeviceOffline);
    CDeviceOfflineGuard::Instance().Uninstall();
}

// Top row: back and separator at the left, home at the right. Bottom row: refresh at the left, the
// hint and link pairs between two stretches, and the complete-scan box and start button at the
// right. Initialize later adds the mode page to m_modeHost, between the two vertical stretches.
void CDriveSelectWidget::BuildLayout()
{
    auto* top = new QHBoxLayout;
    top->addWidget(m_pBackButton);
    top->addWidget(m_separator);
    top->addStretch();
    top->addWidget(m_pBackHomeButton);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_refreshButton);
    bottom->addStretch();
    bottom->addSpacing(120);
    for (QWidget* w : std::initializer_list<QWidget*>{m_wizardHint, m_sceneLink, m_deepHint, m_deepLink})
        bottom->addWidget(w);
    bottom->addStretch();
    bottom->addWidget(m_completeScanBox);
    bottom->addWidget(m_startButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 0, 20, 4);
    layout->addLayout(top);
    layout->addWidget(m_titleLabel, 0, Qt::AlignCenter);
    layout->addStretch();
    layout->addLayout(m_modeHost);
    layout->addStretch();
    layout->addLayout(bottom);
}

// Order decides: lost-partition mode gets its page even in the wizard scene, so no hint is shown
// and the button text stays; the wizard scene then takes every other mode. An unknown mode gives
// null, and Initialize then returns before wiring anything.
CBaseModeWidget* CDriveSelectWidget::CreateModePage()
{
    if (m_recoveryMode == kModeLostPartition) return new CPartionModeWidget(this);
    if (m_scene == kSceneWizard) {
        m_startButton->setText(QStringLiteral("下一步"));
        SetToSceneVisule();
        auto* guide = new CGuideModeWidget(this);
        guide->setFixedHeight(460);
        return guide;
    }
    switch (m_recoveryMode) {
    // Only the deleted, formatted and removable pages show the deep-recovery hint; recycle-bin and
    // deep pages do not.
    case kModeDeleted: SetToDeepVisule(); return new CQuickModeWidget(this, kModeDeleted);
    case kModeFormatted: SetToDeepVisule(); return new CFormatModeWidget(this);
    case kModeRemovable: SetToDeepVisule(); return new CExternalHardModeWidget(this);
    case kModeRecycleBin:
        m_titleLabel->setText(QStringLiteral("选择数据放入回收站（删除）前的位置"));
        return new CQuickModeWidget(this, kModeRecycleBin);
    case kModeDeep: return new CDeepModeWidget(this);
    default: return nullptr;
    }
}

// Initialize may run many times (refresh, rescan); the mode page is created and added to the
// layout only on the first run.
void CDriveSelectWidget::Initialize()
{
    Log4zFormat(kLog4zDebug, "drive page initialize: start");
    m_refreshDone = false;
    if (!m_modePage) {
        m_modePage = CreateModePage();
        if (!m_modePage) return;
        m_modeHost->addWidget(m_modePage, 0, Qt::AlignCenter);
    }
    // Both disconnects are needed because the start-button link has another receiver; without them
    // each later Initialize would connect every signal again, and one click would run the slots
    // twice.
    disconnect(m_modePage, nullptr, this, nullptr);
    disconnect(m_modePage, &CBaseModeWidget::signalNextEnable, m_startButton, &QPushButton::setEnabled);
    connect(m_modePage, &CBaseModeWidget::signalRefreshStateChange, this, &CDriveSelectWidget::slotRefreshStateChange);
    connect(m_modePage, &CBaseModeWidget::signalDbClickSelectItem, this, &CDriveSelectWidget::slotDbClickSelectItem);
    connect(m_modePage, &CBaseModeWidget::signalNextEnable, m_startButton, &QPushButton::setEnabled);
    connect(m_modePage, &CBaseModeWidget::signalUpdateNextButtonText, this,
            &CDriveSelectWidget::slotUpdateNextButtonText);
    if (auto* guide = qobject_cast<CGuideModeWidget*>(m_modePage))
        connect(guide, &CGuideModeWidget::signalGuidePageReturn, this, &CDriveSelectWidget::slotGuidePageReturn);
    // On a rescan the remembered drive is handed over before the page's own Initialize, so the
    // listing it starts can look for that drive.
    if (m_rescan) m_modePage->SetResetDriveInfo(m_rememberedDrive, m_fileSystemChoice, true, m_wholeDiskRescan);
    CDeviceOfflineGuard::Instance().Install(CDeviceOfflineGuard::KindDriveList);
    m_modePage->Initialize();
    Log4zFormat(kLog4zDebug, "drive page initialize: end");
}

void CDriveSelectWidget::Uninitialize(bool dropDrives)
{
    DropPendingStart();
    if (m_modePage) m_modePage->Uninitialize(dropDrives);
}

// A missing selection (-1) or an index past the tiles counts as not quick, so the wizard goes on
// to choose the scan kind.
bool CDriveSelectWidget::SelectionIsQuick() const
{
    const int index = m_modePage->GetSelectedIndex();
    const auto& tiles = m_modePage->GetTiles();
    return index >= 0 && index < static_cast<int>(tiles.size()) && tiles[index]->IsQuick();
}

bool CDriveSelectWidget::StartWaitsForListing() const
{
    // The lost-partition page starts from a found partition, which no disk listing offers.
    return m_recoveryMode != kModeLostPartition && m_modePage && m_modePage->IsListing();
}

void CDriveSelectWidget::StartOnceListed()
{
    // A listing can take long (a disk slow to answer): the button says the
    // press was taken, so it is not pressed again in vain.
    if (!m_startWhenListed) m_startText = m_startButton->text();
    // The original text is saved only on the first wait, so a second press does not save the
    // waiting text as the one to restore.
    m_startWhenListed = true;
    m_startButton->setEnabled(false);
    m_startButton->setText(QStringLiteral("请稍等…"));
    setCursor(Qt::BusyCursor);
}

void CDriveSelectWidget::DropPendingStart()
{
    // The text is put back only when a start was waiting; the cursor is reset in every case.
    if (m_startWhenListed) m_startButton->setText(m_startText);
    m_startWhenListed = false;
    unsetCursor();
}

void CDriveSelectWidget::StartListed()
{
    // A start dropped before this queued call arrives, by Uninitialize or an earlier run, makes it
    // do nothing.
    if (!m_startWhenListed) return;
    DropPendingStart();
    // The user's own choice gone from the new listing: the user chooses again.
    if (isVisible() && m_modePage && m_modePage->IsLoaded() && m_modePage->CanStartFromSelection() &&
        m_modePage->SelectionKeepsUsersChoice())
        slotNextBtnClicked(false);
}

// A press during a listing is parked. Otherwise the mode page is uninitialized while its drives
// are kept, and the page either answers the wizard or starts the scan.
void CDriveSelectWidget::slotNextBtnClicked(bool)
{
    if (StartWaitsForListing()) {
        StartOnceListed();
        return;
    }
    // A true return from InitRecycleScanDrive ends the press here.
    if (!m_modePage || m_modePage->InitRecycleScanDrive()) return;
    m_modePage->Uninitialize(false);
    if (m_scene == kSceneWizard) {
        if (m_recoveryMode == kModeLostPartition) {
            emit signalPartionModeReturn(kPartitionModeStart);
        } else if (SelectionIsQuick()) {
            InnerGotoStartScan(false);
        } else {
            emit signalGuidModeReturn(kGuideModeScanKind);
        }
        return;
    }
    if (m_recoveryMode == kModeFormatted) {
        const int choice = GetFileSystemType();
        // A negative dialog result means no file system was chosen, and the scan does not start.
        if (choice < 0) return;
        m_fileSystemChoice = choice;
    }
    InnerGotoStartScan(true);
}

void CDriveSelectWidget::InnerGotoStartScan(bool driveSignal)
{
    // Only deep mode offers a saved record; a stay answer keeps the user on this page, and nothing
    // is emitted.
    if (m_recoveryMode == kModeDeep && InnerLoadScanResult() == kReuseStay) return;
    if (driveSignal)
        emit signalDriveSelectReturn(kDriveSelectStart);
    else
        emit signalGuidModeReturn(kGuideModeStart);
}

// The dialog's exec result is the file-system choice itself.
int CDriveSelectWidget::GetFileSystemType() { return (new CFileSystemDialog(this))->exec(); }

RecordFit CDriveSelectWidget::RecordFitOfChoice()
{
    // A fit set through SetRecordFit wins. Otherwise the choice is captured by value now, so a
    // later change of selection does not change what the test compares with.
    if (m_recordFit) return m_recordFit;
    const DriveChoice choice = ChosenDrive();
    return [choice](const QString& path) { return EngineLink::RecordFitOfRow(choice.partitions, choice.row, path); };
}

// No fitting record: scan. A record whose medium has left its node: stay and list the drives
// again. Otherwise the user is asked; Ok loads the record from the scan-record folder plus its
// file name, Cancel scans, and any other answer stays with m_useRecord left unchanged.
int CDriveSelectWidget::InnerLoadScanResult()
{
    const QString drive = m_modePage ? m_modePage->GetSelectDriveName() : QString();
    QString fileName;
    bool unnamed = false;
    if (!QueryScanResult(drive, RecordFitOfChoice(), fileName, unnamed)) {
        m_useRecord = false;
        return kReuseScan;
    }
    // The record fits the disk as it was listed: another medium may sit at its node since.
    if (!ChosenMediumIsThere()) {
        m_useRecord = false;
        LeaveGoneDrive();
        return kReuseStay;
    }
    switch (AskReuseRecord(this, unnamed)) {
    case CMessageDialog::ResultOk:
        m_recordPath = GetScanRecordPath() + fileName;
        m_useRecord = true;
        return kReuseRecord;
    case CMessageDialog::ResultCancel: m_useRecord = false; return kReuseScan;
    default: return kReuseStay;
    }
}

DriveChoice CDriveSelectWidget::ChosenDrive() const
{
    // With no mode page the choice stays default-built.
    DriveChoice choice;
    if (m_modePage) m_modePage->FillDriveChoice(choice);
    return choice;
}

bool CDriveSelectWidget::ChosenMediumIsThere()
{
    const DriveChoice choice = ChosenDrive();
    return EngineLink::IsRowMediumThere(choice.partitions, choice.row);
}

void CDriveSelectWidget::LeaveGoneDrive()
{
    // One that did not answer the look at it is told so: it may answer again.
    const DriveChoice choice = ChosenDrive();
    const bool silent = EngineLink::WasRowListedUnanswered(choice.partitions, choice.row);
    TellDriveGone(this, silent ? eDriveLoss::Silent : eDriveLoss::Gone);
    // The user chooses again, among the drives as they are now.
    CBaseModeWidget::ForgetLastChoice();
    slotRefreshBtnClicked(false);
}

void CDriveSelectWidget::FillSelection(tagSelection& selection)
{
    selection.useRecord = m_useRecord;
    if (m_modePage) m_modePage->FillDriveChoice(selection.drive);
    selection.rescan = m_rescan;
    selection.recordPath = m_recordPath;
    // A whole-disk rescan reports kModeWholeDiskRescan whatever the mode, except lost-partition
    // mode, which keeps its own. Example: a deleted-mode whole-disk rescan reports
    // kModeWholeDiskRescan.
    selection.mode = m_wholeDiskRescan && m_recoveryMode != kModeLostPartition ? kModeWholeDiskRescan : m_recoveryMode;
    // Only formatted mode reports the file system chosen in the dialog.
    if (m_recoveryMode == kModeFormatted) selection.drive.fileSystem = m_fileSystemChoice;
}

void CDriveSelectWidget::GetSelectDriveInfo(QListModelCommon*& diskList, QListModelCommon*& driveList, int& itemIndex,
                                            int& value, bool& rescan, int& mode, QString& name, bool& useRecord,
                                            QString& recordPath, bool)
{
    // The selection starts from the arguments' current values, so the fields the mode page does
    // not fill come back as they went in.
    tagSelection selection{DriveChoice{diskList, driveList, itemIndex, value, name}, mode, rescan, useRecord,
                           recordPath};
    FillSelection(selection);
    SpreadDriveChoice(selection.drive, diskList, driveList, itemIndex, value, name);
    rescan = selection.rescan;
    mode = selection.mode;
    useRecord = selection.useRecord;
    recordPath = selection.recordPath;
}

// This only stores values; Initialize hands them to the mode page when m_rescan is set, so it must
// come before Initialize.
void CDriveSelectWidget::SetResetDriveInfo(const tagSCAN_DISK_INFORMATION& drive, int value, bool rescan,
                                           bool wholeDisk)
{
    m_rememberedDrive = drive;
    m_fileSystemChoice = value;
    m_rescan = rescan;
    m_wholeDiskRescan = wholeDisk;
}

int CDriveSelectWidget::GetScanDiskInfo(tagSCAN_DISK_INFORMATION& info, int itemIndex)
{
    return m_modePage ? m_modePage->GetScanDiskInfo(info, itemIndex) : -1;
}

void CDriveSelectWidget::SetCompleteScanState(bool complete)
{
    // The box tells the mode page through its own signal when its state changes.
    m_completeScanBox->setChecked(complete);
    // In deleted mode the mode page is also told directly, so it hears the state even when the box
    // already had it and emitted nothing.
    if (m_recoveryMode == kModeDeleted && m_modePage) m_modePage->SetDeepScanType(complete);
}

bool CDriveSelectWidget::GetCompleteScanState() const { return m_completeScanBox->isChecked(); }

void CDriveSelectWidget::slotDeepScanCheck(int state)
{
    if (m_modePage) m_modePage->SetDeepScanType(state != 0);
}

unsigned int CDriveSelectWidget::DriveOfflineCallBack()
{
    return CDeviceOfflineGuard::Instance().Ask(CDeviceOfflineGuard::KindDriveList);
}

void CDriveSelectWidget::SetToSceneVisule()
{
    m_wizardHint->show();
    m_sceneLink->show();
    m_pBackButton->hide();
    m_pBackHomeButton->hide();
}

void CDriveSelectWidget::SetToDeepVisule()
{
    m_deepHint->show();
    m_deepLink->show();
}

void CDriveSelectWidget::EnableLinks(bool enabled)
{
    // Both links are turned off by a refresh and turned on again by slotRefreshStateChange.
    m_deepLink->setEnabled(enabled);
    m_sceneLink->setEnabled(enabled);
}

void CDriveSelectWidget::slotRefreshBtnClicked(bool)
{
    // The links are turned off even when there is no mode page. Uninitialize(true) drops the
    // listed drives before Initialize lists them again.
    EnableLinks(false);
    if (!m_modePage) return;
    m_modePage->Uninitialize(true);
    m_modePage->Initialize();
}

void CDriveSelectWidget::slotRefreshStateChange(bool refreshDisabled, bool nextDisabled)
{
    // An enabled refresh button means the listing has ended; m_refreshDone records that.
    m_refreshDone = !refreshDisabled;
    m_refreshButton->setEnabled(!refreshDisabled);
    // While the drives are listed a press on start is taken, never lost, for
    // a choice the user sees; with no tile chosen there is nothing to start.
    const bool listing = m_modePage && m_modePage->IsListing();
    // Start is on when the mode page allows it, or, during a listing, while a tile is chosen and
    // no start waits yet. Example: listing running, a tile chosen and no wait, so it is on; after
    // the press parks a start, so it is off.
    m_startButton->setEnabled(!nextDisabled ||
                              (StartWaitsForListing() && !m_startWhenListed && m_modePage->HasSelection()));
    EnableLinks(true);
    // Queued: the listing's end is still being told to the mode page's other listeners.
    if (m_startWhenListed && m_refreshDone && !listing)
        QMetaObject::invokeMethod(this, &CDriveSelectWidget::StartListed, Qt::QueuedConnection);
    // A rescan starts by itself only on the partition it remembers; when that
    // is no longer listed the page says so, as nobody sees it to choose another.
    if (m_refreshDone && m_rescan && m_modePage && m_modePage->IsLoaded())
        emit signalDriveSelectReturn(m_modePage->GetNewDriveNumber() >= 0 ? kDriveSelectStart : kDriveSelectRescanGone);
}

void CDriveSelectWidget::slotDbClickSelectItem()
{
    // A double-click starts only when the button could be pressed, so it follows the same rules as
    // a press.
    if (m_startButton->isEnabled()) slotNextBtnClicked(false);
}

void CDriveSelectWidget::slotReturnBtnClicked(bool)
{
    if (m_modePage) m_modePage->Uninitialize(false);
    // In the wizard both back and home leave to the partition-mode step; outside it, back goes to
    // the file-type page when that page came first, otherwise home.
    if (m_scene == kSceneWizard)
        emit signalPartionModeReturn(kPartitionModeBack);
    else
        emit signalDriveSelectReturn(m_fileTypeFlag ? kDriveSelectBackToFileType : kDriveSelectHome);
}

void CDriveSelectWidget::slotHomeBtnClicked(bool)
{
    if (m_modePage) m_modePage->Uninitialize(false);
    if (m_scene == kSceneWizard)
        emit signalPartionModeReturn(kPartitionModeBack);
    else
        emit signalDriveSelectReturn(kDriveSelectHome);
}

void CDriveSelectWidget::slotTurnToScene(const QString&)
{
    if (m_modePage) m_modePage->Uninitialize(false);
    emit signalGuidModeReturn(kGuideModeHomeScene);
}

void CDriveSelectWidget::slotGuidePageReturn(int code)
{
    if (m_modePage) m_modePage->Uninitialize(false);
    // Any code other than the phone page's is read as the lost-partition choice.
    emit signalGuidModeReturn(code == kGuidePagePhone ? kGuideModePhone : kGuideModeLostPartition);
}

void CDriveSelectWidget::slotUpdateNextButtonText(bool quick)
{
    if (m_scene != kSceneWizard) return;
    const QString text = quick ? QStringLiteral("开始扫描") : QStringLiteral("下一步");
    // While a start waits, the button shows the waiting text, so the new text goes to m_startText,
    // which DropPendingStart puts back.
    if (m_startWhenListed)
        m_startText = text;
    else
        m_startButton->setText(text);
}

void CDriveSelectWidget::slotGotoDeepRecovery(const QString&)
{
    emit signalDriveSelectReturn(kDriveSelectDeepRecovery);
}
