#include "CQuickModeWidget.h"

#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "CCustomSelectItemWidget.h"
#include "CRecycleDriveSelectDialog.h"
#include "Core/InvokingUser.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "QListModelCommon.h"
#include "ShellWidgetSupport.h"

namespace {

constexpr int kQuickModeRecycleBin = 3;

// The desktop folder of whoever started us: a process running as root for
// a user shows that user's desktop.
QString DesktopFolder()
{
    QString home = QDir::homePath();
    if (const auto user = BaseCore::InvokingUser()) {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(user->uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
            home = QString::fromLocal8Bit(found->pw_dir);
    }
    return home + "/Desktop";
}

}  // namespace

CQuickModeWidget::CQuickModeWidget(QWidget* parent, int quickMode)
    : CBaseModeWidget(parent, ShellResourcePath("/Resources/check_version.gif"), 0),
      m_driveTable(new QTableWidget(this)),
      m_areaTable(new QTableWidget(this)),
      m_quickMode(quickMode)
{
    SetUpDriveTable(m_driveTable, 900, 240);
    SetUpDriveTable(m_areaTable, 900, 100);
    m_areaTable->setRowCount(1);
    m_areaTable->setRowHeight(0, 80);

    AddAreaTile(0, CSelectItemWidget::kDesktopTile, QStringLiteral("桌面"), "/Resources/classify_icon_desk.png");
    if (m_quickMode != kQuickModeRecycleBin) {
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
    layout->addWidget(m_driveAreaLabel);
    layout->addWidget(m_movieLabel, 0, Qt::AlignCenter);
    layout->addWidget(m_driveTable);
    layout->addStretch();
}

void CQuickModeWidget::AddAreaTile(int column, int areaType, const QString& title, const char* icon)
{
    CustomItemInfo info;
    info.areaType = areaType;
    info.title = title;
    info.icon = ShellResourcePath(icon);
    auto* tile = new CCustomSelectItemWidget(this, info);
    if (areaType == CSelectItemWidget::kDesktopTile) tile->SetChosenPath(DesktopFolder());
    m_areaTable->setCellWidget(0, column, tile);
    ConnectTile(tile);
    if (areaType == CSelectItemWidget::kCustomTile)
        connect(tile, &CCustomSelectItemWidget::signalCustomAreaChange, this, &CQuickModeWidget::slotCustomAreaChange);
    m_tiles.push_back(tile);
}

void CQuickModeWidget::Initialize()
{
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
    if (!dropDrives && m_loaded) return;
    m_driveTable->clearContents();
    m_driveTable->setRowCount(0);
}

void CQuickModeWidget::slotRefershDriveThreadFinished()
{
    if (!BeginFilling()) return;
    for (CSelectItemWidget* tile : m_tiles) tile->SetChecked(false);
    m_selectedIndex = -1;
    FillPartitionTiles(m_driveTable);
    UpdateCustomAreaDriveNumber();
    m_driveTable->show();
    FinishFilling(g_qsInitializeDiskTitle.arg(m_list->GetItemCount()), false);
}

int CQuickModeWidget::RowOfArea(const CCustomSelectItemWidget& tile) const
{
    if (!m_list || tile.GetChosenPath().isEmpty()) return -1;
    const QByteArray path = tile.GetChosenPath().toUtf8();
    return NORV::GetDriveRowOfPath(static_cast<IListCtrl*>(m_list), path.constData());
}

void CQuickModeWidget::UpdateCustomAreaDriveNumber()
{
    for (CSelectItemWidget* tile : m_tiles) {
        auto* area = qobject_cast<CCustomSelectItemWidget*>(tile);
        if (area && area->GetAreaType() != CSelectItemWidget::kRecycleBinTile) area->SetItemIndex(RowOfArea(*area));
    }
}

void CQuickModeWidget::slotCustomAreaChange(QWidget* sender)
{
    auto* area = qobject_cast<CCustomSelectItemWidget*>(sender);
    if (!area || !m_loaded) return;
    area->SetItemIndex(RowOfArea(*area));
    ReportNextEnable();
}

bool CQuickModeWidget::InitRecycleScanDrive()
{
    if (m_quickMode == kQuickModeRecycleBin) return false;
    if (m_selectedIndex < 0 || m_selectedIndex >= static_cast<int>(m_tiles.size())) return false;
    if (m_tiles[m_selectedIndex]->GetTileType() != CSelectItemWidget::kRecycleBinTile) return false;
    auto* dialog = new CRecycleDriveSelectDialog(this);
    dialog->Initialize(m_tiles);
    const int result = dialog->exec();
    if (result < CRecycleDriveSelectDialog::kChosenBase) return true;
    m_recycleVolume = result - CRecycleDriveSelectDialog::kChosenBase;
    return false;
}

void CQuickModeWidget::GetSelectDriveInfo(QListModelCommon*& diskList, QListModelCommon*& driveList, int& itemIndex,
                                          int& value, QString& name, bool flag)
{
    CBaseModeWidget::GetSelectDriveInfo(diskList, driveList, itemIndex, value, name, flag);
    if (m_remembered) {
        itemIndex = GetNewDriveNumber();
        return;
    }
    const int tiles = static_cast<int>(m_tiles.size());
    if (m_quickMode != 0 || m_selectedIndex < 0 || m_selectedIndex >= tiles) return;
    if (m_tiles[m_selectedIndex]->GetTileType() == CSelectItemWidget::kRecycleBinTile && m_recycleVolume >= 0 &&
        m_recycleVolume < tiles)
        m_selectedIndex = m_recycleVolume;
    itemIndex = m_tiles[m_selectedIndex]->GetItemIndex();
}

bool CQuickModeWidget::MatchDriveNumber(const tagSCAN_DISK_INFORMATION& info)
{
    const tagSCAN_DISK_INFORMATION& drive = m_rememberedDrive;
    return drive.fileSystemType == info.fileSystemType && drive.volumeSerial == info.volumeSerial &&
           drive.diskSize == info.diskSize &&
           strncmp(drive.identifier, info.identifier, sizeof(drive.identifier)) == 0;
}

void CQuickModeWidget::UpdateCheckBoxState()
{
    m_driveTable->viewport()->update();
    m_areaTable->viewport()->update();
}
