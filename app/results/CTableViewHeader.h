// The result table's header: its own titles and sort marks, and a press on
// any section asks for a sort in the order opposite to the one asked before.
#pragma once

#include <QHeaderView>
#include <QPixmap>

#include "COverrideCursorHold.h"

class CTableViewHeader : public QHeaderView {
    Q_OBJECT
public:
    CTableViewHeader(Qt::Orientation orientation, QWidget* parent);

    // Marks section as sorted (-1 none) and repaints; the mark shows the
    // header's own order, which order does not change.
    void ChangeSortSign(int section, Qt::SortOrder order);

signals:
    void sigSortChanged(int section, Qt::SortOrder order);
    // The name-repair request; declared for the browser, raised by no press yet.
    void signalRenameFile();

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // True when x is within a pixel of the right edge of a section other than the first.
    bool NearSectionEdge(int x) const;

    QPixmap m_up;
    QPixmap m_down;
    QPixmap m_arrows;
    int m_order = Qt::AscendingOrder;
    int m_sortSection = -1;
    COverrideCursorHold m_cursor;
};
