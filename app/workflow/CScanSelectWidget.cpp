/*
 * Builds the scan-kind page from kOptions: one CScanItemWidget per entry, kept in m_items in table
 * order. A tile's press or double click comes back through slotScanItemCheckStateChange, which
 * keeps exactly one tile checked and sets the recovery mode. The start button, a double click and
 * the two top buttons all leave through signalScanSelectReturn. For the formatted mode,
 * GetFileSystemType asks the user on each call.
 */
#include "CScanSelectWidget.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "CFileSystemDialog.h"
#include "CIconTextButton.h"
#include "CScanItemWidget.h"
#include "ShellWidgetSupport.h"
#include "WorkflowVocabulary.h"

namespace {

// One tile's id, title, icon path handed to ShellResourcePath, and description, all as UTF-8 text.
struct tagScanOption {
    int id;
    const char* title;
    const char* icon;
    const char* description;
};

// clang-format off
const tagScanOption kOptions[] = {
    {CScanSelectWidget::kQuickOption, "快速恢复", "/Resources/pattern_icon_fastscan.png",
     "桌面文件消失、清空回收站删除、Shift+Delete永久误删、被杀毒软件误删除、被病毒和木马误删除等，支持文件系统FAT32/"
     "NTFS/exFAT。\n如果快速恢复没有找到需要的数据，建议使用深度恢复。"},
    {CScanSelectWidget::kDeepOption, "深度恢复", "/Resources/pattern_icon_depth.png",
     "深度扫描恢复能力更强，支持恢复更多数据，支持各种场景导致的数据丢失，恢复后可能存在文件名丢失的情况。全盘深度恢复会"
     "占用更多时间。"},
    {CScanSelectWidget::kFormattedOption, "误格式化恢复", "/Resources/pattern_icon_formatting.png",
     "移动硬盘、U盘、SD卡等进行过格式化，且格式化前文件系统为NTFS/FAT32/exFAT，可使用格式化扫描并恢复格式化前文件系统"
     "中文件。"},
};
// clang-format on

int ModeOfOption(int scanType)
{
    // Maps a tile id to a recovery mode; every id other than quick and deep, such as 2, yields the
    // formatted mode.
    switch (scanType) {
    case CScanSelectWidget::kQuickOption: return kModeDeleted;
    case CScanSelectWidget::kDeepOption: return kModeDeep;
    default: return kModeFormatted;
    }
}

}  // namespace

CScanSelectWidget::CScanSelectWidget(QWidget* parent) : CRecoveryBaseWidget(parent, true, true, false, 0)
{
    m_startButton = new QPushButton(QStringLiteral("开始扫描"), this);
    m_startButton->setObjectName("commonBtn");
    m_startButton->setFixedSize(120, 36);
    connect(m_startButton, &QPushButton::clicked, this, &CScanSelectWidget::slotGotoScanPage);

    auto* bottomRow = new QHBoxLayout;
    bottomRow->addStretch();
    bottomRow->addWidget(m_startButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 20, 5);
    layout->addLayout(BuildTopRow());
    layout->addLayout(BuildOptions());
    layout->addSpacing(82);
    layout->addLayout(bottomRow);
    // Needs BuildOptions to have filled m_items first. The quick tile, first in kOptions, starts
    // checked to match the initial deleted mode of m_recoveryMode.
    m_items.front()->SetChecked(true);
}

QLayout* CScanSelectWidget::BuildTopRow()
{
    // The back and home buttons come from the base class, and both end in the same back code.
    connect(m_pBackButton, &QPushButton::clicked, this, &CScanSelectWidget::slotReturnPrePage);
    connect(m_pBackHomeButton, &QPushButton::clicked, this, &CScanSelectWidget::slotReturnHomePage);
    auto* row = new QHBoxLayout;
    row->addWidget(m_pBackButton, 0, Qt::AlignVCenter);
    row->addStretch();
    row->addWidget(m_pBackHomeButton);
    return row;
}

QLayout* CScanSelectWidget::BuildOptions()
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);
    for (const tagScanOption& option : kOptions) {
        auto* item = new CScanItemWidget(this, option.id, ShellResourcePath(option.icon),
                                         QString::fromUtf8(option.title), QString::fromUtf8(option.description));
        item->setFixedSize(965, 120);
        connect(item, &CScanItemWidget::signalScanItemStateChanage, this,
                &CScanSelectWidget::slotScanItemCheckStateChange);
        column->addWidget(item, 0, Qt::AlignHCenter);
        m_items.push_back(item);
    }
    return column;
}

int CScanSelectWidget::GetFileSystemType()
{
    // Quick and deep return the stored value without asking, so a value kept from an earlier
    // formatted question is passed on.
    if (m_recoveryMode != kModeFormatted) return m_fileSystem;
    auto* dialog = new CFileSystemDialog(this);
    // The dialog's exec result is stored as it is; a negative result stands for a cancel.
    m_fileSystem = dialog->exec();
    return m_fileSystem;
}

void CScanSelectWidget::slotScanItemCheckStateChange(int scanType, bool doubleClick)
{
    // Any id but quick and deep stands for the formatted option.
    const int checked = scanType == kQuickOption || scanType == kDeepOption ? scanType : kFormattedOption;
    // Example: scanType 2 checks the formatted tile (id 3) and unchecks the others.
    for (CScanItemWidget* item : m_items) item->SetChecked(item->GetScanType() == checked);
    m_recoveryMode = ModeOfOption(scanType);
    // A cancelled file-system answer belongs to that one question: a quick
    // or deep start picked afterwards must not read it as a cancel.
    if (m_fileSystem < 0) m_fileSystem = 0;
    // A double click starts the scan at once, as the start button does.
    if (doubleClick) emit signalScanSelectReturn(kScanSelectStart);
    update();
}

void CScanSelectWidget::slotGotoScanPage(bool) { emit signalScanSelectReturn(kScanSelectStart); }

void CScanSelectWidget::slotReturnPrePage(bool) { emit signalScanSelectReturn(kScanSelectBack); }

void CScanSelectWidget::slotReturnHomePage(bool) { emit signalScanSelectReturn(kScanSelectBack); }
