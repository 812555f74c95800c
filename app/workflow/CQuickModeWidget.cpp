/*
 * One page serves two quick modes. The area tiles sit above a drive table that the base's drive
 * listing fills. Initialize and Uninitialize wrap the base's calls: loading shows before the first
 * fill, and the table empties when asked. When the listing thread ends, the tiles are unchecked
 * and the table is filled. In FillDriveChoice a remembered drive overrides the row; otherwise, in
 * deleted-files mode, the area tiles decide it.
 */
#include "CQuickModeWidget.h"

#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstring>

#include "CSelectItemWidget.h"
#include "QListModelCommon.h"
#include "WorkflowVocabulary.h"

CQuickModeWidget::CQuickModeWidget(QWidget* parent, int quickMode)
    : CCommonAreaModeWidget(parent, kScanQuick), m_driveTable(new QTableWidget(this)), m_quickMode(quickMode)
{
    SetUpDriveTable(m_driveTable, 900, 240);
    CreateAreaTable(100);

    AddAreaTile(0, CSelectItemWidget::kDesktopTile, QStringLiteral("桌面"), "/Resources/classify_icon_desk.png");
    // In recycle-bin mode only the desktop tile is added, at index 0.
    if (m_quickMode != kModeRecycleBin) {
        AddAreaTile(1, CSelectItemWidget::kRecycleBinTile, QStringLiteral("回收站"),
                    "/Resources/classify_icon_trash.png");
        AddAreaTile(2, CSelectItemWidget::kCustomTile, QStringLiteral("自定义位置"),
                    "/Resources/classify_icon_custom.png");
    }

    auto* areaLabel = new QLabel(QStringLiteral("常用区域"), this);
    areaLabel->setObjectName("customAreaLabel");
    m_driveAreaLabel->setText(g_qsUninitializeDiskTitle);
    m_movieLabel->setFixedHeight(240);
    m_movieLabel->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 10);
    layout->addStretch();
    layout->addWidget(areaLabel);
    layout->addWidget(m_areaTable);
    layout->addWidget(m_areaNote);
    layout->addWidget(m_driveAreaLabel);
    layout->addWidget(m_movieLabel, 0, Qt::AlignCenter);
    layout->addWidget(m_driveTable);
    layout->addStretch();
}

void CQuickModeWidget::Initialize()
{
    // Reset only before the first load; a loaded page keeps its table and tile ticks across
    // showings.
    if (!m_loaded) {
        m_driveTable->hide();
        ShowLoading(true);
        for (CSelectItemWidget* tile : m_tiles) tile->SetChecked(false);
    }
    CBaseModeWidget::Initialize();
}

void CQuickModeWidget::Uninitialize(bool dropDrives)
{
    CBaseModeWidget::Uninitialize(dropDrives);
    // A loaded page keeps its rows unless dropDrives asks; a page not yet loaded is always
    // emptied.
    if (!dropDrives && m_loaded) return;
    m_driveTable->clearContents();
    m_driveTable->setRowCount(0);
}

void CQuickModeWidget::slotRefershDriveThreadFinished()
{
    // A false from BeginFilling leaves the page as it is, tiles and table untouched.
    if (!BeginFilling()) return;
    for (CSelectItemWidget* tile : m_tiles) tile->SetChecked(false);
    // No tile stays chosen after a new listing.
    m_selectedIndex = -1;
    FillPartitionTiles(m_driveTable);
    UpdateCustomAreaDriveNumber();
    m_driveTable->show();
    FinishFilling(g_qsInitializeDiskTitle.arg(m_list->GetItemCount()), false);
}

void CQuickModeWidget::FillDriveChoice(DriveChoice& choice)
{
    CBaseModeWidget::FillDriveChoice(choice);
    // A remembered drive wins: the row becomes its new number, and the area selection is not
    // consulted.
    if (m_remembered) {
        choice.row = GetNewDriveNumber();
        return;
    }
    if (m_quickMode == kModeDeleted) ResolveAreaSelection(choice.row);
}

bool CQuickModeWidget::MatchDriveNumber(const tagSCAN_DISK_INFORMATION& info)
{
    const tagSCAN_DISK_INFORMATION& drive = m_rememberedDrive;
    // Two drives are equal only when file system, volume serial, size and identifier all match.
    // The identifier compare stops at the field's size, so it needs no terminator inside the
    // field.
    return drive.fileSystemType == info.fileSystemType && drive.volumeSerial == info.volumeSerial &&
           drive.diskSize == info.diskSize && strncmp(drive.identifier, info.identifier, sizeof(drive.identifier)) == 0;
}

void CQuickModeWidget::UpdateCheckBoxState()
{
    // Repainting both viewports redraws the check boxes without touching the models.
    m_driveTable->viewport()->update();
    m_areaTable->viewport()->update();
}
