#include "CDriveSelectItemWidget.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The name column's width: the tile's 250 pixels less its check mark and icon.
constexpr int kNameWidth = 176;
// The size the name line is drawn at (its markup says so), which its room is measured in.
constexpr int kNamePixelSize = 14;
// A shared character kept before where two tags differ, so the part shown reads as part of a name.
constexpr int kLeadChars = 1;

// How many characters the two names share from their start.
int SharedHead(const QString& a, const QString& b)
{
    int n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

}  // namespace

CDriveSelectItemWidget::CDriveSelectItemWidget(QWidget* parent, const DriverItemInfo& info)
    : CSelectItemWidget(parent, kDriveTile, info.name, info.itemIndex, info.normalIcon, info.selectedIcon),
      m_nameLabel(new QLabel(this)),
      m_node(info.node),
      m_partition(info.partition)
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

void CDriveSelectItemWidget::ShowNodeName(bool withPartition, const QStringList& otherNodes)
{
    if (m_node.isEmpty()) return;
    const QString node = QFileInfo(m_node).fileName();
    int alike = 0;
    for (const QString& other : otherNodes) alike = std::max(alike, SharedHead(node, QFileInfo(other).fileName()));
    SetNameLine(withPartition && m_partition > 0 ? QStringLiteral("%1 分区%2").arg(node).arg(m_partition) : node,
                alike);
}

void CDriveSelectItemWidget::SetNameLine(const QString& tag, int alikeChars)
{
    QFont font = m_nameLabel->font();
    font.setPixelSize(kNamePixelSize);
    const QFontMetrics metrics(font);
    const QString separator = tag.isEmpty() ? QString() : QStringLiteral(" · ");
    // The volume's label, which the user gave it and which tells two volumes
    // of one image apart, comes first and whole where it fits; the tag takes
    // the room left, down to a third, keeping its ends (".img").
    const int tagRoom =
        tag.isEmpty() ? 0 : std::max(kNameWidth - metrics.horizontalAdvance(GetName() + separator), kNameWidth / 3);
    const QString name = metrics.elidedText(GetName(), Qt::ElideRight, kNameWidth - tagRoom);
    const int tagWidth = tagRoom - metrics.horizontalAdvance(separator);
    QString shownTag = metrics.elidedText(tag, Qt::ElideMiddle, tagWidth);
    // Both ends of tags alike ("new…img" twice) tell nothing: such a tag is
    // shown from just before where it differs from the others.
    const QChar ellipsis(0x2026);
    const int head = shownTag.indexOf(ellipsis);
    if (head >= 0 && head <= alikeChars) {
        const int from = std::max(0, alikeChars - kLeadChars);
        shownTag =
            metrics.elidedText((from > 0 ? QString(ellipsis) : QString()) + tag.mid(from), Qt::ElideRight, tagWidth);
    }
    if (!tag.isEmpty()) shownTag = separator + shownTag;
    // A volume label comes from the scanned disk: it is shown as text, never as markup.
    m_nameLabel->setText(QString("<font style = 'font-family:Microsoft YaHei; font-size:%1px; color:#1A1A1A;'>%2")
                             .arg(QString::number(kNamePixelSize), (name + shownTag).toHtmlEscaped()));
}
