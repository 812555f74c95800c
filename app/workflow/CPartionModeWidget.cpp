/*
 * Runs the lost-partition page: it lists the machine's disks in one table, lets the user pick one,
 * searches that disk for lost partitions through the engine and shows what is found in a second
 * table. The loading block stays up until slotRefershDriveThreadFinished fills the disk table.
 * Choosing a disk enables the search button, and a search waits on CListingWait before StartSearch
 * asks the engine to fill m_foundList. The search task reports through slotSearchProgress and
 * slotSearchEnded, which add newly found rows and choose the first one when the search ends whole.
 * The two tables' choices exclude each other, and signalRefreshStateChange carries (false, false)
 * only once a found partition is chosen.
 */
#include "CPartionModeWidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "CEngineTask.h"
#include "CIconTextButton.h"
#include "CListingWait.h"
#include "DriveGoneNotice.h"
#include "EngineDriveCalls.h"
#include "EngineScanCalls.h"
#include "Log4z.h"
#include "ProgressPercent.h"
#include "QListModelCommon.h"
#include "RichTextAccent.h"
#include "ShellWidgetSupport.h"
#include "VelmoraBasedString.h"
#include "WorkflowVocabulary.h"

namespace {

// Pixel height of every table row, set as the vertical header's default section size.
constexpr int kRowHeight = 35;
// FileSystemName maps these four codes to names; any other code shows the unknown-format text.
constexpr int kFsNtfs = 7;
constexpr int kFsFat32 = 12;
constexpr int kFsExfat = 253;
constexpr int kFsApfs = 687;

const char* const kNormalIcon = "/Resources/classify_icon_localdisk.png";
const char* const kChosenIcon = "/Resources/classify_icon_systemdisk.png";

QString SizeText(uint64_t bytes)
{
    // The size formatter receives the byte count as a signed long long.
    return QString::fromStdString(VelmoraBased::convert_file_size(static_cast<long long>(bytes)));
}

// A label in one of the page's looks (m_style in the style sheet), kept rich
// text: its line is a pixel taller than plain text's, and the rows beside it
// are centred on that height.
QLabel* StyledLabel(const QString& text, const char* look, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("m_style", look);
    label->setTextFormat(Qt::RichText);
    return label;
}

void SetCell(QTableWidget* table, int row, int column, const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // setItem gives the table ownership of the item and replaces any item already in that cell.
    table->setItem(row, column, item);
}

}  // namespace

// Every child widget is created in the initializer list, so the Build steps can rely on them
// existing. m_content parents the tables and labels, so hiding it hides the whole chosen view at
// once.
CPartionModeWidget::CPartionModeWidget(QWidget* parent)
    : CBaseModeWidget(parent, ShellResourcePath("/Resources/check_version.gif"), kScanLostPartition),
      m_content(new QWidget(this)),
      m_loadingBlock(new QWidget(this)),
      m_searchButton(new QPushButton(QStringLiteral("搜索分区"), m_content)),
      m_diskTable(new QTableWidget(m_content)),
      m_foundTable(new QTableWidget(m_content)),
      m_readingLabel(StyledLabel(QStringLiteral("扇区读取中…"), "pageHint", m_content)),
      m_percentLabel(new QLabel(m_content)),
      m_progressBar(new QProgressBar(m_content)),
      m_stopButton(new CIconTextButton(m_content, ICON_TEXT_OUTLINED, QStringLiteral("停止搜索"),
                                       ShellResourcePath("/Resources/scan_icon_normal.png"),
                                       ShellResourcePath("/Resources/scan_icon_over.png"))),
      m_noneFoundLabel(StyledLabel(QStringLiteral("搜索已完成，该硬盘上未找到丢失的分区。"), "pageHint", m_content)),
      m_sourceLostLabel(StyledLabel(QStringLiteral("扫描源已丢失：硬盘已断开连接或不再响应，分区搜索未完成。"),
                                    "pageHint", m_content)),
      m_listingWait(new CListingWait(this))
{
    BuildLoadingBlock();
    BuildTables();
    BuildSearchDisplay();
    BuildLayout();
    BuildConnections();
}

// The animation and its text shown while the disks are listed.
void CPartionModeWidget::BuildLoadingBlock()
{
    // Reuses the base's area label as the loading text beneath the base's animation.
    m_driveAreaLabel->setText(QStringLiteral("正在刷新磁盘信息，请稍等…"));
    m_driveAreaLabel->setProperty("m_style", "pageHint");
    m_driveAreaLabel->setTextFormat(Qt::RichText);  // as StyledLabel's
    auto* loading = new QVBoxLayout(m_loadingBlock);
    loading->setContentsMargins(0, 0, 0, 100);
    loading->addStretch();
    loading->addWidget(m_movieLabel, 0, Qt::AlignCenter);
    loading->addWidget(m_driveAreaLabel, 0, Qt::AlignCenter);
    loading->addStretch();
}

void CPartionModeWidget::BuildTables()
{
    m_searchButton->setFixedSize(80, 30);
    m_searchButton->setObjectName("exportPath");
    // Stays disabled until a disk row is chosen.
    m_searchButton->setEnabled(false);
    SetUpTable(m_diskTable, {{"硬盘名称", 365}, {"总容量", 186}, {"可用容量", 186}, {"磁盘编号", 187}});
    m_diskTable->setMinimumWidth(923);
    m_diskTable->setFixedHeight(108);
    // A search reads one disk, so only one disk row may be selected at a time.
    m_diskTable->setSelectionMode(QAbstractItemView::SingleSelection);
    SetUpTable(m_foundTable, {{"分区", 324}, {"总容量", 150}, {"可用容量", 150}, {"文件系统", 150}, {"起始扇区", 150}});
    m_foundTable->setFixedSize(925, 146);
}

// The search's texts, bar and stop button, hidden until a search runs or ends.
void CPartionModeWidget::BuildSearchDisplay()
{
    m_percentLabel->setObjectName("partitionPercentLabel");
    m_percentLabel->setProperty("m_style", "pageHint");
    m_percentLabel->setTextFormat(Qt::RichText);
    m_readingLabel->hide();
    m_percentLabel->hide();
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(6);
    m_progressBar->setObjectName("FindPartionProgress");
    m_progressBar->hide();
    m_stopButton->setObjectName("driveScanStop");
    m_stopButton->setFixedSize(120, 36);  // as the scanning page's stop
    m_stopButton->hide();
    m_noneFoundLabel->setObjectName("noneFoundLabel");
    m_noneFoundLabel->hide();
    m_sourceLostLabel->setObjectName("sourceLostLabel");
    m_sourceLostLabel->hide();
}

void CPartionModeWidget::BuildLayout()
{
    m_content->setMinimumWidth(944);
    auto* diskBar = new QHBoxLayout;
    diskBar->addWidget(StyledLabel(QStringLiteral("选择硬盘"), "pageTitle", m_content));
    diskBar->addWidget(StyledLabel(QStringLiteral("（如果丢失整个分区，请选择硬盘并点击“搜索”以查找磁盘上的分区）"),
                                   "pageNote", m_content));
    diskBar->addStretch();
    diskBar->addWidget(m_searchButton);
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->addLayout(diskBar);
    content->addWidget(m_diskTable);
    content->addWidget(StyledLabel(QStringLiteral("已查找到的分区"), "pageTitle", m_content));
    content->addWidget(m_foundTable);
    content->addLayout(SearchDisplayLayout());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_loadingBlock);
    layout->addWidget(m_content, 0, Qt::AlignCenter);
    setMinimumHeight(470);
}

// The search's texts in a row above its bar, the stop button beside both.
QLayout* CPartionModeWidget::SearchDisplayLayout()
{
    auto* progressText = new QHBoxLayout;
    progressText->addWidget(m_readingLabel);
    progressText->addWidget(m_percentLabel);
    progressText->addWidget(m_noneFoundLabel);
    progressText->addWidget(m_sourceLostLabel);
    progressText->addStretch();
    auto* progressColumn = new QVBoxLayout;
    progressColumn->addLayout(progressText);
    progressColumn->addWidget(m_progressBar);
    auto* progressBar = new QHBoxLayout;
    progressBar->addLayout(progressColumn, 1);
    progressBar->addWidget(m_stopButton);
    return progressBar;
}

void CPartionModeWidget::BuildConnections()
{
    connect(m_searchButton, &QPushButton::clicked, this, &CPartionModeWidget::slotScanDiskBtnClicked);
    // The stop button is not checkable: its clicked passes false, so Next is disabled after it.
    connect(m_stopButton, &QPushButton::clicked, this, &CPartionModeWidget::slotRefreshPartionCloseBtnClicked);
    // Clicks in either table drive the choice, and the two choices exclude each other.
    connect(m_diskTable, &QTableWidget::cellClicked, this, &CPartionModeWidget::slotDiskItemSelectionClick);
    connect(m_foundTable, &QTableWidget::cellClicked, this, &CPartionModeWidget::slotDriveItemSelectionClick);
}

CPartionModeWidget::~CPartionModeWidget()
{
    // The engine fills the found-partition model while its search runs; the
    // host is going too, so nobody is told.
    StopSearch();
    // The search is stopped first, so the task is left before the model it fills is cleared and
    // deleted.
    ReleaseFoundModel();
}

void CPartionModeWidget::SetUpTable(QTableWidget* table, const std::vector<std::pair<const char*, int>>& columns)
{
    table->setObjectName("partionWidgetList");
    table->horizontalHeader()->setObjectName("partion_header");
    table->setColumnCount(static_cast<int>(columns.size()));
    QStringList headers;
    for (size_t c = 0; c < columns.size(); ++c) {
        headers << QString::fromUtf8(columns[c].first);
        table->setColumnWidth(static_cast<int>(c), columns[c].second);
    }
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->horizontalHeader()->setHighlightSections(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CPartionModeWidget::Initialize()
{
    // Only a page that has never been filled shows the loading block; on later visits the content
    // view stays on show.
    if (!m_loaded) {
        m_loadingBlock->show();
        ShowLoading(true);
        m_content->hide();
    }
    CBaseModeWidget::Initialize();
}

void CPartionModeWidget::Uninitialize(bool dropDrives)
{
    CBaseModeWidget::Uninitialize(dropDrives);
    // Without dropDrives, a loaded disk table is kept. A table that never finished loading is
    // cleared either way.
    if (dropDrives || !m_loaded) {
        m_diskTable->setRowCount(0);
        m_chosenDiskRow = -1;
    }
    // Passing false stops any running search and, when one was stopped, emits the no-choice state.
    slotRefreshPartionCloseBtnClicked(false);
    if (dropDrives) {
        m_foundTable->setRowCount(0);
        m_chosenFoundRow = -1;
        // Found rows and their model go only with dropDrives, so coming back to the page keeps the
        // last search's results.
        ReleaseFoundModel();
    }
}

void CPartionModeWidget::FillDriveChoice(DriveChoice& choice)
{
    // Hands over the two model pointers and the chosen found row, which is -1 when none is chosen.
    choice.disks = m_list;
    choice.partitions = m_foundList;
    choice.row = m_chosenFoundRow;
}

QString CPartionModeWidget::FileSystemName(int fileSystemCode)
{
    switch (fileSystemCode) {
    case kFsNtfs: return QStringLiteral("NTFS");
    case kFsFat32: return QStringLiteral("FAT32");
    case kFsExfat: return QStringLiteral("exFAT");
    case kFsApfs: return QStringLiteral("APFS");
    default: return QStringLiteral("未知格式");
    }
}

void CPartionModeWidget::SetRowIcon(QTableWidget* table, int row, bool chosen)
{
    // A row that has no first-column item, such as row -1, is left untouched.
    if (QTableWidgetItem* item = table->item(row, 0))
        item->setIcon(QIcon(ShellResourcePath(chosen ? kChosenIcon : kNormalIcon)));
}

void CPartionModeWidget::slotRefershDriveThreadFinished()
{
    // BeginFilling decides whether this listing may fill the table; when it declines, the page
    // stays as it is.
    if (!BeginFilling()) return;
    for (int i = 0; i < m_list->GetItemCount(); ++i) {
        tagDiskPartitionInfo info{};
        // A disk whose info cannot be read is skipped. Later disks still set the row count to
        // their index + 1, so the skipped row stays empty and the numbering keeps the model's
        // index.
        if (!ReadPartitionInfo(i, info)) continue;
        m_diskTable->setRowCount(i + 1);
        SetCell(m_diskTable, i, 0, ProcDiskName(info.name));
        SetRowIcon(m_diskTable, i, false);
        SetCell(m_diskTable, i, 1, SizeText(info.size));
        SetCell(m_diskTable, i, 2, QString());
        // The disk number is the model index plus one: index 0 shows as 1.
        SetCell(m_diskTable, i, 3, QString::number(i + 1));
    }
    m_loaded = true;
    // The search button stays disabled until a row is chosen, which may happen just below.
    m_searchButton->setEnabled(false);
    m_loadingBlock->hide();
    ShowLoading(false);
    m_content->show();
    // Reselects the disk the last search ran on, matched by its choice key, so a disk relisted
    // after a search stays chosen.
    const int lastSearched = LastSearchedDiskRow();
    if (lastSearched >= 0) {
        slotDiskItemSelectionClick(lastSearched, 0);
    } else {
        // No disk of the user's listed: the refresh may be asked for again,
        // the search and Next wait for a choice.
        emit signalRefreshStateChange(false, true);
    }
}

int CPartionModeWidget::LastSearchedDiskRow() const
{
    // s_lastSearchedDisk is static, so it outlives this page. An empty key matches no row.
    if (s_lastSearchedDisk.isEmpty()) return -1;
    for (int row = 0; row < m_diskTable->rowCount(); ++row)
        if (ChoiceKeyOfRow(row) == s_lastSearchedDisk) return row;
    return -1;
}

void CPartionModeWidget::ClearChoice(QTableWidget* table, int& chosenRow)
{
    // SetRowIcon does nothing for row -1, so clearing a table with no choice changes only its
    // current item.
    SetRowIcon(table, chosenRow, false);
    chosenRow = -1;
    table->setCurrentItem(nullptr);
}

bool CPartionModeWidget::MoveChoice(QTableWidget* table, int& chosenRow, int row)
{
    // Clicking the row already chosen returns false, so callers emit nothing and the search button
    // keeps its state.
    if (row == chosenRow) return false;
    if (chosenRow >= 0) SetRowIcon(table, chosenRow, false);
    chosenRow = row;
    SetRowIcon(table, row, true);
    table->setCurrentCell(row, 0);
    return true;
}

void CPartionModeWidget::slotDiskItemSelectionClick(int row, int)
{
    // Choosing a disk drops any found-partition choice, so at most one table holds a choice.
    if (m_chosenFoundRow >= 0) ClearChoice(m_foundTable, m_chosenFoundRow);
    if (!MoveChoice(m_diskTable, m_chosenDiskRow, row)) return;
    m_searchButton->setEnabled(true);
    emit signalRefreshStateChange(false, true);
}

void CPartionModeWidget::slotDriveItemSelectionClick(int row, int)
{
    if (m_chosenDiskRow >= 0) {
        m_searchButton->setEnabled(false);
        ClearChoice(m_diskTable, m_chosenDiskRow);
    }
    // This is the only place that emits (false, false): a found partition has just been chosen.
    if (MoveChoice(m_foundTable, m_chosenFoundRow, row)) emit signalRefreshStateChange(false, false);
}

void CPartionModeWidget::ReleaseFoundModel()
{
    // The engine's rows are cleared before the model is deleted; a null model is left alone.
    if (!m_foundList) return;
    EngineLink::ClearList(m_foundList);
    delete m_foundList;
    m_foundList = nullptr;
}

void CPartionModeWidget::slotScanDiskBtnClicked(bool)
{
    // A search reads only the disk the user chose.
    if (m_searching || m_diskTable->currentRow() < 0 || !EngineLink::EngineReady() || !m_list) return;
    // The guard ignores clicks while a search runs, when no disk row is current, when the engine
    // is not ready, or when there is no disk model.
    m_searching = true;
    m_noneFoundLabel->hide();
    m_sourceLostLabel->hide();
    Log4zFormat(kLog4zDebug, "partition search: start");
    m_foundTable->setRowCount(0);
    m_chosenFoundRow = -1;
    // The previous search's rows and model go before a fresh model is made for the engine to fill.
    ReleaseFoundModel();
    m_foundList = new QListModelCommon(this);
    m_searchedDiskRow = m_diskTable->currentRow();
    // Kept statically so that a later listing reselects this disk.
    s_lastSearchedDisk = ChoiceKeyOfRow(m_searchedDiskRow);
    ChangeScanDriveStatus(true);
    emit signalRefreshStateChange(true, true);
    // The engine starts only once any drive listing has ended, because a listing hides the drives;
    // the busy display is already on show meanwhile.
    m_listingWait->Run([this] { StartSearch(); });
}

void CPartionModeWidget::StartSearch()
{
    // The row saved when the search was asked for becomes the model's selection just before the
    // engine reads the model.
    m_list->SetSelectedItem(m_searchedDiskRow);
    m_search = EngineLink::StartPartitionSearch(m_list, m_foundList);
    // A disk the engine cannot open again as the one it listed is gone too.
    if (m_search->State() == CEngineTask::eRun::NotStarted) {
        // One that did not answer while it was listed, or while the start
        // looked at it, is told as such: it may answer again.
        const bool silent = EngineLink::WasRowListedUnanswered(m_list, m_searchedDiskRow);
        Log4zFormat(kLog4zDebug, silent ? "partition search: the chosen disk did not answer while it was listed"
                                        : "partition search: the chosen disk is gone");
        ChangeScanDriveStatus(false);
        m_searchButton->setEnabled(true);
        emit signalRefreshStateChange(false, true);
        TellDriveGone(this, silent ? eDriveLoss::Silent : eDriveLoss::Gone);
        // The user chooses again: no disk is chosen for the user, not even one at the gone disk's place.
        ForgetLastChoice();
        // The gone disk's row leaves at once: the disks are listed anew.
        Uninitialize(true);
        // ChangeScanDriveStatus(false) has already cleared m_searching, so the stop inside
        // Uninitialize finds no search and emits nothing more; Initialize then starts the page
        // again.
        Initialize();
        return;
    }
    connect(m_search.get(), &CEngineTask::signalProgress, this, &CPartionModeWidget::slotSearchProgress);
    connect(m_search.get(), &CEngineTask::signalEnded, this, &CPartionModeWidget::slotSearchEnded);
    // Following starts only after both slots are connected.
    m_search->Follow(CEngineTask::kSlowFollowPeriodMs);
}

void CPartionModeWidget::ShowPercent(int percent)
{
    // m_barPercent keeps the last figure shown, for RunningPercent to hold against.
    m_barPercent = percent;
    m_progressBar->setValue(percent);
    m_percentLabel->setText(Accented(QStringLiteral("%1%").arg(percent), eTextAccent::Figure) +
                            QStringLiteral("已完成"));
}

void CPartionModeWidget::ChangeScanDriveStatus(bool running)
{
    if (running) ShowPercent(0);
    // The reading text, the percent, the bar and the stop button always show and hide together.
    for (QWidget* w : std::initializer_list<QWidget*>{m_readingLabel, m_percentLabel, m_progressBar, m_stopButton})
        w->setVisible(running);
    // The search button is disabled both when a search starts and when it ends; a later disk click
    // enables it again.
    m_searchButton->setEnabled(false);
    // Both tables are frozen during a search, so neither choice can move while the engine reads.
    m_diskTable->setEnabled(!running);
    m_foundTable->setEnabled(!running);
    m_searching = running;
    update();
}

QString CPartionModeWidget::FoundPartitionName(const char* name, int row)
{
    const std::string text = name ? name : "";
    // A name that is null, empty or only spaces gets a numbered fallback: row 2 shows "Std Vol 3".
    if (text.find_first_not_of(' ') == std::string::npos) return QStringLiteral("Std Vol %1").arg(row + 1);
    return ProcPartionName(name, m_searchedDiskRow);
}

void CPartionModeWidget::FillFoundRow(int row)
{
    tagDiskPartitionInfo info{};
    // A row whose info cannot be read keeps empty cells but still counts in the table.
    if (!EngineLink::ReadListRowInfo(m_foundList, row, true, info)) return;
    SetCell(m_foundTable, row, 0, FoundPartitionName(info.name, row));
    SetRowIcon(m_foundTable, row, false);
    SetCell(m_foundTable, row, 1, SizeText(info.size));
    // Free space that the engine reports as unknown shows as an empty cell.
    SetCell(m_foundTable, row, 2, info.freeSpace == kFreeSpaceUnknown ? QString() : SizeText(info.freeSpace));
    SetCell(m_foundTable, row, 3, FileSystemName(EngineLink::FoundPartitionFileSystem(m_foundList, row)));
    SetCell(m_foundTable, row, 4, QString::number(info.startSector));
}

void CPartionModeWidget::slotRefreshPartionTimeout()
{
    // Asks the task for a report at once, but only while a search and its model exist and the
    // engine is ready.
    if (m_search && m_foundList && EngineLink::EngineReady()) m_search->LookNow();
}

void CPartionModeWidget::slotSearchProgress(const EngineProgress& progress)
{
    // Reports that arrive after the model was released are ignored.
    if (!m_foundList) return;
    // A search that reports more left than its count gives no done: the
    // bar keeps its figure rather than going back.
    ShowPercent(RunningPercent(m_barPercent, progress.done, progress.total));
    const int found = m_foundList->GetItemCount();
    const int shown = m_foundTable->rowCount();
    // Only new rows are filled: with 3 shown and 5 found, rows 3 and 4 are filled. Rows already
    // shown are not read again, and a smaller count leaves the table as it is.
    if (found > shown) {
        m_foundTable->setRowCount(found);
        for (int row = shown; row < found; ++row) FillFoundRow(row);
    }
}

void CPartionModeWidget::slotSearchEnded(const EngineProgress& progress, CEngineTask::eEnd end)
{
    if (!m_foundList) return;
    // The final progress adds any rows found since the last report.
    slotSearchProgress(progress);
    // A disk that went during the search was not searched whole, and what it
    // found can no longer be scanned: nothing is chosen.
    const bool sourceLost = end == CEngineTask::eEnd::SourceLost;
    Log4zFormat(kLog4zDebug, "partition search: end, %d found%s", m_foundTable->rowCount(),
                sourceLost ? ", source lost" : "");
    // When the search ended whole with rows, row 0 is chosen, which emits (false, false);
    // otherwise the no-choice state is emitted.
    if (m_foundTable->rowCount() == 0 || sourceLost)
        emit signalRefreshStateChange(false, true);
    else
        slotDriveItemSelectionClick(0, 0);
    ChangeScanDriveStatus(false);
    // Overrides the enable that ChangeScanDriveStatus just set, so a lost source's rows cannot be
    // chosen.
    m_foundTable->setEnabled(!sourceLost);
    m_sourceLostLabel->setVisible(sourceLost);
    // A search that found nothing says so, rather than leaving an empty table.
    m_noneFoundLabel->setVisible(!sourceLost && m_foundTable->rowCount() == 0);
}

bool CPartionModeWidget::StopSearch()
{
    // With no search running, false tells the caller that nothing was stopped.
    if (!m_searching) return false;
    // Cancelling drops a start still waiting, so a stop before the listing ends never starts the
    // engine.
    m_listingWait->Cancel();
    if (m_search) m_search->Leave();
    ChangeScanDriveStatus(false);
    return true;
}

void CPartionModeWidget::slotRefreshPartionCloseBtnClicked(bool clicked)
{
    // Emits only when a search was really stopped and clicked is false, which both the stop button
    // and Uninitialize pass.
    if (StopSearch() && !clicked) emit signalRefreshStateChange(false, true);
}
