/*
 * Paints the button in one of two modes chosen by m_progress: a rounded blue button whose shade
 * follows m_pressed and m_hover, or a grey track with a blue bar m_value percent wide. Either way
 * the button's text is drawn centred in white on top.
 */
#include "CProgressBarButton.h"

#include <QPainter>

#include "ShellWidgetSupport.h"

CProgressBarButton::CProgressBarButton(QWidget* parent, const QString&) : CHoverPressButton(parent) {}

void CProgressBarButton::SetProgressStatus(bool progress) { m_progress = progress; }

void CProgressBarButton::SetProgressValue(int percent)
{
    m_value = percent;
    update();
}

void CProgressBarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    if (m_progress) {
        painter.fillRect(rect(), QColor(204, 204, 204));
        // Width 200 at 35 gives 200 * 35 / 100 = 70 pixels; multiplying before dividing keeps
        // small percentages from becoming zero.
        painter.fillRect(QRect(0, 0, width() * m_value / 100, height()), QColor(23, 142, 240));
    } else {
        const QColor fill = m_pressed ? QColor(0, 110, 201) : m_hover ? QColor(61, 167, 255) : QColor(23, 142, 240);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(0, 0, width(), height()), 2, 2, Qt::AbsoluteSize);
    }
    QFont font(kShellFontFamily);
    font.setPointSize(12);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
