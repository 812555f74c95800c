// Paints the recovery results: the name elided in the middle, the outcome icon.
#pragma once

#include <QStyledItemDelegate>

class CExportFileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
