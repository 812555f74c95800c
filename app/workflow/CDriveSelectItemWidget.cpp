#include "CDriveSelectItemWidget.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kNameWidth = 128;

}  // namespace

CDriveSelectItemWidget::CDriveSelectItemWidget(QWidget* parent, const DriverItemInfo& info)
    : CSelectItemWidget(parent, kDriveTile, info.name, info.itemIndex, info.normalIcon, info.selectedIcon),
      m_nameLabel(new QLabel(this)),
      m_node(info.node)
{
    setFixedSize(250, 96);
    m_nameLabel->setTextFormat(Qt::RichText);
    SetNameLine(QString());
    setToolTip(info.node.isEmpty() ? info.name : info.name + "\n" + info.node);
    m_nameLabel->setToolTip(toolTip());
    auto* used = new QProgressBar(this);
    used->setObjectName("partionProgress");
    used->setRange(0, 100);
    used->setValue(std::max(info.usedPercent, 0));
    used->setTextVisible(false);
    used->setFixedHeight(6);
    // The bar keeps its room, so unknown and known tiles line up.
    QSizePolicy keepRoom = used->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    used->setSizePolicy(keepRoom);
    used->setVisible(info.usedPercent >= 0);
    auto* sizeLabel = new QLabel(this);
    sizeLabel->setTextFormat(Qt::RichText);
    sizeLabel->setText(QString("<font style = 'font-family:Microsoft YaHei; font-size:12px; color:#666666;'>%1")
                           .arg(info.sizeText.toHtmlEscaped()));

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(m_nameLabel);
    column->addWidget(used);
    column->addWidget(sizeLabel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 15, 0, 15);
    row->setSpacing(8);
    row->addWidget(m_checkLabel);
    row->addWidget(m_iconLabel);
    row->addLayout(column, 1);
}

void CDriveSelectItemWidget::ShowNodeName()
{
    if (!m_node.isEmpty()) SetNameLine(QFileInfo(m_node).fileName());
}

void CDriveSelectItemWidget::SetNameLine(const QString& tag)
{
    const QString shownTag = tag.isEmpty() ? QString() : QStringLiteral(" · ") + tag;
    const QFontMetrics metrics = m_nameLabel->fontMetrics();
    // The name gives way to the tag, down to a third of its room.
    const int room = std::max(kNameWidth - metrics.horizontalAdvance(shownTag), kNameWidth / 3);
    // A volume label comes from the scanned disk: it is shown as text, never as markup.
    const QString elided = metrics.elidedText(GetName(), Qt::ElideRight, room);
    m_nameLabel->setText(QString("<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#1A1A1A;'>%1")
                             .arg((elided + shownTag).toHtmlEscaped()));
}
