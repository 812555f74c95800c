/*
 * Lists removable drives for the removable-media mode. Initialize shows a loading view (spacers,
 * hint and movie) before the base class lists the drives, unless the page is already loaded.
 * slotRefershDriveThreadFinished then adds a tile per readable partition, shows only the removable
 * ones in the table, and shows either the table or the empty panel with its refresh link.
 * Uninitialize clears the table rows unless the drives are kept on a loaded page, and the refresh
 * link runs Uninitialize(true) and then Initialize.
 */
#include "CExternalHardModeWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CDriveSelectItemWidget.h"
#include "CHyperlinkLabel.h"
#include "QListModelCommon.h"
#include "ShellWidgetSupport.h"
#include "WorkflowVocabulary.h"

// Every view starts hidden, and the title starts with a count of 0; Initialize and the listing's
// end choose what is shown.
CExternalHardModeWidget::CExternalHardModeWidget(QWidget* parent)
    : CBaseModeWidget(parent, ShellResourcePath("/Resources/check_version.gif"), kScanQuick),
      m_hintLabel(new QLabel(this)),
      m_partitionTable(new QTableWidget(this)),
      m_topSpacer(new QLabel(this)),
      m_bottomSpacer(new QLabel(this))
{
    m_hintLabel->setText(QString("<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#666666;'>%1")
                             .arg(QStringLiteral("正在刷新磁盘信息，请稍等…")));
    m_hintLabel->hide();
    SetUpDriveTable(m_partitionTable, 920, 380);
    m_partitionTable->setObjectName("externalDriveWidgetTable");
    m_partitionTable->hide();
    // The spacers are shown only while loading, and they hold the hint and movie in the middle of
    // the fixed 460-pixel height.
    m_topSpacer->setFixedSize(900, 180);
    m_bottomSpacer->setFixedSize(900, 145);
    m_topSpacer->hide();
    m_bottomSpacer->hide();
    m_movieLabel->hide();
    m_emptyPanel = MakeEmptyPanel();
    m_emptyPanel->hide();
    m_driveAreaLabel->setText(g_qsInitializeDiskTitle.arg("0"));
    setFixedHeight(460);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 10);
    layout->addWidget(m_driveAreaLabel);
    layout->addWidget(m_topSpacer, 0, Qt::AlignCenter);
    layout->addWidget(m_movieLabel, 0, Qt::AlignCenter);
    layout->addWidget(m_hintLabel, 0, Qt::AlignCenter);
    layout->addWidget(m_bottomSpacer, 0, Qt::AlignCenter);
    layout->addWidget(m_partitionTable);
    layout->addWidget(m_emptyPanel);
    layout->addStretch();
}

QWidget* CExternalHardModeWidget::MakeEmptyPanel()
{
    auto* panel = new QWidget(this);
    panel->setFixedSize(900, 400);
    m_pictureLabel = new QLabel(panel);
    m_pictureLabel->setFixedHeight(150);
    m_pictureLabel->setPixmap(QPixmap(ShellResourcePath("/Resources/storage_def_bg_image.png")));
    m_emptyLabel = new QLabel(QStringLiteral("未发现可用移动设备"), panel);
    m_emptyLabel->setObjectName("emptySdCardTips");
    m_connectLabel = new QLabel(QStringLiteral("请连接好您的移动存储设备并"), panel);
    m_connectLabel->setObjectName("emptySdCardTips");
    m_refreshLink = new CHyperlinkLabel(panel);
    m_refreshLink->SetHideUnderlineStyle(4, false);
    m_refreshLink->SetLinkText(QStringLiteral("点击刷新"));
    connect(m_refreshLink, &QLabel::linkActivated, this, &CExternalHardModeWidget::slotRefreshDrives);

    auto* linkRow = new QHBoxLayout;
    linkRow->addStretch();
    linkRow->addWidget(m_connectLabel);
    linkRow->addWidget(m_refreshLink);
    linkRow->addStretch();
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(m_pictureLabel, 0, Qt::AlignCenter);
    layout->addSpacing(15);
    layout->addWidget(m_emptyLabel, 0, Qt::AlignCenter);
    layout->addSpacing(5);
    layout->addLayout(linkRow);
    layout->addStretch();
    return panel;
}

void CExternalHardModeWidget::Initialize()
{
    // A page that is already loaded keeps its table as it is, with no loading view.
    if (!m_loaded) {
        m_topSpacer->show();
        m_bottomSpacer->show();
        m_hintLabel->show();
        ShowLoading(true);
        m_partitionTable->hide();
        m_emptyPanel->hide();
    }
    CBaseModeWidget::Initialize();
}

void CExternalHardModeWidget::Uninitialize(bool dropDrives)
{
    m_emptyPanel->hide();
    CBaseModeWidget::Uninitialize(dropDrives);
    // Rows stay only when drives are kept and the page is loaded; a refresh (dropDrives true)
    // always empties the table.
    if (!dropDrives && m_loaded) return;
    m_partitionTable->clearContents();
    m_partitionTable->setRowCount(0);
}

void CExternalHardModeWidget::slotRefreshDrives(const QString&)
{
    Uninitialize(true);
    Initialize();
}

void CExternalHardModeWidget::slotRefershDriveThreadFinished()
{
    if (!BeginFilling()) return;
    // The selection is reset because the tiles are built anew.
    m_selectedIndex = -1;
    int removable = 0;
    for (int i = 0; i < m_list->GetItemCount(); ++i) {
        tagDiskPartitionInfo info{};
        // Partitions that cannot be read get no tile at all.
        if (!ReadPartitionInfo(i, info)) continue;
        // Only removable devices are offered; the others stay in the list unseen.
        const bool shown = IsRemovable(i);
        // Every readable partition gets a tile, but only a removable one gets the table, and it
        // gets the count so far as its index. Example: fixed, removable, removable: the two
        // removable tiles get 0 and 1, and the title shows 2.
        AddDriveTile(PartitionItemInfo(i, info), shown ? m_partitionTable : nullptr, removable);
        if (shown) ++removable;
    }
    m_partitionTable->setVisible(removable > 0);
    m_emptyPanel->setVisible(removable == 0);
    m_topSpacer->hide();
    m_bottomSpacer->hide();
    m_hintLabel->hide();
    FinishFilling(g_qsInitializeDiskTitle.arg(removable), removable == 0);
}

// Repainting the viewport redraws the tiles' check marks.
void CExternalHardModeWidget::UpdateCheckBoxState() { m_partitionTable->viewport()->update(); }
