/*
 * Lays out a column with a 1-pixel top line, a centred picture and a tip label between two
 * stretches, so picture and tip sit together in the middle. SetNoDataType picks a fixed tip for
 * tree types 1 to 3 and keeps the old one otherwise. SetTipsText and TipsText set and read the tip
 * directly.
 */
#include "CViewTreeNoDataWidget.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "ShellWidgetSupport.h"

CViewTreeNoDataWidget::CViewTreeNoDataWidget(QWidget* parent) : QWidget(parent)
{
    // The same fixed 300 px as each tree view in CViewWidget::NewTreeView, so swapping this in
    // doesn't shift the layout.
    setFixedWidth(300);
    setMinimumHeight(480);
    auto* line = new QLabel(this);
    line->setObjectName("viewTreeLineLabel");
    line->setFixedSize(300, 1);
    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap(ShellResourcePath("/Resources/scan_image_nodata.png")));
    picture->setAlignment(Qt::AlignCenter);
    m_tips = new QLabel(this);
    m_tips->setObjectName("viewTreeNoDataTipsLabel");
    m_tips->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(line);
    layout->addStretch();
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addWidget(m_tips, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void CViewTreeNoDataWidget::SetNoDataType(int treeType)
{
    switch (treeType) {
    case 1: m_tips->setText(QStringLiteral("未找到有效数据…")); break;
    case 2: m_tips->setText(QStringLiteral("未找到已删除数据…")); break;
    case 3: m_tips->setText(QStringLiteral("未找到分类数据…")); break;
    default: break;
    }
    update();
}

void CViewTreeNoDataWidget::SetTipsText(const QString& text) { m_tips->setText(text); }

QString CViewTreeNoDataWidget::TipsText() const { return m_tips->text(); }
