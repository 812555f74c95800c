// Draws a file of the icon view as a tile (picture, name, check box) and
// reports presses on its check box.
#pragma once

#include <QStyledItemDelegate>

#include <memory>

#include "COverrideCursorHold.h"

class QCheckBox;

class CListItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CListItemDelegate(QObject* parent = nullptr);
    ~CListItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    void signalIconCheckStatus(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void PaintPicture(QPainter* painter, const QRect& frame, const QPixmap& picture) const;
    void PaintName(QPainter* painter, const QRect& tile, const QRect& frame, const QString& name, bool checked) const;

    std::unique_ptr<QCheckBox> m_checkBox;
    COverrideCursorHold m_cursor;
};
