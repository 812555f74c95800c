/*
 * Builds a two-column table of radio buttons, one for each volume tile taken from the drive page,
 * and turns the checked button into the dialog's result code. Recycle-bin and custom tiles are
 * skipped, and so is any tile whose volume index is below zero. Each button's group id is its
 * tile's position in the page's vector, so a result of kChosenBase + id leads the caller back to
 * that tile.
 */
#include "CRecycleDriveSelectDialog.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CBaseModeWidget.h"
#include "CSelectItemWidget.h"

CRecycleDriveSelectDialog::CRecycleDriveSelectDialog(QWidget* parent)
    : CModeQuestionDialog(parent, QStringLiteral("请选择放入回收站（数据删除）前的位置")),
      m_group(new QButtonGroup(this)),
      m_volumeTable(new QTableWidget(this))
{
    CBaseModeWidget::SetUpDriveTable(m_volumeTable, 280, 60, 2, 120);
    m_choiceLayout->addWidget(m_volumeTable);
}

QString CRecycleDriveSelectDialog::ButtonText(const QString& name)
{
    // For "Data (D:)", the '(' is at 5, name[7] is ':' and name[8] is ')', so the result is "D 盘".
    // The size test keeps index open + 3 in range.
    const int open = name.indexOf('(');
    if (open >= 0 && open + 3 < name.size() && name[open + 2] == ':' && name[open + 3] == ')')
        return name.mid(open + 1, 1) + QStringLiteral(" 盘");
    return name;
}

void CRecycleDriveSelectDialog::Initialize(const std::vector<CSelectItemWidget*>& tiles)
{
    int offered = 0;
    for (size_t position = 0; position < tiles.size(); ++position) {
        const CSelectItemWidget* tile = tiles[position];
        const int type = tile->GetTileType();
        if (type == CSelectItemWidget::kRecycleBinTile || type == CSelectItemWidget::kCustomTile) continue;
        // A desktop whose volume is not listed cannot be scanned.
        if (tile->GetItemIndex() < 0) continue;
        auto* button = new QRadioButton(ButtonText(tile->GetName()), m_volumeTable);
        button->setFixedHeight(30);
        // The id is the tile's position, not the count of buttons offered, so skipped tiles leave
        // gaps between ids.
        m_group->addButton(button, static_cast<int>(position));
        // The first offered button starts checked, so a choice is ready as soon as any volume is
        // listed.
        if (offered == 0) button->setChecked(true);
        // A row is added before each even-numbered button; the fourth button (offered 3) goes to
        // row 1, column 1.
        if (offered % 2 == 0) {
            m_volumeTable->setRowCount(m_volumeTable->rowCount() + 1);
            m_volumeTable->setRowHeight(m_volumeTable->rowCount() - 1, 30);
        }
        m_volumeTable->setCellWidget(offered / 2, offered % 2, button);
        ++offered;
    }
}

void CRecycleDriveSelectDialog::slotSetFileSystem(bool)
{
    const int id = m_group->checkedId();
    // checkedId() is -1 when no button is checked, as when no tile was offered; the dialog then
    // stays open.
    if (id < 0) return;
    done(kChosenBase + id);
}

void CRecycleDriveSelectDialog::slotCloseBtnClicked(bool) { done(kClosed); }
