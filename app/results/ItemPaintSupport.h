// What the result views' delegates and header share: their font and pen, the
// name shown for the recycle-bin folder, rectangles given by inclusive edges
// and the check box drawn by the application style.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QCheckBox;
class QPainter;

// The family at a pixel size.
QFont ItemFont(int pixelSize);
// The grey pen of every text the delegates draw.
QColor ItemTextColor();
// "$RECYCLE.BIN" in any case reads "回收站"; other texts as they are.
QString ShownItemName(const QString& text);
// The rectangle with these inclusive edges.
inline QRect EdgeRect(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
// The style's check-box indicator for a check state (0 empty, 1 partial,
// 2 checked), iconSize square in the middle of box; styled is the widget
// whose style sheet applies.
void DrawItemCheckBox(QPainter* painter, const QRect& box, int iconSize, int state, QCheckBox* styled);
// Shows text as the tool tip at the cursor, or hides the tool tip when empty.
void ShowItemToolTip(const QString& text);
