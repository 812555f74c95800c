/*
 * Builds a question dialog with four radio buttons in a two-column grid, each registered in a
 * QButtonGroup under its result code, with NTFS checked from the start. Confirming closes the
 * dialog with the checked button's id as its result. The close button closes it with kClosed.
 */
#include "CFileSystemDialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <QVBoxLayout>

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
    : CModeQuestionDialog(parent, QStringLiteral("请选择分区格式化前文件系统（*必选）")),
      m_group(new QButtonGroup(this))
{
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(7);
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(kChoices[i].text), this);
        m_group->addButton(button, kChoices[i].id);
        // Two buttons per row: i / 2 picks the row and i % 2 the column, so exFAT (i = 2) goes to
        // row 1, column 0.
        grid->addWidget(button, i / 2, i % 2);
    }
    // An exclusive group keeps one button checked from here on, so checkedId() at confirm never
    // gives -1, which would read as kClosed.
    m_group->button(kNtfs)->setChecked(true);
    m_choiceLayout->addSpacing(13);
    m_choiceLayout->addLayout(grid);
    m_choiceLayout->addSpacing(13);
}

void CFileSystemDialog::slotSetFileSystem(bool) { done(m_group->checkedId()); }

void CFileSystemDialog::slotCloseBtnClicked(bool) { done(kClosed); }
