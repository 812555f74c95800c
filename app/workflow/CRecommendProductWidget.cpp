/*
 * Builds the recommendation page: one tile per RecommendItems entry in a centred row, back and
 * home buttons above, the version below. Initialize and Uninitialize pass straight through to
 * every tile. The page is marked to be deleted when closed, so its owner only needs to close it.
 */
#include "CRecommendProductWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CAppSetting.h"
#include "CIconTextButton.h"
#include "CRecommendItemWidget.h"
#include "RecommendItemInfo.h"
#include "WorkflowVocabulary.h"

CRecommendProductWidget::CRecommendProductWidget(QWidget* parent)
    : CRecoveryBaseWidget(parent, true, true, false, 46), m_versionLabel(new QLabel(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    for (const RecommendItemInfo& info : RecommendItems()) m_tiles.push_back(new CRecommendItemWidget(this, info));
    const CAppSetting* setting = CAppSetting::GetAppSetting();
    m_versionLabel->setText(
        QStringLiteral("<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#666666;'>当前版本：%1")
            .arg(QString::fromStdString(setting ? setting->m_appVersion : std::string(CAppSetting::AppVersion()))));

    // Both buttons are made by CRecoveryBaseWidget; this page only connects and places them.
    connect(m_pBackButton, &QPushButton::clicked, this, &CRecommendProductWidget::slotRecoveryReturn);
    connect(m_pBackHomeButton, &QPushButton::clicked, this, &CRecommendProductWidget::slotRecoveryBaseGoHome);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(10, 0, 10, 0);
    top->addWidget(m_pBackButton);
    top->addStretch();
    top->addWidget(m_pBackHomeButton);
    auto* tiles = new QHBoxLayout;
    tiles->addStretch();
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        // Spacing goes only between tiles, so the stretches at both ends centre the row.
        if (i > 0) tiles->addSpacing(20);
        tiles->addWidget(m_tiles[i]);
    }
    tiles->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(20, 0, 20, 13);
    bottom->addWidget(m_versionLabel);
    bottom->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    // Equal stretches above the tiles and below the 70-pixel spacing centre tiles-plus-spacing.
    // The tiles therefore sit 35 pixels above the page's middle.
    layout->addStretch();
    layout->addLayout(tiles);
    layout->addSpacing(70);
    layout->addStretch();
    layout->addLayout(bottom);
}

void CRecommendProductWidget::Initialize()
{
    for (CRecommendItemWidget* tile : m_tiles) tile->Initialize();
}

void CRecommendProductWidget::Uninitialize()
{
    for (CRecommendItemWidget* tile : m_tiles) tile->Uninitialize();
}

void CRecommendProductWidget::slotRecoveryReturn(bool) { emit signalRecommendationReturn(kRecommendationBack); }

void CRecommendProductWidget::slotRecoveryBaseGoHome(bool) { emit signalRecommendationReturn(kRecommendationBack); }
