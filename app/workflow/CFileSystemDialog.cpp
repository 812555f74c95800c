#include "CFileSystemDialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ShellWidgetSupport.h"

namespace {

struct tagFileSystemChoice {
    const char* text;
    int id;
};

// Row by row, left to right.
const tagFileSystemChoice kChoices[] = {
    {"NTFS", CFileSystemDialog::kNtfs},
    {"FAT32", CFileSystemDialog::kFat32},
    {"exFAT", CFileSystemDialog::kExfat},
    {"不太清楚", CFileSystemDialog::kNotSure},
};

}  // namespace

CFileSystemDialog::CFileSystemDialog(QWidget* parent)
    : CPopupDialog(parent, true, true, true), m_group(new QButtonGroup(this))
{
    setFixedSize(420, 210);
    SetTitleLabelFixedHeight(28);
    SetTitleLabelText(ShellProductName());

    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(ShellResourcePath("/Resources/common_icon_system.png")));
    auto* text = new QLabel(this);
    text->setText(QString("<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#1A1A1A;'>%1")
                      .arg(QStringLiteral("请选择分区格式化前文件系统（*必选）")));
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(7);
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(kChoices[i].text), this);
        m_group->addButton(button, kChoices[i].id);
        grid->addWidget(button, i / 2, i % 2);
    }
    m_group->button(kNtfs)->setChecked(true);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName("commonBtn");
    ok->setFixedSize(76, 24);
    connect(ok, &QPushButton::clicked, this, &CFileSystemDialog::slotSetFileSystem);

    auto* column = new QVBoxLayout;
    column->addWidget(text);
    column->addSpacing(13);
    column->addLayout(grid);
    column->addSpacing(13);
    column->addWidget(ok, 0, Qt::AlignRight);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(column, 1);
    m_contentLayout->setContentsMargins(30, 10, 20, 20);
    m_contentLayout->addLayout(row);
}

void CFileSystemDialog::slotSetFileSystem(bool)
{
    done(m_group->checkedId());
}

void CFileSystemDialog::slotCloseBtnClicked(bool)
{
    done(kClosed);
}
