/*
 * Builds and keeps the common-area row of a mode page. Each area tile sits in a one-row table, is
 * connected like a drive tile and is appended to the page's tile list, so one selection index
 * covers areas and drives alike. An area with a folder is bound to a listed partition by asking
 * the engine for the row that holds its path. A result of -1 means the folder lies on no listed
 * drive, and the red note under the table then says why the start stays off. For the recycle bin,
 * a dialog picks a volume tile, and that index later replaces the selection when the choice is
 * resolved.
 */
#include "CCommonAreaModeWidget.h"

#include <QLabel>
#include <QTableWidget>

#include "CCustomSelectItemWidget.h"
#include "CRecycleDriveSelectDialog.h"
#include "EngineDriveCalls.h"
#include "FolderChooser.h"
#include "QListModelCommon.h"
#include "ShellWidgetSupport.h"

namespace {

// The desktop folder of whoever started us: a process running as root for
// a user shows that user's desktop.
QString DesktopFolder() { return UserHomeFolder() + "/Desktop"; }

}  // namespace

CCommonAreaModeWidget::CCommonAreaModeWidget(QWidget* parent, int pageKind)
    : CBaseModeWidget(parent, ShellResourcePath("/Resources/check_version.gif"), pageKind)
{
    // The note follows every report of the start button's state, so it appears and disappears with
    // it.
    connect(this, &CBaseModeWidget::signalNextEnable, this, &CCommonAreaModeWidget::slotShowAreaNote);
}

void CCommonAreaModeWidget::CreateAreaTable(int height)
{
    m_areaTable = new QTableWidget(this);
    // Three columns of 300 pixels by default, filling the 900-pixel width.
    SetUpDriveTable(m_areaTable, 900, height);
    m_areaTable->setRowCount(1);
    m_areaTable->setRowHeight(0, 80);
    m_areaNote = new QLabel(this);
    m_areaNote->setObjectName("areaUnlistedLabel");
    m_areaNote->setTextFormat(Qt::RichText);
    m_areaNote->setText(
        QStringLiteral("<font style = 'font-family:Microsoft YaHei; font-size:12px; color:#E64340;'>"
                       "该位置所在的磁盘不在磁盘列表中，无法扫描"));
    // Hidden until slotShowAreaNote finds a chosen folder that no listed row holds.
    m_areaNote->hide();
}

void CCommonAreaModeWidget::slotShowAreaNote(bool startEnabled)
{
    const int tiles = static_cast<int>(m_tiles.size());
    const auto* area = m_selectedIndex >= 0 && m_selectedIndex < tiles
                           ? qobject_cast<CCustomSelectItemWidget*>(m_tiles[m_selectedIndex])
                           : nullptr;
    // A drive tile fails the cast and never shows the note. Neither does the recycle bin, nor a
    // folder tile with no path yet, nor a page still loading.
    const bool unlisted = !startEnabled && m_loaded && area &&
                          area->GetAreaType() != CSelectItemWidget::kRecycleBinTile &&
                          !area->GetChosenPath().isEmpty() && area->GetItemIndex() < 0;
    if (m_areaNote) m_areaNote->setVisible(unlisted);
}

CCustomSelectItemWidget* CCommonAreaModeWidget::AddAreaTile(int column, int areaType, const QString& title,
                                                            const char* icon)
{
    CustomItemInfo info;
    info.areaType = areaType;
    info.title = title;
    info.icon = ShellResourcePath(icon);
    auto* tile = new CCustomSelectItemWidget(this, info);
    // The desktop knows its folder at once. The custom tile gets one only when the user picks it,
    // and the recycle bin has none.
    if (areaType == CSelectItemWidget::kDesktopTile) tile->SetChosenPath(DesktopFolder());
    m_areaTable->setCellWidget(0, column, tile);
    ConnectTile(tile);
    if (areaType == CSelectItemWidget::kCustomTile)
        connect(tile, &CCustomSelectItemWidget::signalCustomAreaChange, this,
                &CCommonAreaModeWidget::slotCustomAreaChange);
    // Appended after every tile already in the list, so its index in m_tiles, not its column, is
    // its selection index.
    m_tiles.push_back(tile);
    return tile;
}

int CCommonAreaModeWidget::RowOfArea(const CCustomSelectItemWidget& tile) const
{
    // With no list yet, or no folder chosen, the area is bound to nothing.
    if (!m_list || tile.GetChosenPath().isEmpty()) return -1;
    // The UTF-8 bytes are held in path for the whole call, which takes a raw pointer into them.
    const QByteArray path = tile.GetChosenPath().toUtf8();
    return EngineLink::DriveRowOfPath(m_list, path.constData());
}

void CCommonAreaModeWidget::UpdateCustomAreaDriveNumber()
{
    for (CSelectItemWidget* tile : m_tiles) {
        auto* area = qobject_cast<CCustomSelectItemWidget*>(tile);
        // The recycle bin is skipped: its row comes from the volume its dialog chooses, not from a
        // folder.
        if (area && area->GetAreaType() != CSelectItemWidget::kRecycleBinTile) area->SetItemIndex(RowOfArea(*area));
    }
}

void CCommonAreaModeWidget::slotCustomAreaChange(QWidget* sender)
{
    auto* area = qobject_cast<CCustomSelectItemWidget*>(sender);
    // Before the listing has loaded there is no list to bind against, so the area is left unbound
    // here.
    if (!area || !m_loaded) return;
    area->SetItemIndex(RowOfArea(*area));
    // The new binding may turn the start on or off.
    ReportNextEnable();
}

bool CCommonAreaModeWidget::InitRecycleScanDrive()
{
    if (m_selectedIndex < 0 || m_selectedIndex >= static_cast<int>(m_tiles.size())) return false;
    // Only the recycle-bin tile needs a volume; any other selection goes on without a dialog.
    if (m_tiles[m_selectedIndex]->GetTileType() != CSelectItemWidget::kRecycleBinTile) return false;
    auto* dialog = new CRecycleDriveSelectDialog(this);
    dialog->Initialize(m_tiles);
    const int result = dialog->exec();
    // A result below kChosenBase is a cancel. Otherwise the result minus the base is a tile index:
    // kChosenBase + 4 chooses tile 4.
    if (result < CRecycleDriveSelectDialog::kChosenBase) return true;
    m_recycleVolume = result - CRecycleDriveSelectDialog::kChosenBase;
    return false;
}

void CCommonAreaModeWidget::ResolveAreaSelection(int& itemIndex)
{
    const int tiles = static_cast<int>(m_tiles.size());
    if (m_selectedIndex < 0 || m_selectedIndex >= tiles) return;
    // The stored volume is checked against the current tile count before it replaces the
    // selection.
    if (m_tiles[m_selectedIndex]->GetTileType() == CSelectItemWidget::kRecycleBinTile && m_recycleVolume >= 0 &&
        m_recycleVolume < tiles)
        m_selectedIndex = m_recycleVolume;
    itemIndex = m_tiles[m_selectedIndex]->GetItemIndex();
}
