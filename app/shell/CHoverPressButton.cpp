/*
 * Keeps the m_hover and m_pressed flags that subclasses read while painting. Each handler runs
 * QPushButton's own handling first, so clicks and the pressed state still work. Only the left
 * button sets or clears the pressed flag.
 */
#include "CHoverPressButton.h"

#include <QMouseEvent>

CHoverPressButton::CHoverPressButton(QWidget* parent) : QPushButton(parent) {}

void CHoverPressButton::enterEvent(QEvent* event)
{
    QPushButton::enterEvent(event);
    m_hover = true;
}

void CHoverPressButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    m_hover = false;
    m_pressed = false;
}

void CHoverPressButton::mousePressEvent(QMouseEvent* event)
{
    QPushButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) m_pressed = true;
}

void CHoverPressButton::mouseReleaseEvent(QMouseEvent* event)
{
    QPushButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) m_pressed = false;
}
