/*
 * Builds the page from top to bottom: the back and home row, the title, the category rows taken
 * from kFileTypes three to a row, and a bottom row holding the tri-state all-data box and Next.
 * The all-data box and the rows keep each other in step. Clicking the box ticks or unticks every
 * row, and each row toggle recomputes the box's state from the ticked count. The box's state
 * enables Next whenever anything is ticked. GetFileFilterType turns the ticks into the filter
 * mask.
 */
#include "CFileTypeSelectWidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CFileTypeItemWidget.h"
#include "CIconTextButton.h"
#include "WorkflowVocabulary.h"

namespace {

constexpr int kItemsPerRow = 3;
constexpr int kItemSpacing = 30;

// In display order; bit 5 is never offered.
const FileTypeInfo kFileTypes[] = {
    {1, "文档", "/Resources/classify_icon_document.png", "Word、Excel、PPT等"},
    {2, "图片", "/Resources/classify_icon_image.png", "JPG、PNG、BMP等"},
    {4, "压缩文件", "/Resources/classify_icon_compressedfiles.png", "RAR、ZIP、CAB等"},
    {8, "音频", "/Resources/classify_icon_frequency.png", "MP3、WMA、WAV等"},
    {16, "视频", "/Resources/classify_icon_video.png", "MPEG、MOV、FLV等"},
    {64, "其他", "/Resources/classify_icon_other.png", "其他各种类型文件"},
};

const char kAllDataText[] = "全部数据<font color='#999999'>（包括所有文件类型和文件夹）</font>";

}  // namespace

CFileTypeSelectWidget::CFileTypeSelectWidget(QWidget* parent) : CRecoveryBaseWidget(parent, true, true, false, 46)
{
    auto* title = new QLabel("选择文件类型", this);
    title->setObjectName("fileTypeTitle");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 0, 20, 4);
    layout->setSpacing(0);
    layout->addLayout(BuildTopRow());
    layout->addWidget(title, 0, Qt::AlignCenter);
    layout->addSpacing(30);
    layout->addLayout(BuildCategoryRows());
    layout->addStretch();
    layout->addSpacing(200);
    layout->addLayout(BuildBottomRow());

    // The page opens with everything ticked. setCheckState fires stateChanged, which enables Next,
    // and the direct slot call then ticks every row, because the state is now Checked.
    m_checkAll->setCheckState(Qt::Checked);
    slotCheckAllClicked(true);
}

QLayout* CFileTypeSelectWidget::BuildTopRow()
{
    connect(m_pBackButton, &QPushButton::clicked, this, &CFileTypeSelectWidget::slotReturnPrePage);
    connect(m_pBackHomeButton, &QPushButton::clicked, this, &CFileTypeSelectWidget::slotReturnHomePage);
    auto* row = new QHBoxLayout;
    row->addWidget(m_pBackButton, 0, Qt::AlignVCenter);
    row->addStretch();
    row->addWidget(m_pBackHomeButton);
    return row;
}

QLayout* CFileTypeSelectWidget::BuildCategoryRows()
{
    auto* rows = new QVBoxLayout;
    rows->setSpacing(kItemSpacing);
    QHBoxLayout* row = nullptr;
    for (const FileTypeInfo& info : kFileTypes) {
        // Items 0 and 3 open a new row with a leading stretch, and items 2 and 5 close theirs with
        // a trailing one. The six entries therefore give two centred rows of three.
        if (m_items.size() % kItemsPerRow == 0) {
            row = new QHBoxLayout;
            row->setSpacing(kItemSpacing);
            row->addStretch();
            rows->addLayout(row);
        }
        auto* item = new CFileTypeItemWidget(this, info);
        connect(item, &CFileTypeItemWidget::signalCheckStateChange, this,
                &CFileTypeSelectWidget::slotFileTypeItemCheckStateChange);
        row->addWidget(item);
        if (m_items.size() % kItemsPerRow == kItemsPerRow - 1) row->addStretch();
        m_items.push_back(item);
    }
    return rows;
}

QLayout* CFileTypeSelectWidget::BuildBottomRow()
{
    m_checkAll = new QCheckBox(this);
    m_checkAll->setObjectName("file_type_check");
    // Tri-state, so that a partial selection of rows can be shown.
    m_checkAll->setTristate(true);
    connect(m_checkAll, &QCheckBox::clicked, this, &CFileTypeSelectWidget::slotCheckAllClicked);
    // clicked comes only from the user, but stateChanged also comes from setCheckState, so Next
    // follows the row-driven updates too.
    connect(m_checkAll, &QCheckBox::stateChanged, this, &CFileTypeSelectWidget::slotCheckAllStateChange);
    auto* allData = new QLabel(kAllDataText, this);
    allData->setObjectName("fileTypeAllData");
    allData->setFixedHeight(22);
    allData->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_nextButton = new QPushButton("下一步", this);
    m_nextButton->setObjectName("commonBtn");
    m_nextButton->setFixedSize(120, 36);
    connect(m_nextButton, &QPushButton::clicked, this, &CFileTypeSelectWidget::slotGotoDrivePage);

    auto* row = new QHBoxLayout;
    row->addWidget(m_checkAll);
    row->addWidget(allData);
    row->addStretch();
    row->addWidget(m_nextButton);
    return row;
}

void CFileTypeSelectWidget::Initialize() {}

void CFileTypeSelectWidget::Uninitialize() {}

int CFileTypeSelectWidget::GetFileFilterType() const
{
    int mask = 0;
    bool all = true;
    for (const CFileTypeItemWidget* item : m_items) {
        if (item->IsChecked()) {
            mask |= item->GetFileType();
        } else {
            all = false;
        }
    }
    // With every row ticked, the result is kAllFileTypes rather than 1|2|4|8|16|64 = 95, so bits
    // that no row offers are asked for as well. Documents and images alone give 3.
    return all ? kAllFileTypes : mask;
}

void CFileTypeSelectWidget::slotCheckAllClicked(bool)
{
    // Qt has already moved the box on: unchecked, partly checked, checked.
    switch (m_checkAll->checkState()) {
    // A click on an unchecked box lands on partial. It is forced on to Checked, so a single click
    // from empty ticks everything.
    case Qt::PartiallyChecked:
        m_checkAll->setCheckState(Qt::Checked);
        SetAllItemsChecked(true);
        break;
    case Qt::Checked: SetAllItemsChecked(true); break;
    case Qt::Unchecked: SetAllItemsChecked(false); break;
    }
}

void CFileTypeSelectWidget::slotCheckAllStateChange(int state) { m_nextButton->setEnabled(state != Qt::Unchecked); }

void CFileTypeSelectWidget::slotFileTypeItemCheckStateChange(int)
{
    size_t ticked = 0;
    for (const CFileTypeItemWidget* item : m_items) ticked += item->IsChecked() ? 1 : 0;
    // Two of six rows ticked gives PartiallyChecked and none gives Unchecked, which disables Next
    // through stateChanged.
    const Qt::CheckState state = ticked == m_items.size() ? Qt::Checked
                                 : ticked > 0             ? Qt::PartiallyChecked
                                                          : Qt::Unchecked;
    // setCheckState does not emit clicked, so this does not re-enter slotCheckAllClicked and the
    // rows stay as the user left them.
    m_checkAll->setCheckState(state);
}

void CFileTypeSelectWidget::slotGotoDrivePage(bool) { emit signalFileTypeSelectReturn(kFileTypeSelectNext); }

void CFileTypeSelectWidget::slotReturnPrePage(bool) { emit signalFileTypeSelectReturn(kFileTypeSelectBack); }

// Home reports the same code as back.
void CFileTypeSelectWidget::slotReturnHomePage(bool) { emit signalFileTypeSelectReturn(kFileTypeSelectBack); }

void CFileTypeSelectWidget::SetAllItemsChecked(bool checked)
{
    // SetChecked is silent, so the all-data box is not recomputed once per row.
    for (CFileTypeItemWidget* item : m_items) item->SetChecked(checked);
}
