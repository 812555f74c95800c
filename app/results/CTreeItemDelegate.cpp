/*
 * Paints each item of the result trees and turns mouse events over them into signals and tips.
 * paint fills hovered or selected rows and draws the check state, icon and name at fixed offsets
 * from the row's bottom-left. editorEvent uses CheckBoxArea and LabelArea as press zones, sending
 * signalCheckStatus or signalShowItemData, and CheckBoxArea is also where paint draws the box. It
 * handles its own cases first and then returns the base delegate's result. sizeHint sizes a row
 * from its text width, and setModelData does nothing.
 */
#include "CTreeItemDelegate.h"

#include <QCheckBox>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "ItemPaintSupport.h"
#include "ShellWidgetSupport.h"

namespace {

// The box zone is 24 px wide at the row's left, from 23 px above its bottom edge to 1 px below.
QRect CheckBoxArea(const QRect& r) { return EdgeRect(r.left(), r.bottom() - 23, r.left() + 24, r.bottom() + 1); }
// The label zone starts just right of the box zone, ends 5 px short of the right edge and reaches
// 5 px below the bottom edge.
QRect LabelArea(const QRect& r) { return EdgeRect(r.left() + 25, r.bottom() - 19, r.right() - 5, r.bottom() + 5); }

}  // namespace

CTreeItemDelegate::CTreeItemDelegate(QObject* parent) : QStyledItemDelegate(parent), m_checkBox(new QCheckBox) {}

CTreeItemDelegate::~CTreeItemDelegate() = default;

void CTreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid()) return;
    const QRect r = option.rect;
    painter->save();
    // Hover shares the selection fill, matching the Highlight colour CViewWidget::NewTreeView
    // gives the views.
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) painter->fillRect(r, QColor(232, 243, 254));
    DrawItemCheckBox(painter, CheckBoxArea(r), 16, index.data(Qt::CheckStateRole).toInt(), m_checkBox.get());
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    // The icon is drawn into a 16×18 box whatever its own size.
    if (!icon.isNull()) painter->drawPixmap(QRect(r.left() + 24, r.bottom() - 21, 16, 18), icon.pixmap(16, 18));
    painter->setFont(ItemFont(15));
    painter->setPen(ItemTextColor());
    painter->drawText(EdgeRect(r.left() + 44, r.bottom() - 24, r.right() + 14, r.bottom()),
                      Qt::AlignLeft | Qt::AlignVCenter, ShownItemName(index.data(Qt::DisplayRole).toString()));
    painter->restore();
}

QSize CTreeItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // Width is measured with kShellFontFamily at 12 pt, not the painter's ItemFont(15). Each row
    // is text width + 60 by 26 px, so 100 px of text gives 160×26.
    QFont font(QString::fromUtf8(kShellFontFamily));
    font.setPointSize(12);
    return QSize(QFontMetrics(font).horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 60, 26);
}

void CTreeItemDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

bool CTreeItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    const QRect r = option.rect;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint at = static_cast<QMouseEvent*>(event)->localPos().toPoint();
        if (CheckBoxArea(r).contains(at))
            emit signalCheckStatus(index);
        else if (LabelArea(r).contains(at))
            emit signalShowItemData(index);
        break;
    }
    case QEvent::Leave: QToolTip::hideText(); break;
    case QEvent::MouseMove:
        // A tip shows anywhere inside the row, unlike the table delegate's 10-pixel inset.
        if (r.contains(static_cast<QMouseEvent*>(event)->localPos().toPoint()))
            ShowItemToolTip(index.data(Qt::DisplayRole).toString().trimmed());
        else
            QToolTip::hideText();
        break;
    default: break;
    }
    // The signals go out before the base delegate sees the event.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
