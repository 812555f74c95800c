#include "CRecycleDriveSelectDialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CSelectItemWidget.h"
#include "ShellWidgetSupport.h"

CRecycleDriveSelectDialog::CRecycleDriveSelectDialog(QWidget* parent)
    : CPopupDialog(parent, true, true, true), m_group(new QButtonGroup(this)), m_volumeTable(new QTableWidget(this))
{
    setFixedSize(420, 210);
    SetTitleLabelFixedHeight(28);
    SetTitleLabelText(ShellProductName());

    m_volumeTable->setObjectName("driveWidgetTable");
    m_volumeTable->setFixedSize(280, 60);
    m_volumeTable->setColumnCount(2);
    m_volumeTable->setColumnWidth(0, 120);
    m_volumeTable->setColumnWidth(1, 120);
    m_volumeTable->horizontalHeader()->setVisible(false);
    m_volumeTable->verticalHeader()->setVisible(false);
    m_volumeTable->setShowGrid(false);
    m_volumeTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_volumeTable->setFocusPolicy(Qt::NoFocus);
    m_volumeTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_volumeTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(ShellResourcePath("/Resources/common_icon_system.png")));
    auto* text = new QLabel(this);
    text->setText(QString("<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#1A1A1A;'>%1")
                      .arg(QStringLiteral("请选择放入回收站（数据删除）前的位置")));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName("commonBtn");
    ok->setFixedSize(76, 24);
    connect(ok, &QPushButton::clicked, this, &CRecycleDriveSelectDialog::slotSetFileSystem);

    auto* column = new QVBoxLayout;
    column->addWidget(text);
    column->addWidget(m_volumeTable);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(column, 1);
    m_contentLayout->setContentsMargins(30, 10, 20, 20);
    m_contentLayout->addLayout(row);
    m_contentLayout->addWidget(ok, 0, Qt::AlignRight);
}

QString CRecycleDriveSelectDialog::ButtonText(const QString& name)
{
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
        m_group->addButton(button, static_cast<int>(position));
        if (offered == 0) button->setChecked(true);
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
    if (id < 0) return;
    done(kChosenBase + id);
}

void CRecycleDriveSelectDialog::slotCloseBtnClicked(bool)
{
    done(kClosed);
}
