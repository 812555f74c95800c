/*
 * The mode page for formatted-partition scans. While the drive list loads, it shows a spacer, a
 * waiting hint and the loading animation, with the table hidden. When the refresh thread finishes,
 * the partitions fill the table as tiles and the hint gives way to them. It also decides how a
 * remembered drive is matched and what a drive choice carries.
 */
#include "CFormatModeWidget.h"

#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstring>

#include "QListModelCommon.h"
#include "ShellWidgetSupport.h"
#include "WorkflowVocabulary.h"

CFormatModeWidget::CFormatModeWidget(QWidget* parent)
    : CBaseModeWidget(parent, ShellResourcePath("/Resources/check_version.gif"), kScanFormatted),
      m_hintLabel(new QLabel(this)),
      m_driveTable(new QTableWidget(this)),
      m_spacerLabel(new QLabel(this))
{
    m_hintLabel->setText(QString("<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#666666;'>%1")
                             .arg(QStringLiteral("正在刷新磁盘信息，请稍等…")));
    m_hintLabel->hide();
    SetUpDriveTable(m_driveTable, 900, 240);
    m_spacerLabel->setFixedHeight(100);
    m_spacerLabel->hide();
    m_movieLabel->hide();
    setFixedHeight(460);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 10);
    layout->addStretch();
    layout->addWidget(m_spacerLabel, 0, Qt::AlignCenter);
    layout->addWidget(m_movieLabel, 0, Qt::AlignCenter);
    layout->addWidget(m_hintLabel, 0, Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(m_driveAreaLabel);
    layout->addWidget(m_driveTable);
    layout->addStretch();
    layout->addSpacing(170);
}

void CFormatModeWidget::Initialize()
{
    if (!m_loaded) {
        m_spacerLabel->show();
        m_hintLabel->show();
        ShowLoading(true);
        m_driveTable->hide();
        m_driveAreaLabel->hide();
    }
    CBaseModeWidget::Initialize();
}

void CFormatModeWidget::Uninitialize(bool dropDrives)
{
    CBaseModeWidget::Uninitialize(dropDrives);
    // When the partitions are kept and already loaded, the table stays filled for the next visit.
    // Otherwise it is emptied so that the next fill starts from no rows.
    if (!dropDrives && m_loaded) return;
    m_driveTable->clearContents();
    m_driveTable->setRowCount(0);
}

void CFormatModeWidget::slotRefershDriveThreadFinished()
{
    // When BeginFilling refuses, the page stays as it was, hint included.
    if (!BeginFilling()) return;
    FillPartitionTiles(m_driveTable);
    m_spacerLabel->hide();
    m_hintLabel->hide();
    m_driveTable->show();
    // The title counts every listed item.
    FinishFilling(g_qsInitializeDiskTitle.arg(m_list->GetItemCount()), false);
}

void CFormatModeWidget::FillDriveChoice(DriveChoice& choice)
{
    CBaseModeWidget::FillDriveChoice(choice);
    // With a remembered drive, the choice takes its file-system value and the new drive number in
    // place of what the base filled.
    if (!m_remembered) return;
    choice.fileSystem = m_rememberedValue;
    choice.row = GetNewDriveNumber();
}

bool CFormatModeWidget::MatchDriveNumber(const tagSCAN_DISK_INFORMATION& info)
{
    // A formatted partition may carry another file system than the scanned one.
    const tagSCAN_DISK_INFORMATION& drive = m_rememberedDrive;
    // The identifier comparison stops at the array's size, so an identifier that fills the whole
    // array is still compared safely.
    return drive.volumeSerial == info.volumeSerial && drive.diskSize == info.diskSize &&
           strncmp(drive.identifier, info.identifier, sizeof(drive.identifier)) == 0;
}

// Repaints the table's viewport so the tiles redraw their check marks.
void CFormatModeWidget::UpdateCheckBoxState() { m_driveTable->viewport()->update(); }
