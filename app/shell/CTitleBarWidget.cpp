/*
 * Creates only the parts asked for, as children, and re-emits each button's click as this widget's
 * own signal. A left-button drag on the bar moves the parent widget; the press, move and release
 * handlers share the grab point and the pressed flag.
 */
#include "CTitleBarWidget.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

CTitleBarWidget::CTitleBarWidget(QWidget* parent, bool closeButton, bool logoLabel, bool titleLabel, bool minButton,
                                 bool maxButton)
    : QWidget(parent)
{
    if (logoLabel) m_logoLabel = new QLabel(this);
    if (titleLabel) {
        m_titleLabel = new QLabel(this);
        m_titleLabel->setObjectName("titleBarName");
    }
    if (minButton) {
        m_minButton = new QPushButton(this);
        m_minButton->setObjectName("minBtn");
        connect(m_minButton, &QPushButton::clicked, this, &CTitleBarWidget::slotMinBtnClicked);
    }
    if (maxButton) {
        m_maxButton = new QPushButton(this);
        m_maxButton->setObjectName("maxBtn");
        connect(m_maxButton, &QPushButton::clicked, this, &CTitleBarWidget::slotMaxBtnClicked);
    }
    if (closeButton) {
        m_closeButton = new QPushButton(this);
        connect(m_closeButton, &QPushButton::clicked, this, &CTitleBarWidget::slotCloseBtnClicked);
    }
}

void CTitleBarWidget::slotMinBtnClicked(bool checked) { emit signalMinBtnClicked(checked); }

void CTitleBarWidget::slotMaxBtnClicked(bool checked) { emit signalMaxBtnClicked(checked); }

void CTitleBarWidget::slotCloseBtnClicked(bool checked) { emit signalCloseBtnClicked(checked); }

void CTitleBarWidget::mousePressEvent(QMouseEvent* event)
{
    // Any button sets the grab point.
    m_pressPos = event->localPos().toPoint();
    // Cleared only on release, so a move that follows no press on the bar never drags.
    m_pressed = true;
}

void CTitleBarWidget::mouseMoveEvent(QMouseEvent* event)
{
    // Only the left button alone drags.
    if (!m_pressed || event->buttons() != Qt::LeftButton) return;
    emit signalSetWidgetNormal();
    // Suppose the grab was at (10, 5) and the cursor is now at (30, 5) in the bar. The window
    // moves 20 pixels right, which puts the cursor back at (10, 5) in the bar.
    if (QWidget* window = parentWidget()) {
        // Keeps the grab point under the cursor.
        window->move(window->pos() + event->localPos().toPoint() - m_pressPos);
    }
}

void CTitleBarWidget::mouseReleaseEvent(QMouseEvent*) { m_pressed = false; }
