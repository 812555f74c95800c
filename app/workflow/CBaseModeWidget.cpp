/*
 * Base page that lists drives as selectable tiles. Initialize starts a CRefershDriveThread that
 * fills a QListModelCommon, and its finish reaches slotRefershDriveThreadFinished. Tiles are then
 * built from the list with BeginFilling, FillPartitionTiles and FinishFilling. m_tiles holds drive
 * tiles and area tiles together, and m_selectedIndex points into it. s_lastChoice keeps the user's
 * drive pick as a key of medium, start sector and kind. Hiding the page cuts a running listing
 * short, and showing it starts a new one.
 */
#include "CBaseModeWidget.h"

#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QMovie>
#include <QTableWidget>

#include <algorithm>
#include <cstring>
#include <string>

#include "CDriveSelectItemWidget.h"
#include "CRefershDriveThread.h"
#include "EngineDriveCalls.h"
#include "Log4z.h"
#include "ProgressPercent.h"
#include "QListModelCommon.h"
#include "ShellWidgetSupport.h"
#include "VelmoraBasedString.h"

const QString CBaseModeWidget::g_qsUninitializeDiskTitle = QStringLiteral("硬盘分区");
const QString CBaseModeWidget::g_qsInitializeDiskTitle = QStringLiteral("硬盘分区（%1）");
const QString CBaseModeWidget::g_qsInitializeExternalDiskTitle = QStringLiteral("外接盘分区（%1）");
// These are static, so the user's pick and the last searched disk outlive any one page and are
// shared by all pages.
QString CBaseModeWidget::s_lastChoice;
QString CBaseModeWidget::s_lastSearchedDisk;

namespace {

// Height of each table row of three tiles, applied by PlaceTile.
constexpr int kRowHeight = 80;

QString SizeText(uint64_t bytes)
{
    return QString::fromStdString(VelmoraBased::convert_file_size(static_cast<long long>(bytes)));
}

}  // namespace

// The labels and the movie are children of the page, so Qt deletes them with it. The list and the
// worker are made later, by Initialize.
CBaseModeWidget::CBaseModeWidget(QWidget* parent, const QString& animation, int pageKind)
    : QWidget(parent),
      m_driveAreaLabel(new QLabel(this)),
      m_movie(new QMovie(animation, QByteArray(), this)),
      m_movieLabel(new QLabel(this)),
      m_pageKind(pageKind)
{
    m_driveAreaLabel->setObjectName("driveAreaLabel");
    // The animation is drawn at 112 by 36 pixels, centred in its label. ShowLoading starts and
    // stops it.
    m_movie->setScaledSize(QSize(112, 36));
    m_movieLabel->setMovie(m_movie);
    m_movieLabel->setAlignment(Qt::AlignCenter);
}

CBaseModeWidget::~CBaseModeWidget()
{
    // The worker writes into the list: it ends before the list goes.
    delete m_thread;
    m_thread = nullptr;
    // The rows are cleared with ClearList here, whereas Uninitialize uses ReleaseDriveList. Both
    // then delete the list.
    if (m_list) {
        EngineLink::ClearList(m_list);
        delete m_list;
    }
}

void CBaseModeWidget::Initialize()
{
    Log4zFormat(kLog4zDebug, "mode page initialize: start");
    // These are reset even on a loaded page: Initialize marks the page active again and restarts
    // the numbering of external disk names used by ProcPartionName.
    m_uninitialized = false;
    m_removableNameCounter = 0;
    // A loaded page keeps its tiles, and no new listing is started.
    if (m_loaded) return;
    // An earlier worker is stopped, with its finished signal disconnected, before the new one is
    // made.
    StopThread();
    // The list object is reused across listings; only the first call creates it.
    if (!m_list) m_list = new QListModelCommon;
    m_thread = new CRefershDriveThread(this, m_pageKind, m_list);
    connect(m_thread, &QThread::finished, this, &CBaseModeWidget::slotRefershDriveThreadFinished);
    m_thread->start(QThread::InheritPriority);
    // FinishFilling sends the matching signal with false once the tiles are built.
    emit signalRefreshStateChange(true, true);
    Log4zFormat(kLog4zDebug, "mode page initialize: end");
}

void CBaseModeWidget::StopThread()
{
    if (!m_thread) return;
    // Disconnecting first means a worker that finishes during its deletion no longer reaches
    // slotRefershDriveThreadFinished.
    disconnect(m_thread, &QThread::finished, this, &CBaseModeWidget::slotRefershDriveThreadFinished);
    delete m_thread;
    m_thread = nullptr;
}

void CBaseModeWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A minimised window hides its pages too, and leaves them where they are.
    if (event->spontaneous() || !m_thread) return;
    StopThread();
    // Rows of a listing cut short are not the page's: the next one starts afresh.
    if (m_list) EngineLink::ClearList(m_list);
    // This is set only when a worker was stopped here. showEvent reads it to start exactly one
    // fresh listing.
    m_listingCut = true;
}

void CBaseModeWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A page hidden without cutting a listing short is shown as it was.
    if (!m_listingCut) return;
    m_listingCut = false;
    // Nothing is listed on a loaded page or after Uninitialize; only a listing that was cut short
    // is restarted.
    if (!m_loaded && !m_uninitialized) Initialize();
}

void CBaseModeWidget::Uninitialize(bool dropDrives)
{
    StopThread();
    // A later show must not restart the listing that Uninitialize stopped.
    m_listingCut = false;
    m_movie->stop();
    m_uninitialized = true;
    // A loaded page asked to keep its drives leaves the list and tiles in place. A page that never
    // finished loading drops them in any case.
    if (!dropDrives && m_loaded) return;
    if (m_list) {
        EngineLink::ReleaseDriveList(m_list);
        delete m_list;
        m_list = nullptr;
    }
    // A chosen drive tile leaves with the others: no tile that takes its place is chosen for the user.
    if (m_selectedIndex >= 0 && m_selectedIndex < static_cast<int>(m_tiles.size()) &&
        m_tiles[m_selectedIndex]->GetTileType() == CSelectItemWidget::kDriveTile)
        m_selectedIndex = -1;
    // The common-area tiles stay where they are; drive tiles leave with their table.
    for (CSelectItemWidget* tile : m_tiles)
        if (tile->GetTileType() == CSelectItemWidget::kDriveTile) tile->deleteLater();
    // deleteLater above defers deletion until control returns to the event loop. Erase-remove then
    // drops the drive tiles from m_tiles and keeps the area tiles in their order.
    m_tiles.erase(
        std::remove_if(m_tiles.begin(), m_tiles.end(),
                       [](CSelectItemWidget* tile) { return tile->GetTileType() == CSelectItemWidget::kDriveTile; }),
        m_tiles.end());
    // Area tiles shift down when the drive tiles before them go, so an index past the new end is
    // cleared.
    if (m_selectedIndex >= static_cast<int>(m_tiles.size())) m_selectedIndex = -1;
    // With m_loaded false, ReportNextEnable reports Next as disabled and Initialize will list
    // again.
    m_loaded = false;
}

void CBaseModeWidget::FillDriveChoice(DriveChoice& choice)
{
    // The list is handed over even without a selection. Row and name keep the caller's values when
    // no valid tile is selected.
    choice.partitions = m_list;
    if (m_selectedIndex < 0 || m_selectedIndex >= static_cast<int>(m_tiles.size())) return;
    choice.row = m_tiles[m_selectedIndex]->GetItemIndex();
    choice.name = m_tiles[m_selectedIndex]->GetName();
}

void CBaseModeWidget::GetSelectDriveInfo(QListModelCommon*& diskList, QListModelCommon*& driveList, int& itemIndex,
                                         int& value, QString& name, bool)
{
    // The choice starts from the caller's values. FillDriveChoice overwrites what it can, and
    // SpreadDriveChoice hands the fields back. The unnamed last parameter is ignored.
    DriveChoice choice{diskList, driveList, itemIndex, value, name};
    FillDriveChoice(choice);
    SpreadDriveChoice(choice, diskList, driveList, itemIndex, value, name);
}

QString CBaseModeWidget::GetSelectDriveName() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= static_cast<int>(m_tiles.size())) return QString();
    return m_tiles[m_selectedIndex]->GetName();
}

bool CBaseModeWidget::CanStartFromSelection() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= static_cast<int>(m_tiles.size())) return false;
    const CSelectItemWidget* tile = m_tiles[m_selectedIndex];
    // A tile bound to a row can start. Of the tiles without a row (index -1), only the recycle bin
    // can.
    return tile->GetItemIndex() >= 0 || tile->GetTileType() == CSelectItemWidget::kRecycleBinTile;
}

bool CBaseModeWidget::SelectionKeepsUsersChoice() const
{
    // With no remembered pick, any selection counts as keeping it.
    if (s_lastChoice.isEmpty()) return true;
    if (m_selectedIndex < 0 || m_selectedIndex >= static_cast<int>(m_tiles.size())) return false;
    const CSelectItemWidget* tile = m_tiles[m_selectedIndex];
    // An area tile stays through a listing: the user's pick, whatever drive it binds to.
    if (tile->GetTileType() != CSelectItemWidget::kDriveTile) return true;
    // A drive tile keeps the choice only when its row's key equals s_lastChoice exactly.
    return tile->GetItemIndex() >= 0 && ChoiceKeyOfRow(tile->GetItemIndex()) == s_lastChoice;
}

// Next is enabled only after FinishFilling has marked the page loaded and the selection can start.
void CBaseModeWidget::ReportNextEnable() { emit signalNextEnable(m_loaded && CanStartFromSelection()); }

void CBaseModeWidget::slotUpdateNextButtonText(bool quick) { emit signalUpdateNextButtonText(quick); }

void CBaseModeWidget::slotTilePressed(QWidget* sender)
{
    // A press on the tile chosen for the user makes it the user's own choice too.
    auto* tile = qobject_cast<CSelectItemWidget*>(sender);
    // Area tiles and tiles without a drive row leave s_lastChoice alone.
    if (tile && tile->GetTileType() == CSelectItemWidget::kDriveTile && tile->GetItemIndex() >= 0)
        s_lastChoice = ChoiceKeyOfRow(tile->GetItemIndex());
}

void CBaseModeWidget::slotDriveStateChange(QWidget* sender, bool doubleClick)
{
    auto* chosen = qobject_cast<CSelectItemWidget*>(sender);
    // Only a checked tile with a check mark becomes the selection. Every other tile is then
    // unchecked, and the chosen tile's quick flag is kept.
    if (chosen && chosen->HasCheckMark() && chosen->IsChecked()) {
        for (size_t i = 0; i < m_tiles.size(); ++i) {
            if (m_tiles[i] == chosen) {
                m_selectedIndex = static_cast<int>(i);
                m_quick = chosen->IsQuick();
            } else {
                m_tiles[i]->SetChecked(false);
            }
        }
    }
    // A tile that stands for no drive starts nothing, not even by a double click.
    if (doubleClick && m_loaded && CanStartFromSelection()) emit signalDbClickSelectItem();
    // Check boxes, repaint and the Next state are refreshed after every state change, including
    // one that chose nothing.
    UpdateCheckBoxState();
    update();
    ReportNextEnable();
}

bool CBaseModeWidget::IsRemovable(int itemIndex) const { return EngineLink::IsDeviceRemovable(m_list, itemIndex); }

QString CBaseModeWidget::ProcPartionName(const char* name, int itemIndex)
{
    std::string text = name ? name : "";
    // Leading spaces are trimmed. For an all-space name find_first_not_of gives npos, which is
    // capped to size, so the whole text goes.
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    // A drive-letter name has the form "(X:" at its start, for example "(D:) Data" after trimming.
    const bool driveLetter = text.size() >= 3 && text[0] == '(' && text[2] == ':';
    if (IsRemovable(itemIndex)) {
        if (!driveLetter) return QString::fromStdString(text);
        // Removable drives with a letter are numbered 1, 2, ... in the order they are named.
        // Initialize restarts the count, so the second such drive in a listing gets 2.
        ++m_removableNameCounter;
        return QStringLiteral("外接磁盘-%1").arg(m_removableNameCounter) + QString::fromStdString(text);
    }
    if (driveLetter) return QStringLiteral("本地磁盘 ") + QString::fromStdString(text);
    // An unlabelled fixed volume is numbered from its row, so row 0 gives "Std Vol 1".
    if (text.empty()) return QStringLiteral("Std Vol %1").arg(itemIndex + 1);
    return QString::fromStdString(text);
}

QString CBaseModeWidget::ProcDiskName(const char* name)
{
    // A null name and an empty name get the same fallback title.
    if (!name || !*name) return QStringLiteral("（无标题磁盘）");
    return QString::fromUtf8(name);
}

void CBaseModeWidget::SetResetDriveInfo(const tagSCAN_DISK_INFORMATION& drive, int value, bool remembered,
                                        bool matchBySerial)
{
    // GetNewDriveNumber searches for this drive; the other three values are only stored here.
    m_rememberedDrive = drive;
    m_rememberedValue = value;
    m_remembered = remembered;
    m_matchBySerial = matchBySerial;
}

int CBaseModeWidget::GetScanDiskInfo(tagSCAN_DISK_INFORMATION& info, int itemIndex)
{
    // The page's kind numbers its scan type.
    return EngineLink::ReadDiskInfo(m_list, itemIndex, m_pageKind, info);
}

int CBaseModeWidget::GetNewDriveNumber()
{
    // -1 means not found. Without the engine or the list there is nothing to search.
    if (!EngineLink::EngineReady() || !m_list) return -1;
    // Rows are probed upward from 0. The first row whose info reads successfully (0), is on the
    // remembered device and passes MatchDriveNumber wins.
    for (int i = 0; i < static_cast<int>(m_tiles.size()); ++i) {
        tagSCAN_DISK_INFORMATION info{};
        // A clone on another disk has the same type, serial, size and identifier: the disk tells them apart.
        if (GetScanDiskInfo(info, i) == 0 && info.deviceIndex == m_rememberedDrive.deviceIndex &&
            MatchDriveNumber(info))
            return i;
    }
    return -1;
}

bool CBaseModeWidget::ReadPartitionInfo(int itemIndex, tagDiskPartitionInfo& info) const
{
    return EngineLink::ReadListRowInfo(m_list, itemIndex, false, info);
}

void CBaseModeWidget::SetDriveIcons(DriverItemInfo& item, int itemIndex) const
{
    const bool removable = IsRemovable(itemIndex);
    // Removable drives get the external icons. Other drives get the local-disk icon normally and
    // the system-disk icon when selected.
    item.normalIcon = ShellResourcePath(removable ? "/Resources/icon_External disk_nor.png"
                                                  : "/Resources/classify_icon_localdisk.png");
    item.selectedIcon = ShellResourcePath(removable ? "/Resources/icon_External disk_sel.png"
                                                    : "/Resources/classify_icon_systemdisk.png");
}

int CBaseModeWidget::UsedPercent(uint64_t totalBytes, uint64_t freeBytes)
{
    // Sizes come from the disk: the free size is capped by the total.
    return ProgressPercent(totalBytes - std::min(freeBytes, totalBytes), totalBytes);
}

DriverItemInfo CBaseModeWidget::PartitionItemInfo(int itemIndex, const tagDiskPartitionInfo& info)
{
    DriverItemInfo item;
    item.itemIndex = itemIndex;
    item.name = ProcPartionName(info.name, itemIndex);
    item.node = EngineLink::DriveNodeNameOfRow(m_list, itemIndex);
    // Two volumes of one disk may carry one label: the number tells them apart.
    item.partition = info.kind >= 2 ? info.partitionIndex : 0;
    // Without a figure from the file system the tile claims neither free nor used space.
    if (info.freeSpace == kFreeSpaceUnknown) {
        item.sizeText = QStringLiteral("共%1").arg(SizeText(info.size));
        // -1 marks an unknown used share and goes with a size text that carries no free figure.
        item.usedPercent = -1;
    } else {
        item.sizeText = QStringLiteral("%1可用，共%2").arg(SizeText(info.freeSpace), SizeText(info.size));
        item.usedPercent = UsedPercent(info.size, info.freeSpace);
    }
    // Every partition tile made here has tileKind 1.
    item.tileKind = 1;
    SetDriveIcons(item, itemIndex);
    return item;
}

void CBaseModeWidget::SetUpDriveTable(QTableWidget* table, int width, int height, int columns, int columnWidth)
{
    table->setObjectName("driveWidgetTable");
    table->setFixedSize(width, height);
    table->setColumnCount(columns);
    for (int column = 0; column < columns; ++column) table->setColumnWidth(column, columnWidth);
    table->horizontalHeader()->setVisible(false);
    table->verticalHeader()->setVisible(false);
    table->setShowGrid(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CBaseModeWidget::PlaceTile(QTableWidget* table, int n, QWidget* tile)
{
    // Three tiles per row: tile n goes to row n/3, column n%3, so tile 4 lands in row 1, column 1.
    // n must run 0, 1, 2, ... on a table that starts empty, because a row is added only at each
    // multiple of 3.
    if (n % 3 == 0) {
        table->setRowCount(table->rowCount() + 1);
        table->setRowHeight(table->rowCount() - 1, kRowHeight);
    }
    table->setCellWidget(n / 3, n % 3, tile);
}

void CBaseModeWidget::ConnectTile(CSelectItemWidget* tile)
{
    // signalPressed records the user's own pick, the state change moves the selection, and the
    // text change is passed on.
    connect(tile, &CSelectItemWidget::signalPressed, this, &CBaseModeWidget::slotTilePressed);
    connect(tile, &CSelectItemWidget::signalSelectItemStateChanage, this, &CBaseModeWidget::slotDriveStateChange);
    connect(tile, &CSelectItemWidget::signalUpdateNextButtonText, this, &CBaseModeWidget::slotUpdateNextButtonText);
}

void CBaseModeWidget::ShowLoading(bool loading)
{
    m_movieLabel->setVisible(loading);
    if (loading)
        m_movie->start();
    else
        m_movie->stop();
}

bool CBaseModeWidget::BeginFilling()
{
    // Any worker still running is stopped before tiles are built. Filling goes on only on an
    // active page with both the engine and the list.
    StopThread();
    return !m_uninitialized && EngineLink::EngineReady() && m_list;
}

void CBaseModeWidget::AddDriveTile(const DriverItemInfo& item, QTableWidget* table, int n)
{
    // The tile is parented to the page. Without a table it is hidden but still kept in m_tiles,
    // where RestoreLastChoice treats it as not offered.
    auto* tile = new CDriveSelectItemWidget(this, item);
    if (table) {
        PlaceTile(table, n, tile);
        ConnectTile(tile);
    } else {
        tile->hide();
    }
    m_tiles.push_back(tile);
}

int CBaseModeWidget::FillPartitionTiles(QTableWidget* table)
{
    int made = 0;
    // Rows that fail to read are skipped, so made can fall behind i. Each tile keeps its own row
    // through item.itemIndex.
    for (int i = 0; i < m_list->GetItemCount(); ++i) {
        tagDiskPartitionInfo info{};
        if (!ReadPartitionInfo(i, info)) continue;
        AddDriveTile(PartitionItemInfo(i, info), table, made);
        ++made;
    }
    return made;
}

QString CBaseModeWidget::ChoiceKeyOfRow(int itemIndex) const
{
    tagDiskPartitionInfo info{};
    // The node is handed on to whatever is attached there next: the medium names the disk.
    const QString medium = EngineLink::DriveIdentityOfRow(m_list, itemIndex);
    if (medium.isEmpty() || !ReadPartitionInfo(itemIndex, info)) return QString();
    // Medium "M", start sector 2048 and kind 3 give "M|2048|3". A missing medium or unreadable
    // info gives an empty key; callers return before comparing when s_lastChoice is empty.
    return QStringLiteral("%1|%2|%3").arg(medium).arg(info.startSector).arg(info.kind);
}

void CBaseModeWidget::RestoreLastChoice()
{
    if (s_lastChoice.isEmpty()) return;
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        CSelectItemWidget* tile = m_tiles[i];
        // A tile kept out of every table (hide()) stands for a drive the page does not offer.
        const bool offered = !(tile->testAttribute(Qt::WA_WState_ExplicitShowHide) && tile->isHidden());
        if (tile->GetTileType() != CSelectItemWidget::kDriveTile || tile->GetItemIndex() < 0 || !offered ||
            ChoiceKeyOfRow(tile->GetItemIndex()) != s_lastChoice)
            continue;
        // The found tile is checked and all others unchecked. Only the first match is taken.
        for (CSelectItemWidget* other : m_tiles) other->SetChecked(other == tile);
        m_selectedIndex = static_cast<int>(i);
        m_quick = tile->IsQuick();
        return;
    }
}

void CBaseModeWidget::TellSharedNamesApart()
{
    // Each drive tile whose name another drive tile shares gets ShowNodeName, told whether a
    // same-name tile sits on its own node and which nodes the other same-name tiles sit on.
    for (CSelectItemWidget* tile : m_tiles) {
        auto* drive = qobject_cast<CDriveSelectItemWidget*>(tile);
        if (!drive) continue;
        const auto sameName = [tile](const CSelectItemWidget* other) {
            return other != tile && other->GetTileType() == CSelectItemWidget::kDriveTile &&
                   other->GetName() == tile->GetName();
        };
        // Two volumes of one disk share its node too: their partitions tell them apart.
        const auto sameDisk = [&sameName, drive](CSelectItemWidget* other) {
            auto* otherDrive = qobject_cast<CDriveSelectItemWidget*>(other);
            return sameName(other) && otherDrive && otherDrive->GetNode() == drive->GetNode();
        };
        // Tiles with a unique name are skipped, so ShowNodeName is never called for them.
        if (!std::any_of(m_tiles.begin(), m_tiles.end(), sameName)) continue;
        // The other disks' names, which the tile's own tag must differ from.
        QStringList otherNodes;
        for (CSelectItemWidget* other : m_tiles) {
            auto* otherDrive = qobject_cast<CDriveSelectItemWidget*>(other);
            if (sameName(other) && otherDrive && otherDrive->GetNode() != drive->GetNode())
                otherNodes << otherDrive->GetNode();
        }
        // With two "Data" tiles on node A and one on node B, each A tile gets true and [B], while
        // the B tile gets false and [A, A].
        drive->ShowNodeName(std::any_of(m_tiles.begin(), m_tiles.end(), sameDisk), otherNodes);
    }
}

void CBaseModeWidget::FinishFilling(const QString& label, bool nextDisabled)
{
    // Names are settled before the last choice is restored, and m_loaded is set before
    // ReportNextEnable so that Next can be enabled.
    TellSharedNamesApart();
    RestoreLastChoice();
    m_loaded = true;
    m_driveAreaLabel->setText(label);
    m_driveAreaLabel->show();
    ShowLoading(false);
    emit signalRefreshStateChange(false, nextDisabled);
    ReportNextEnable();
    update();
}
