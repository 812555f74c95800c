/*
 * Paints the result table's header itself and turns left presses into sort requests. paintSection
 * lets QHeaderView paint first, then covers the section with a flat fill. On that fill go a
 * divider on every edge but the first, the column title from ResultColumnAt, and a neutral arrows
 * mark. The section last given to ChangeSortSign also gets an up or down icon over the mark. Each
 * left press flips m_order and emits sigSortChanged, and the icon's direction follows m_order, not
 * the order ChangeSortSign receives. Mouse moves hold a split cursor near section edges and
 * release it elsewhere or on leave.
 */
#include "CTableViewHeader.h"

#include <QMouseEvent>
#include <QPainter>

#include "ItemPaintSupport.h"
#include "ResultColumns.h"
#include "ShellWidgetSupport.h"

CTableViewHeader::CTableViewHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent),
      m_up(ShellResourcePath("/Resources/common_icon_up.png")),
      m_down(ShellResourcePath("/Resources/common_icon_down.png")),
      m_arrows(ShellResourcePath("/Resources/common_icon_arrows.png"))
{
}

void CTableViewHeader::ChangeSortSign(int section, Qt::SortOrder)
{
    m_sortSection = section;
    // The whole viewport is repainted because the mark may move from one section to another.
    viewport()->update();
}

void CTableViewHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    // The base paint runs inside its own save/restore so its pen and brush don't reach the custom
    // drawing, which then covers it with the fill.
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    painter->save();
    painter->fillRect(rect, QColor(249, 249, 249));
    const int p = rect.left();
    painter->setPen(QColor(216, 216, 216));
    // Section 0 gets no divider on its left edge.
    if (logicalIndex > 0) painter->drawLine(p, rect.top(), p, rect.bottom());
    // A section with no ResultColumn keeps just the fill and the divider.
    if (const ResultColumn* column = ResultColumnAt(logicalIndex)) {
        // Titles of sections up to kResultColumnType start 13 px in, later ones 14 px.
        const int shift = logicalIndex <= kResultColumnType ? 13 : 14;
        painter->setFont(ItemFont(15));
        painter->setPen(ItemTextColor());
        painter->drawText(EdgeRect(p + shift, 8, p + shift + 79, 27), Qt::AlignLeft | Qt::AlignVCenter,
                          QString::fromUtf8(column->title));
        // The mark sits 78 px into the section, 10×6 px; the up or down icon is drawn over the
        // neutral arrows.
        const QRect mark(p + 78, 15, 10, 6);
        painter->drawPixmap(mark, m_arrows);
        if (logicalIndex == m_sortSection) painter->drawPixmap(mark, m_order == Qt::AscendingOrder ? m_up : m_down);
    }
    painter->restore();
}

void CTableViewHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Flipped on every press, whichever section, so the first press sorts descending.
        m_order = m_order == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
        // A press past the last section gives -1, which CViewWidget::slotSort ignores, yet m_order
        // has still flipped.
        emit sigSortChanged(logicalIndexAt(event->pos()), static_cast<Qt::SortOrder>(m_order));
    }
    // The base handler still runs, so the header's own press handling is kept.
    QHeaderView::mousePressEvent(event);
}

bool CTableViewHeader::NearSectionEdge(int x) const
{
    const int under = logicalIndexAt(x);
    if (under < 0) return false;
    // Checks the section under x and the one visually to its left. A point just past section 2's
    // right edge lies in section 3, so both 3 and 2 are tested and 2's edge matches.
    for (int visual = visualIndex(under); visual >= 0 && visual >= visualIndex(under) - 1; --visual) {
        const int section = logicalIndex(visual);
        const int right = sectionViewportPosition(section) + sectionSize(section) - 1;
        // The match is three pixels wide, right-1 to right+1; section 0's edge is never matched,
        // so it shows no split cursor.
        if (section != 0 && x >= right - 1 && x <= right + 1) return true;
    }
    return false;
}

void CTableViewHeader::mouseMoveEvent(QMouseEvent* event)
{
    if (NearSectionEdge(event->pos().x()))
        m_cursor.Hold(Qt::SplitHCursor);
    else
        m_cursor.Release();
    QHeaderView::mouseMoveEvent(event);
}

void CTableViewHeader::leaveEvent(QEvent* event)
{
    // The cursor pushed on a section edge is popped, so leaving restores the arrow.
    m_cursor.Release();
    QHeaderView::leaveEvent(event);
}
