#include "CDriveSelectItemWidget.h"

#include <QFileInfo>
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
      m_sizeLabel(new QLabel(this)),
      m_sizeText(info.sizeText),
      m_node(info.node)
{
    setFixedSize(250, 96);
    auto* nameLabel = new QLabel(this);
    // A volume label comes from the scanned disk: it is shown as text, never as markup.
    const QString elided = nameLabel->fontMetrics().elidedText(info.name, Qt::ElideRight, kNameWidth);
    nameLabel->setTextFormat(Qt::RichText);
    nameLabel->setText(QString("<font style = 'font-family:Microsoft YaHei; font-size:14px; color:#1A1A1A;'>%1")
                           .arg(elided.toHtmlEscaped()));
    setToolTip(info.node.isEmpty() ? info.name : info.name + "\n" + info.node);
    nameLabel->setToolTip(toolTip());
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
    m_sizeLabel->setTextFormat(Qt::RichText);
    SetSizeLine(m_sizeText);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(nameLabel);
    column->addWidget(used);
    column->addWidget(m_sizeLabel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 15, 0, 15);
    row->setSpacing(8);
    row->addWidget(m_checkLabel);
    row->addWidget(m_iconLabel);
    row->addLayout(column, 1);
}

void CDriveSelectItemWidget::ShowNodeName()
{
    if (!m_node.isEmpty()) SetSizeLine(QFileInfo(m_node).fileName() + "  " + m_sizeText);
}

void CDriveSelectItemWidget::SetSizeLine(const QString& text)
{
    m_sizeLabel->setText(QString("<font style = 'font-family:Microsoft YaHei; font-size:12px; color:#666666;'>%1")
                             .arg(text.toHtmlEscaped()));
}
