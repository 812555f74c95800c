// Draws the items of the result trees (check box, icon, name) and reports
// presses on an item's check box and on its label.
#pragma once

#include <QStyledItemDelegate>

#include <memory>

class QCheckBox;

class CTreeItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CTreeItemDelegate(QObject* parent = nullptr);
    ~CTreeItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Tree items are never edited through the delegate.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

signals:
    void signalCheckStatus(const QModelIndex& index);
    void signalShowItemData(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    std::unique_ptr<QCheckBox> m_checkBox;
};
