// Draws the cells of the result table (check box, picture and name in the
// first column, texts in the others) and reports presses on a row's check box.
#pragma once

#include <QStyledItemDelegate>

#include <memory>

class QCheckBox;

class CTableItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CTableItemDelegate(QObject* parent = nullptr);
    ~CTableItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    void signalItemCheckStatus(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void PaintNameCell(QPainter* painter, const QRect& cell, const QModelIndex& index, const QString& name) const;

    // Unnamed, so the table's boxes take the plain check-box rules.
    std::unique_ptr<QCheckBox> m_checkBox;
};
