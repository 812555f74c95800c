/*
 * Paints the recovery results by hand for two columns: column 1 draws the row's decoration pixmap
 * as a 16-pixel icon, column 0 draws the name in a grey 12-pixel font, elided in the middle to 280
 * pixels. Other columns draw nothing, and the base paint is never called, so no background or
 * selection highlight is drawn here.
 */
#include "CExportFileDelegate.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kIconSide = 16;
constexpr int kNameWidth = 280;

}  // namespace

void CExportFileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem view(option);
    initStyleOption(&view, index);
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRect cell = option.rect;
    if (index.column() == 1) {
        const QPixmap icon = index.data(Qt::DecorationRole).value<QPixmap>();
        // A null pixmap draws nothing; the icon sits 18 pixels in and 7 down.
        if (!icon.isNull()) painter->drawPixmap(QRect(cell.left() + 18, cell.top() + 7, kIconSide, kIconSide), icon);
    } else if (index.column() == 0) {
        QFont font(QStringLiteral("Microsoft YaHei"));
        font.setPixelSize(12);
        painter->setFont(font);
        painter->setPen(QColor(102, 102, 102));
        // Recovered names come from the disk: drawn as plain text, never markup.
        const QString name =
            QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, kNameWidth);
        // A 19-pixel-high band ending 2 pixels above the cell bottom: for a cell from y 0 to 29
        // the text spans y 8 to 27, starting 14 pixels in.
        const QRect text(QPoint(cell.left() + 14, cell.bottom() - 21), QPoint(cell.right() + 14, cell.bottom() - 2));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, name);
    }
    // Restores the font, pen and hints so they do not carry over to the next cell.
    painter->restore();
}
