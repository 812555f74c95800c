/*
 * Paints a chip button by hand: a white fill, a rounded 10 px border and centred text. Border and
 * text turn the active blue while the chip is checked or hovered. The tick pixmap is drawn only
 * when the chip is checked and was built to show it. The check state is a plain flag changed only
 * through SetCheckState, not QPushButton's checkable state. Enter and leave events set the hover
 * flag, and each change calls update() to repaint.
 */
#include "CFileSearchSelectButton.h"

#include <QPainter>

#include "ShellWidgetSupport.h"

namespace {

const QColor kActiveColour(23, 142, 240);
const QColor kBorderColour(152, 152, 152);
const QColor kTextColour(72, 72, 72);
constexpr int kTickSide = 18;
constexpr int kTickInset = 17;

}  // namespace

CFileSearchSelectButton::CFileSearchSelectButton(QWidget* parent, bool showTick)
    : QPushButton(parent), m_tick(ShellResourcePath("/Resources/search_icon_tick.png")), m_showTick(showTick)
{
}

void CFileSearchSelectButton::SetCheckState(bool check, bool toggle)
{
    if (toggle && check == m_checked) check = !check;
    m_checked = check;
    update();
}

void CFileSearchSelectButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QString::fromLatin1(kShellFontFamily));
    font.setPixelSize(12);
    painter.setFont(font);
    // The half-pixel inset centres the antialiased 1 px border on whole pixels, so the widget's
    // edge does not clip half of it.
    const QRectF border = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool active = m_checked || m_hovered;
    painter.setPen(active ? kActiveColour : kBorderColour);
    if (m_checked && m_showTick) {
        const QPoint corner = rect().bottomRight();
        // bottomRight() is (w-1, h-1), so the 18 px square spans w-18 to w-1 and ends exactly on
        // the last pixel. It is drawn before the border, so the border strokes over its corner.
        painter.drawPixmap(QRect(corner.x() - kTickInset, corner.y() - kTickInset, kTickSide, kTickSide), m_tick);
    }
    painter.drawRoundedRect(border, 10, 10);
    painter.setPen(active ? kActiveColour : kTextColour);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void CFileSearchSelectButton::enterEvent(QEvent* event)
{
    m_hovered = true;
    update();
    // Passing the event on keeps QPushButton's own enter and leave handling.
    QPushButton::enterEvent(event);
}

void CFileSearchSelectButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}
