// The table of recovered files: the name in column 0, the row's mark in
// column 1 (recovered, kept with a note, not kept), the reason of a row not
// recovered whole as its tool tip.
#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "CExportFileItem.h"

class CExportResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CExportResultModel(QObject* parent = nullptr);
    ~CExportResultModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The items themselves; the page appends to them, then UpdateExportView().
    QList<CExportFileItem*>& GetExportFileItemList() { return m_items; }
    void UpdateExportView();

private:
    QList<CExportFileItem*> m_items;
};
