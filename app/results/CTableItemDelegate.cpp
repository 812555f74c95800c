/*
 * Paints each cell of the result table from the model and turns mouse events over it into a
 * check-box signal and hover tips. paint gives selected rows a pale fill. It hands the name column
 * to PaintNameCell, which draws the check box, picture and elided name. Every other column becomes
 * one elided line, with the engine's no-date text swapped for dashes. editorEvent lets the base
 * delegate handle the event first and returns that result, then emits signalItemCheckStatus for a
 * press on the name column's box or shows and hides tips as the mouse moves.
 */
#include "CTableItemDelegate.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "ItemPaintSupport.h"
#include "QListModelCommon.h"
#include "ResultColumns.h"

namespace {

// What the engine writes for a file without a time; shown as dashes, never as a tip.
const char kNoDate[] = "1900-0-0 0:0:0";

}  // namespace

// The QCheckBox has no parent; m_checkBox owns it, and it is passed to DrawItemCheckBox for every
// name cell.
CTableItemDelegate::CTableItemDelegate(QObject* parent) : QStyledItemDelegate(parent), m_checkBox(new QCheckBox) {}

// Defined here rather than in the header because unique_ptr needs QCheckBox complete to delete it,
// and the header only forward-declares it.
CTableItemDelegate::~CTableItemDelegate() = default;

void CTableItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect cell = option.rect;
    QString text = ShownItemName(ResultColumnText(index));
    // Save and restore keep this cell's font, pen and fill from leaking into the next cell the
    // view paints.
    painter->save();
    if (option.state & QStyle::State_Selected) painter->fillRect(cell, QColor(232, 243, 254));
    painter->setFont(ItemFont(13));
    painter->setPen(ItemTextColor());
    if (index.column() == kResultColumnName) {
        PaintNameCell(painter, cell, index, text);
    } else {
        if (text == QLatin1String(kNoDate)) text = QStringLiteral("——————");
        // Four pixels short of the cell keeps the ellipsis off the divider; a 120-pixel cell
        // elides at 116.
        const QString elided = painter->fontMetrics().elidedText(text, Qt::ElideRight, cell.width() - 4);
        // The date column's text runs from 11 px inside the cell to 11 px past its right edge;
        // other columns run from 14 px inside to 1 px short. Both use the 25-pixel band at the
        // cell's bottom.
        const QRect area = index.column() == kResultColumnDate
                               ? EdgeRect(cell.left() + 11, cell.bottom() - 25, cell.right() + 11, cell.bottom() - 1)
                               : EdgeRect(cell.left() + 14, cell.bottom() - 25, cell.right() - 1, cell.bottom() - 1);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, elided);
    }
    painter->restore();
}

void CTableItemDelegate::PaintNameCell(QPainter* painter, const QRect& cell, const QModelIndex& index,
                                       const QString& name) const
{
    // The check state comes from the model's kRoleCheck role as an int and is drawn as it stands.
    const int check = index.data(QListModelCommon::kRoleCheck).toInt();
    DrawItemCheckBox(painter, EdgeRect(cell.left() + 8, cell.bottom() - 28, cell.left() + 32, cell.bottom() - 4), 16,
                     check, m_checkBox.get());
    const QPixmap picture = index.data(QListModelCommon::kRolePicture).value<QPixmap>();
    // A row without a picture gets only the box and the name, with the name still starting 52 px
    // in.
    if (!picture.isNull())
        painter->drawPixmap(QPoint(cell.left() + 29, cell.bottom() - 25),
                            picture.scaled(17, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The name starts 52 px in, so 50 is taken off the width; a 200-pixel cell leaves 150 pixels
    // for the name.
    const QString elided = painter->fontMetrics().elidedText(name, Qt::ElideRight, cell.width() - 50);
    painter->drawText(EdgeRect(cell.left() + 52, cell.bottom() - 26, cell.right() + 12, cell.bottom() - 2),
                      Qt::AlignLeft | Qt::AlignVCenter, elided);
}

bool CTableItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    // The base delegate always sees the event first, and its result is returned whatever the
    // switch below does.
    const bool result = QStyledItemDelegate::editorEvent(event, model, option, index);
    const QRect cell = option.rect;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint at = static_cast<QMouseEvent*>(event)->localPos().toPoint();
        // Only the 24-pixel strip at the left of the name column counts as the box, measured from
        // the cell's bottom edge.
        if (index.column() == kResultColumnName &&
            EdgeRect(cell.left(), cell.bottom() - 22, cell.left() + 24, cell.bottom() + 2).contains(at))
            emit signalItemCheckStatus(index);
        break;
    }
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent*>(event)->localPos().toPoint();
        const QString text = ResultColumnText(index).trimmed();
        // The tip needs the pointer at least 10 px inside the cell on every side. A trimmed
        // no-date text never gets a tip, and the tip hides when either test fails.
        if (cell.adjusted(10, 10, -10, -10).contains(at) && text != QLatin1String(kNoDate))
            ShowItemToolTip(text);
        else
            QToolTip::hideText();
        break;
    }
    // CViewWidget::eventFilter forwards the viewport's Leave here with an empty index, so this
    // branch must not touch index.
    case QEvent::Leave: QToolTip::hideText(); break;
    default: break;
    }
    return result;
}
