/*
 * Draws the whole button in paintEvent: the hover or normal picture stretched over it, the icon,
 * and white centred text anchored to the right edge. The enter and leave handlers flip m_hovered
 * and ask for a repaint, so the picture follows the mouse.
 */
#include "CPhoneRecoveryButton.h"

#include <QPainter>

#include "ShellWidgetSupport.h"

CPhoneRecoveryButton::CPhoneRecoveryButton(QWidget* parent)
    : QPushButton(parent),
      m_hoverPicture(ShellResourcePath("/Resources/home_btn_phone_hover.png")),
      m_normalPicture(ShellResourcePath("/Resources/home_btn_phone_normal.png")),
      m_phoneIcon(ShellResourcePath("/Resources/home_icon_cellphone_normal.png"))
{
}

void CPhoneRecoveryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(kShellFontFamily);
    font.setPixelSize(15);
    painter.setFont(font);
    const int w = width();
    const int h = height();
    painter.drawPixmap(rect(), m_hovered ? m_hoverPicture : m_normalPicture);
    // The icon sits 140 pixels from the right edge, centred in height, so it stays beside the text
    // at any width.
    painter.drawPixmap(w - 140, h / 2 - m_phoneIcon.height() / 2, m_phoneIcon);
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(QRect(w - 130, 0, 125, h), Qt::AlignCenter, "手机数据恢复");
}

void CPhoneRecoveryButton::enterEvent(QEvent* event)
{
    QPushButton::enterEvent(event);
    m_hovered = true;
    update();
}

void CPhoneRecoveryButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    m_hovered = false;
    update();
}
