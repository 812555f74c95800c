/*
 * Paints the phone entry from three pictures. At exactly the collapsed width it draws only the
 * narrow picture and the icon; at any other width it draws the wide picture, the icon and the
 * text. Hover is reported as a signal, and the page acts on it. Press and release are replaced, so
 * a click reaches the page only through signalButtonClick.
 */
#include "CPhoneAnimationButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "ShellWidgetSupport.h"

namespace {

// One icon spot serves both widths, so the phone stays put while the button widens.
const QPoint kIconPos(28, 16);
const QColor kTextColour(26, 26, 26);

}  // namespace

CPhoneAnimationButton::CPhoneAnimationButton(QWidget* parent)
    : QPushButton(parent),
      m_collapsedPicture(ShellResourcePath("/Resources/phone_button_normal.png")),
      m_expandedPicture(ShellResourcePath("/Resources/home_button_hover.png")),
      m_phoneIcon(ShellResourcePath("/Resources/home_icon_cellphone_hover.png"))
{
}

void CPhoneAnimationButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::white);
    const int w = width();
    const int h = height();
    // Only the exact collapsed width counts as narrow; every width in between takes the wide
    // branch.
    if (w == kCollapsedWidth) {
        painter.drawPixmap(QRect(0, 0, w, h), m_collapsedPicture);
        painter.drawPixmap(kIconPos, m_phoneIcon);
        return;
    }
    // Wider while the page animates it open, and once open.
    painter.drawPixmap(QRect(0, 0, w, h), m_expandedPicture);
    painter.drawPixmap(kIconPos, m_phoneIcon);
    QFont font(kShellFontFamily);
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(kTextColour);
    // The text begins 32 pixels past the icon's width, 25 down.
    painter.drawText(QRectF(m_phoneIcon.width() + 32, 25, 126, h), "手机数据恢复", QTextOption());
}

void CPhoneAnimationButton::enterEvent(QEvent*) { emit signalMouseState(true); }

void CPhoneAnimationButton::leaveEvent(QEvent*) { emit signalMouseState(false); }

void CPhoneAnimationButton::mousePressEvent(QMouseEvent* event)
{
    // Kept from the base, so QPushButton never reports a click of its own.
    m_pressPos = event->localPos().toPoint();
}

void CPhoneAnimationButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Both points are compared in widget pixels, so a release even one pixel off the press point
    // is no click. Which mouse button was used is not checked.
    if (event->localPos().toPoint() == m_pressPos) emit signalButtonClick(true);
}
