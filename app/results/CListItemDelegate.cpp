/*
 * Paints each icon-view file as a fixed 98 by 122 tile: a grey rounded frame, tinted blue when
 * checked, the picture centred in it, the middle-elided name below it, and a check box at the top
 * right. All geometry comes from the tile rectangle through the small rect helpers, so paint and
 * editorEvent agree on where the name and the check box lie. editorEvent follows hover to switch
 * the cursor and show the name's tooltip, and turns a press in the check box area into
 * signalIconCheckStatus. It then always passes the event on to the base delegate.
 */
#include "CListItemDelegate.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "FilePictures.h"
#include "ItemPaintSupport.h"
#include "QListModelCommon.h"
#include "ResultColumns.h"

namespace {

constexpr int kTileWidth = 98;
constexpr int kTileHeight = 122;
constexpr int kNameWidth = 82;
constexpr int kCornerRadius = 4;
// The drawn box reaches 5 pixels further right and down than the part that takes presses.
QRect CheckBoxDrawn(const QRect& r) { return EdgeRect(r.right() - 34, r.top() + 1, r.right() - 10, r.top() + 25); }
QRect CheckBoxArea(const QRect& r) { return EdgeRect(r.right() - 34, r.top() + 1, r.right() - 15, r.top() + 20); }
// Lies in the 34 rows under the frame; hovering here shows the full name as a tooltip.
QRect NameRect(const QRect& r) { return EdgeRect(r.left() + 6, r.bottom() - 21, r.right() - 8, r.bottom() - 2); }
QRect FrameRect(const QRect& r)
{
    // Right minus left is the width minus one, so a 98 by 122 tile at the origin gets a frame at
    // (2,0) of 88 by 88, and the bottom 34 rows are left for the name.
    return QRect(r.left() + 2, r.top(), r.right() - r.left() - 9, r.bottom() - r.top() - 33);
}

}  // namespace

// The check box has no parent and is owned through m_checkBox; paint only hands it to
// DrawItemCheckBox.
CListItemDelegate::CListItemDelegate(QObject* parent) : QStyledItemDelegate(parent), m_checkBox(new QCheckBox)
{
    m_checkBox->setObjectName("file_icon_check");
}

CListItemDelegate::~CListItemDelegate() = default;

QSize CListItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(kTileWidth, kTileHeight);
}

void CListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid()) return;
    const QPixmap picture = index.data(QListModelCommon::kRolePicture).value<QPixmap>();
    const int check = index.data(QListModelCommon::kRoleCheck).toInt();
    // A partly checked item gets the checked look too, while DrawItemCheckBox still receives the
    // raw check value.
    const bool checked = check == Qt::Checked || check == Qt::PartiallyChecked;
    const QRect frame = FrameRect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(242, 242, 242));
    painter->drawRoundedRect(frame, kCornerRadius, kCornerRadius);
    // The translucent blue is drawn over the grey, not in place of it.
    if (checked) {
        painter->setBrush(QColor(23, 142, 240, 40));
        painter->drawRoundedRect(frame, kCornerRadius, kCornerRadius);
    }
    PaintPicture(painter, frame, picture);
    PaintName(painter, option.rect, frame, ResultColumnText(index), checked);
    DrawItemCheckBox(painter, CheckBoxDrawn(option.rect), 20, check, m_checkBox.get());
    painter->restore();
}

void CListItemDelegate::PaintPicture(QPainter* painter, const QRect& frame, const QPixmap& picture) const
{
    if (picture.isNull()) return;
    // Both sides must be smaller; a picture exactly 88 wide in an 88 frame takes the rounded path
    // below.
    if (picture.width() < frame.width() && picture.height() < frame.height()) {
        // Small icons keep their pixels; the centre sits three pixels right.
        const QPoint at(frame.left() + (frame.width() - picture.width()) / 2 + 3,
                        frame.top() + (frame.height() - picture.height()) / 2);
        painter->drawPixmap(at, picture);
        return;
    }
    // A side that fills the frame gets the frame's rounding; a shorter side stays square.
    const int xRadius = picture.width() >= frame.width() ? kCornerRadius : 0;
    const int yRadius = picture.height() >= frame.height() ? kCornerRadius : 0;
    QPixmap shown = picture;
    // Only larger pictures shrink: 200 by 50 in an 88 by 88 frame becomes 88 by 22, with x radius
    // 4 and y radius 0, both chosen from the unscaled size.
    if (shown.width() > frame.width() || shown.height() > frame.height())
        shown = shown.scaled(frame.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    shown = PixmapToRoundedRect(shown, xRadius, yRadius);
    painter->drawPixmap(frame.left() + (frame.width() - shown.width()) / 2,
                        frame.top() + (frame.height() - shown.height()) / 2, shown);
}

void CListItemDelegate::PaintName(QPainter* painter, const QRect& tile, const QRect& frame, const QString& name,
                                  bool checked) const
{
    const QFont font = ItemFont(15);
    // The name is cut in the middle to 82 pixels, so both its start and its end stay visible.
    const QString elided = QFontMetrics(font).elidedText(name, Qt::ElideMiddle, kNameWidth);
    if (checked) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(23, 142, 240));
        // The selected band spans the frame's width across the name's rows.
        painter->drawRoundedRect(QRect(tile.left() + 2, tile.bottom() - 21, frame.width(), 22), 2, 2);
    }
    painter->setFont(font);
    painter->setPen(checked ? QColor(Qt::white) : QColor(34, 34, 34));
    painter->drawText(NameRect(tile), Qt::AlignCenter, elided);
}

bool CListItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    const QRect tile = option.rect;
    // A move inside the check box area holds a pointing hand; anywhere else the hand is released,
    // and over the name the trimmed full name is shown.
    if (event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent*>(event)->localPos().toPoint();
        if (CheckBoxArea(tile).contains(at)) {
            m_cursor.Hold(Qt::PointingHandCursor);
        } else {
            m_cursor.Release();
            if (NameRect(tile).contains(at)) ShowItemToolTip(ResultColumnText(index).trimmed());
        }
    } else {
        // The delegate only reports the press; it changes no check state itself.
        if (event->type() == QEvent::MouseButtonPress &&
            CheckBoxArea(tile).contains(static_cast<QMouseEvent*>(event)->localPos().toPoint()))
            emit signalIconCheckStatus(index);
        // Every event other than a move, presses included, drops the held cursor and hides the
        // tooltip.
        m_cursor.Release();
        QToolTip::hideText();
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
