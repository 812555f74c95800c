/*
 * Draws the background picture, then the turning picture over the fixed 260 by 260 rect. The
 * turning picture is rotated about the centre by m_angle only while running. One timer, made on
 * the first start and reused after, steps the angle. Stopping keeps the angle but paints the
 * picture unrotated, and a restart goes on from the kept angle.
 */
#include "CScanGifWidget.h"

#include <QPainter>
#include <QTimer>

#include "ShellWidgetSupport.h"

CScanGifWidget::CScanGifWidget(QWidget* parent)
    : QWidget(parent),
      m_background(ShellResourcePath("/Resources/scan_image_datarecovery.png")),
      m_turning(ShellResourcePath("/Resources/scan_image_run.png"))
{
    setFixedSize(260, 260);
}

void CScanGifWidget::startCircle()
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(50);
        connect(m_timer, &QTimer::timeout, this, &CScanGifWidget::slotTimeout);
    }
    m_timer->start();
    m_running = true;
}

void CScanGifWidget::stopCircle()
{
    m_running = false;
    if (m_timer) m_timer->stop();
}

void CScanGifWidget::slotTimeout()
{
    // The angle runs 10, 20, …, 360 and then back to 10; a start from 0 also goes to 10.
    m_angle = m_angle % 360 != 0 ? m_angle + 10 : 10;
    update();
}

void CScanGifWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_background);
    if (m_running) {
        const int cx = width() / 2;
        const int cy = height() / 2;
        painter.translate(cx, cy);
        painter.rotate(m_angle);
        // Translating to the centre, rotating and translating back turns the picture about its
        // middle instead of the top-left corner.
        painter.translate(-cx, -cy);
    }
    painter.drawPixmap(rect(), m_turning);
}
