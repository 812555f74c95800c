/*
 * Builds the wizard's area page: three common-area tiles, the local and removable partition
 * tables, a removable-disk caption with a refresh button, a lost-partition link, and a phone
 * button floating over the page. Initialize hides the tables and shows loading until the refresh
 * thread finishes. slotRefershDriveThreadFinished then sorts the partitions by removability into
 * the two tables and shows them. showEvent sets the phone button's geometry animation from the
 * caption's position, and hovering runs it forward while leaving runs it back. The link and the
 * button report through signalGuidePageReturn.
 */
#include "CGuideModeWidget.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CCustomSelectItemWidget.h"
#include "CDriveSelectItemWidget.h"
#include "CHyperlinkLabel.h"
#include "CPhoneAnimationButton.h"
#include "QListModelCommon.h"
#include "ShellWidgetSupport.h"
#include "WorkflowVocabulary.h"

namespace {

constexpr int kPageHeight = 580;
constexpr int kTableWidth = 900;
constexpr int kOneRowHeight = 96;
constexpr int kTwoRowHeight = 172;
// The local table is one row high for up to three tiles and two rows high beyond that, so four
// local partitions give 172.
constexpr int kTilesPerRow = 3;
// Where the phone button sits from the lost-partition caption, and how far
// it widens to the left.
const QPoint kPhoneOffset(830, -60);
// Expanding moves the button's left edge 119 pixels to the left and widens it to 182, keeping its
// height.
constexpr int kPhoneExpandLeft = 119;
constexpr int kPhoneExpandedWidth = 182;
constexpr int kPhoneAnimationMs = 200;

QTableWidget* NewPartitionTable(QWidget* parent)
{
    auto* table = new QTableWidget(parent);
    CBaseModeWidget::SetUpDriveTable(table, kTableWidth, kOneRowHeight);
    table->setObjectName("externalDriveWidgetTable");
    return table;
}

}  // namespace

// The animation targets m_phoneButton, which is declared, and therefore constructed, before it.
CGuideModeWidget::CGuideModeWidget(QWidget* parent)
    : CCommonAreaModeWidget(parent, 0),
      m_localTable(NewPartitionTable(this)),
      m_removableTable(NewPartitionTable(this)),
      m_phoneButton(new CPhoneAnimationButton(this)),
      m_phoneAnimation(new QPropertyAnimation(m_phoneButton, "geometry", this))
{
    CreateAreaTable(80);
    struct tagArea {
        int type;
        const char* title;
        const char* icon;
    };
    const tagArea kAreas[] = {
        {CSelectItemWidget::kDesktopTile, "桌面", "/Resources/classify_icon_desk.png"},
        {CSelectItemWidget::kRecycleBinTile, "回收站", "/Resources/classify_icon_trash.png"},
        {CSelectItemWidget::kCustomTile, "自定义位置", "/Resources/classify_icon_custom.png"},
    };
    // One tile per column, matching the three entries of kAreas.
    for (int column = 0; column < 3; ++column) {
        const tagArea& area = kAreas[column];
        // A common area starts the scan straight from Next.
        AddAreaTile(column, area.type, QString::fromUtf8(area.title), area.icon)->SetQuick(true);
    }

    auto* areaLabel = new QLabel(QStringLiteral("常用区域"), this);
    areaLabel->setObjectName("customAreaLabel");
    m_driveAreaLabel->setText(g_qsUninitializeDiskTitle);
    m_driveAreaLabel->setFixedSize(918, 20);
    m_movieLabel->setFixedHeight(298);
    m_movieLabel->hide();
    m_phoneButton->setMinimumSize(62, 62);
    // Mouse enter and leave drive the widening animation, and a click leaves for phone recovery.
    connect(m_phoneButton, &CPhoneAnimationButton::signalMouseState, this, &CGuideModeWidget::slotPhoneButtonState);
    connect(m_phoneButton, &CPhoneAnimationButton::signalButtonClick, this, &CGuideModeWidget::slotGotoPhoneRecovery);
    m_phoneAnimation->setEasingCurve(QEasingCurve::InOutQuad);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->addWidget(areaLabel);
    layout->addWidget(m_areaTable);
    layout->addWidget(m_areaNote);
    layout->addWidget(m_driveAreaLabel);
    layout->addWidget(m_movieLabel, 0, Qt::AlignCenter);
    layout->addWidget(m_localTable);
    layout->addLayout(BuildRemovableRow());
    layout->addWidget(m_removableTable);
    layout->addLayout(BuildLostPartitionRow());
    setFixedHeight(kPageHeight);
}

QLayout* CGuideModeWidget::BuildRemovableRow()
{
    // The count starts at 0 and is replaced once the partitions are filled.
    m_removableLabel = new QLabel(QStringLiteral("外接磁盘（0）"), this);
    m_removableLabel->setObjectName("driveAreaLabel");
    m_removableLabel->setFixedHeight(20);
    m_refreshButton = new QPushButton(this);
    m_refreshButton->setObjectName("refreshExternalDisk");
    m_refreshButton->setIcon(QIcon(ShellResourcePath("/Resources/common_icon_refresh.png")));
    // The refresh button stays hidden until the first fill is done.
    m_refreshButton->hide();
    connect(m_refreshButton, &QPushButton::clicked, this, &CGuideModeWidget::slotRefershExternalDrives);
    auto* row = new QHBoxLayout;
    row->addWidget(m_removableLabel);
    row->addWidget(m_refreshButton);
    row->addStretch();
    return row;
}

QLayout* CGuideModeWidget::BuildLostPartitionRow()
{
    m_questionLabel = new QLabel(this);
    m_questionLabel->setPixmap(QPixmap(ShellResourcePath("/Resources/home_icon_question.png")));
    m_lostPartitionCaption = new QLabel(QStringLiteral("分区丢失了？"), this);
    m_lostPartitionCaption->setObjectName("exprtPathTitleTipsLabel");
    m_lostPartitionCaption->setFixedHeight(20);
    m_lostPartitionLink = new CHyperlinkLabel(this);
    m_lostPartitionLink->SetHideUnderlineStyle(2, false);
    m_lostPartitionLink->SetLinkText(QStringLiteral("点击扫描丢失的分区"));
    connect(m_lostPartitionLink, &QLabel::linkActivated, this, &CGuideModeWidget::slotGotoPartionPage);
    auto* row = new QHBoxLayout;
    row->addWidget(m_questionLabel);
    row->addWidget(m_lostPartitionCaption);
    row->addWidget(m_lostPartitionLink);
    row->addStretch();
    return row;
}

void CGuideModeWidget::Initialize()
{
    // Only a page that has not loaded starts over: tables hidden, loading shown, tiles unticked so
    // that no stale selection survives.
    if (!m_loaded) {
        m_localTable->hide();
        m_removableTable->hide();
        m_removableLabel->hide();
        m_refreshButton->hide();
        ShowLoading(true);
        for (CSelectItemWidget* tile : m_tiles) tile->SetChecked(false);
    }
    CBaseModeWidget::Initialize();
}

void CGuideModeWidget::Uninitialize(bool dropDrives)
{
    CBaseModeWidget::Uninitialize(dropDrives);
    // Kept and loaded partitions are left in place, and otherwise both tables are emptied.
    if (!dropDrives && m_loaded) return;
    ClearPartitionTables();
}

void CGuideModeWidget::ClearPartitionTables()
{
    for (QTableWidget* table : {m_localTable, m_removableTable}) {
        table->clearContents();
        table->setRowCount(0);
    }
}

void CGuideModeWidget::FillDriveChoice(DriveChoice& choice)
{
    CBaseModeWidget::FillDriveChoice(choice);
    // The base must fill the row first, because ResolveAreaSelection works from it.
    ResolveAreaSelection(choice.row);
}

void CGuideModeWidget::slotRefershDriveThreadFinished()
{
    if (!BeginFilling()) return;
    // Tiles are unticked and the selection index cleared, because the drive tiles are being
    // rebuilt.
    for (CSelectItemWidget* tile : m_tiles) tile->SetChecked(false);
    m_selectedIndex = -1;
    int local = 0;
    int removable = 0;
    for (int i = 0; i < m_list->GetItemCount(); ++i) {
        tagDiskPartitionInfo info{};
        // A partition whose information cannot be read is skipped and counted in neither table.
        if (!ReadPartitionInfo(i, info)) continue;
        const bool onRemovable = IsRemovable(i);
        // The counter of the chosen table serves as the tile's position and is then advanced, so
        // local tiles take 0, 1, 2 and so on.
        int& count = onRemovable ? removable : local;
        AddDriveTile(PartitionItemInfo(i, info), onRemovable ? m_removableTable : m_localTable, count);
        ++count;
    }
    UpdateCustomAreaDriveNumber();
    m_localTable->setFixedSize(kTableWidth, local <= kTilesPerRow ? kOneRowHeight : kTwoRowHeight);
    m_localTable->show();
    m_removableTable->setObjectName("driveWidgetTable");
    m_removableLabel->setText(g_qsInitializeExternalDiskTitle.arg(removable));
    m_removableLabel->show();
    m_refreshButton->show();
    m_removableTable->show();
    // The title counts only local partitions, because removable ones have their own caption.
    FinishFilling(g_qsInitializeDiskTitle.arg(local), false);
    // The tables just shown would otherwise cover the floating phone button.
    m_phoneButton->raise();
}

void CGuideModeWidget::slotCustomAreaChange(QWidget* sender)
{
    CCommonAreaModeWidget::slotCustomAreaChange(sender);
    // Changing the custom area also asks for the Next button's text to be updated.
    emit signalUpdateNextButtonText(true);
}

void CGuideModeWidget::slotGotoPartionPage(const QString&) { emit signalGuidePageReturn(kGuidePageLostPartition); }

void CGuideModeWidget::slotRefershExternalDrives(bool)
{
    // Dropping the drives empties both tables whatever m_loaded says, and then Initialize starts a
    // fresh load.
    Uninitialize(true);
    Initialize();
}

void CGuideModeWidget::slotPhoneButtonState(bool entered)
{
    // Reversing the direction of a running animation turns it around where it stands, so leaving
    // halfway through the widening shrinks the button back from there.
    m_phoneAnimation->setDirection(entered ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    m_phoneAnimation->setDuration(kPhoneAnimationMs);
    m_phoneAnimation->start();
}

void CGuideModeWidget::slotGotoPhoneRecovery(bool) { emit signalGuidePageReturn(kGuidePagePhone); }

void CGuideModeWidget::UpdateCheckBoxState()
{
    // All three tables repaint, so that every tile redraws its check state.
    for (QTableWidget* table : {m_localTable, m_removableTable, m_areaTable}) table->viewport()->update();
}

void CGuideModeWidget::showEvent(QShowEvent* event)
{
    CBaseModeWidget::showEvent(event);
    const int collapsed = CPhoneAnimationButton::kCollapsedWidth;
    // The caption's place is read on each show, because the layout has settled by then.
    const QPoint place = m_lostPartitionCaption->mapTo(this, QPoint(0, 0)) + kPhoneOffset;
    const QRect start(place, QSize(collapsed, collapsed));
    m_phoneButton->setGeometry(start);
    m_phoneButton->show();
    m_phoneAnimation->setStartValue(start);
    // The end rectangle shares the start's top and height, and only x and width change.
    m_phoneAnimation->setEndValue(QRect(place.x() - kPhoneExpandLeft, place.y(), kPhoneExpandedWidth, collapsed));
    m_phoneButton->raise();
}
