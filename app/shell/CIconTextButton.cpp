/*
 * Paints an icon and text button in one of five looks fixed at construction, using the hover and
 * press flags its base keeps. paintEvent picks the icon and text colour from the hover, enabled
 * and current states, then hands the look's drawing to a helper. The helpers share IconRect, which
 * centres the icon vertically, and TextRect, which places the text past the icon's width. An empty
 * icon path loads the back icon, and an empty text shows the default label.
 */
#include "CIconTextButton.h"

#include <QFontMetrics>
#include <QPainter>

#include "ShellWidgetSupport.h"

namespace {

const QColor kAccent(23, 142, 240);
const QColor kHover(61, 167, 255);
const QColor kPressed(0, 110, 201);
const QColor kIdleGrey(152, 152, 152);
const QColor kDisabled(216, 216, 216);
const QColor kPlainText(76, 76, 76);
const QColor kTrailingText(102, 102, 102);

// When neither path is given, both icons are the same back icon, so hovering changes only the
// colours.
QPixmap LoadIcon(const QString& path)
{
    return QPixmap(path.isEmpty() ? ShellResourcePath("/Resources/common_icon_back.png") : path);
}

QPen ThinPen(const QColor& colour) { return QPen(QBrush(colour), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin); }

}  // namespace

CIconTextButton::CIconTextButton(QWidget* parent, IconTextButtonType look, const QString& text,
                                 const QString& normalIcon, const QString& activeIcon)
    : CHoverPressButton(parent),
      m_text(text.isEmpty() ? QStringLiteral("返回") : text),
      m_activeIcon(LoadIcon(activeIcon)),
      m_normalIcon(LoadIcon(normalIcon)),
      m_look(look)
{
}

void CIconTextButton::SetButtonCurrentShow(bool current) { m_current = current; }

// Centres vertically; the caller chooses x. A 32-pixel-high button with a 16-pixel icon gives y =
// 16 - 8 = 8.
QRect CIconTextButton::IconRect(const QPixmap& icon, int x) const
{
    return QRect(x, height() / 2 - icon.height() / 2, icon.width(), icon.height());
}

// Starts at the icon's width plus 4 and spans the full height, with the text centred in it. A
// 16-pixel icon puts the rectangle at x 20.
QRect CIconTextButton::TextRect(const QPixmap& icon) const
{
    return QRect(icon.width() + 4, 0, width() - icon.width(), height());
}

void CIconTextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(kShellFontFamily);
    font.setPixelSize(14);
    painter.setFont(font);

    // Hover wins over disabled, and disabled over current.
    const bool active = m_hover || (isEnabled() && m_current);
    const QPixmap& icon = active ? m_activeIcon : m_normalIcon;
    // Examples: a hovered button takes the accent even when disabled; a disabled current button
    // takes the disabled grey; an enabled current one takes the accent.
    const QColor textColour = m_hover ? kAccent : !isEnabled() ? kDisabled : m_current ? kAccent : kPlainText;

    switch (m_look) {
    case ICON_TEXT_PLAIN:
        painter.drawPixmap(IconRect(icon, 10), icon);
        painter.setPen(textColour);
        painter.drawText(TextRect(icon), Qt::AlignCenter, m_text);
        break;
    case ICON_TEXT_FILLED: PaintFilled(painter, icon, !m_hover ? kHover : m_pressed ? kPressed : kAccent); break;
    case ICON_TEXT_OUTLINED:
        // The outlined look fills only under the mouse, in a darker colour while pressed.
        if (m_hover)
            PaintFilled(painter, icon, m_pressed ? kPressed : kHover);
        else
            PaintOutlined(painter, icon);
        break;
    case ICON_TEXT_ROUNDED: PaintRounded(painter, icon); break;
    case ICON_TEXT_ROUNDED_TRAILING: PaintRoundedTrailing(painter, icon); break;
    }
}

void CIconTextButton::PaintFilled(QPainter& painter, const QPixmap& icon, const QColor& fill) const
{
    // Fills the whole rectangle, which is why the text is drawn in white.
    painter.fillRect(rect(), fill);
    painter.drawPixmap(IconRect(icon, 10), icon);
    painter.setPen(Qt::white);
    painter.drawText(TextRect(icon), Qt::AlignCenter, m_text);
}

void CIconTextButton::PaintOutlined(QPainter& painter, const QPixmap& icon) const
{
    painter.drawPixmap(IconRect(icon, 10), icon);
    painter.setPen(kAccent);
    // With RelativeSize, the radii are percentages of half the width and height, so 2 keeps the
    // corners only slightly rounded at any size.
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), 2, 2, Qt::RelativeSize);
    painter.drawText(TextRect(icon), Qt::AlignCenter, m_text);
}

void CIconTextButton::PaintRounded(QPainter& painter, const QPixmap& icon) const
{
    // Pressed counts as hovered here; enabled but idle is grey and disabled is the lighter grey.
    const QColor colour = (m_hover || m_pressed) ? kAccent : isEnabled() ? kIdleGrey : kDisabled;
    painter.setPen(ThinPen(colour));
    painter.drawPixmap(IconRect(icon, 10), icon);
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), 12, 12, Qt::RelativeSize);
    painter.drawText(TextRect(icon), Qt::AlignCenter, m_text);
}

void CIconTextButton::PaintRoundedTrailing(QPainter& painter, const QPixmap& icon) const
{
    // Measured with the 14-pixel font set in paintEvent, so the icon follows the text. Text 56
    // pixels wide starts at x 10, and the icon at x 66.
    const int textWidth = QFontMetrics(painter.font()).horizontalAdvance(m_text);
    const QRect textRect(10, 0, textWidth, height());
    const QRectF outline(0, 0, width(), height());
    if (m_hover || m_pressed) {
        painter.setPen(kAccent);
        painter.drawPixmap(IconRect(icon, textWidth + 10), icon);
        painter.drawText(textRect, Qt::AlignCenter, m_text);
        painter.drawRoundedRect(outline, 12, 12, Qt::RelativeSize);
        return;
    }
    // Idle: the outline is grey, then the text is drawn with the darker 1-pixel pen.
    painter.setPen(kIdleGrey);
    painter.drawPixmap(IconRect(icon, textWidth + 10), icon);
    painter.drawRoundedRect(outline, 12, 12, Qt::RelativeSize);
    painter.setPen(ThinPen(kTrailingText));
    painter.drawText(textRect, Qt::AlignCenter, m_text);
}
