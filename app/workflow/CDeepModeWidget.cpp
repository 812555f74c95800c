/*
 * Shows the deep scan's mode page, with whole disks in one table and partitions in another, each
 * filled with drive tiles from the base page's drive list. While the list is not yet loaded, the
 * tables are hidden and a wait hint, a spacer and the loading animation stand in their place. Once
 * the list is filled, every readable item goes to one table by its kind, and both heading counts
 * are set. A remembered drive overrides the base page's choice, and tables are cleared on leaving
 * unless loaded drives are kept.
 */
#include "CDeepModeWidget.h"

#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstring>

#include "CDriveSelectItemWidget.h"
#include "Log4z.h"
#include "QListModelCommon.h"
#include "ShellWidgetSupport.h"
#include "VelmoraBasedString.h"
#include "WorkflowVocabulary.h"

namespace {

// Item kinds above this are partitions; 0 and 1 are whole disks.
constexpr int kLastWholeDiskKind = 1;

}  // namespace

CDeepModeWidget::CDeepModeWidget(QWidget* parent)
    : CBaseModeWidget(parent, ShellResourcePath("/Resources/check_version.gif"), kScanDeep),
      m_diskAreaLabel(new QLabel(this)),
      m_hintLabel(new QLabel(this)),
      m_partitionTable(new QTableWidget(this)),
      m_diskTable(new QTableWidget(this)),
      m_spacerLabel(new QLabel(this))
{
    m_diskAreaLabel->setObjectName("diskAreaLabel");
    // The wait hint, shown only while the tables are hidden.
    m_hintLabel->setText(QString("<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#666666;'>%1")
                             .arg(QStringLiteral("正在刷新磁盘信息，请稍等…")));
    m_hintLabel->hide();
    // The partition table is given 250 px of height and the disk table 100, because partitions
    // usually outnumber disks.
    SetUpDriveTable(m_partitionTable, 900, 250);
    SetUpDriveTable(m_diskTable, 900, 100);
    m_spacerLabel->setFixedHeight(90);
    m_spacerLabel->hide();
    m_movieLabel->hide();
    setFixedHeight(460);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 10);
    layout->addWidget(m_spacerLabel, 0, Qt::AlignCenter);
    layout->addWidget(m_movieLabel, 0, Qt::AlignCenter);
    layout->addWidget(m_hintLabel, 0, Qt::AlignCenter);
    layout->addWidget(m_diskAreaLabel);
    layout->addWidget(m_diskTable);
    layout->addWidget(m_driveAreaLabel);
    layout->addWidget(m_partitionTable);
    layout->addStretch();
}

// Swaps the two tables and their headings with the wait hint, the spacer and the loading
// animation, so exactly one of the two groups is visible.
void CDeepModeWidget::ShowTables(bool shown)
{
    m_driveAreaLabel->setVisible(shown);
    m_diskAreaLabel->setVisible(shown);
    m_diskTable->setVisible(shown);
    m_partitionTable->setVisible(shown);
    m_hintLabel->setVisible(!shown);
    m_spacerLabel->setVisible(!shown);
    ShowLoading(!shown);
}

void CDeepModeWidget::Initialize()
{
    // A page whose list is already loaded keeps its tables on re-entry; only a first entry shows
    // the wait state.
    if (!m_loaded) ShowTables(false);
    CBaseModeWidget::Initialize();
}

void CDeepModeWidget::Uninitialize(bool dropDrives)
{
    CBaseModeWidget::Uninitialize(dropDrives);
    // Kept drives that are already loaded keep their tiles; dropping the drives, or leaving before
    // the list loaded, empties both tables.
    if (!dropDrives && m_loaded) return;
    for (QTableWidget* table : {m_diskTable, m_partitionTable}) {
        table->clearContents();
        table->setRowCount(0);
    }
}

void CDeepModeWidget::slotRefershDriveThreadFinished()
{
    // When the base page refuses to fill, nothing is shown or counted.
    if (!BeginFilling()) return;
    int disks = 0;
    int partitions = 0;
    for (int i = 0; i < m_list->GetItemCount(); ++i) {
        tagDiskPartitionInfo info{};
        // Items whose information cannot be read get no tile and count in neither table.
        if (!ReadPartitionInfo(i, info)) continue;
        DriverItemInfo item;
        QTableWidget* table = m_partitionTable;
        // Each table has its own counter, which gives the tile's slot; e.g. kinds 0, 3, 4 put one
        // disk at slot 0 and two partitions at slots 0 and 1.
        int* placed = &partitions;
        if (info.kind > kLastWholeDiskKind) {
            item = PartitionItemInfo(i, info);
        } else {
            item = PartitionItemInfo(i, info);
            // Whole disks get tile kind 2, a processed disk name and a total-size text instead of
            // the partition item's defaults.
            item.tileKind = 2;
            item.name = ProcDiskName(info.name);
            item.sizeText =
                QStringLiteral("总大小：%1")
                    .arg(QString::fromStdString(VelmoraBased::convert_file_size(static_cast<long long>(info.size))));
            table = m_diskTable;
            placed = &disks;
        }
        AddDriveTile(item, table, *placed);
        ++*placed;
    }
    m_diskAreaLabel->setText(QStringLiteral("物理硬盘（%1）").arg(disks));
    ShowTables(true);
    // The title counts partitions only; the disk count goes in the disk heading above.
    FinishFilling(g_qsInitializeDiskTitle.arg(partitions), false);
}

void CDeepModeWidget::FillDriveChoice(DriveChoice& choice)
{
    CBaseModeWidget::FillDriveChoice(choice);
    // Without a remembered drive, the base page's choice stands.
    if (!m_remembered) return;
    choice.fileSystem = m_rememberedValue;
    choice.row = GetNewDriveNumber();
    // A row outside the tiles keeps the name the base page chose.
    if (choice.row >= 0 && choice.row < static_cast<int>(m_tiles.size())) choice.name = m_tiles[choice.row]->GetName();
}

bool CDeepModeWidget::MatchDriveNumber(const tagSCAN_DISK_INFORMATION& info)
{
    const tagSCAN_DISK_INFORMATION& drive = m_rememberedDrive;
    // The bounded compare needs no terminator inside the identifier field.
    const bool sameSerial = strncmp(drive.identifier, info.identifier, sizeof(drive.identifier)) == 0;
    // An empty identifier names no disk, so it never matches on its own.
    if (m_matchBySerial && sameSerial && drive.identifier[0] != '\0') return true;
    // Otherwise a match needs the file system type, volume serial, disk size and identifier all to
    // be equal.
    if (drive.fileSystemType == info.fileSystemType && drive.volumeSerial == info.volumeSerial &&
        drive.diskSize == info.diskSize && sameSerial)
        return true;
    Log4zFormat(kLog4zDebug, "deep mode page: item of %d does not match the remembered disk", info.deviceIndex);
    return false;
}

void CDeepModeWidget::UpdateCheckBoxState()
{
    // Repaints both viewports so every tile's check state is redrawn.
    m_diskTable->viewport()->update();
    m_partitionTable->viewport()->update();
}
