/*
 * Puts a fixed-height push button above a 40 by 2 underline label and reports clicks without
 * changing its own state. ChangeBtnClicked sets the property "m_clicked" on both children through
 * updateStyle, so the style sheet restyles them together. The owner calls it to select or deselect
 * the widget.
 */
#include "CButtonUnderlineWidget.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ShellWidgetSupport.h"

CButtonUnderlineWidget::CButtonUnderlineWidget(QWidget* parent, int buttonHeight, bool topLine)
    : QWidget(parent), m_topLine(topLine)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_button = new QPushButton(this);
    m_button->setObjectName("UnderlinePushButton");
    m_button->setFixedHeight(buttonHeight);
    connect(m_button, &QPushButton::clicked, this, &CButtonUnderlineWidget::slotBtnClicked);
    layout->addWidget(m_button, 0, Qt::AlignTop);

    m_underline = new QLabel(this);
    m_underline->setObjectName("UnderlineLabel");
    m_underline->setFixedSize(40, 2);
    layout->addWidget(m_underline, 0, Qt::AlignCenter);

    // Forced because m_selected already starts false: without force, the unselected style would
    // never be applied at creation.
    ChangeBtnClicked(false, true);
}

void CButtonUnderlineWidget::slotBtnClicked(bool checked) { emit signalBtnClicked(checked); }

void CButtonUnderlineWidget::ChangeBtnClicked(bool selected, bool force)
{
    if (force || selected != m_selected) {
        m_selected = selected;
        updateStyle(m_underline, "m_clicked", selected);
        updateStyle(m_button, "m_clicked", selected);
    }
    repaint();
}

void CButtonUnderlineWidget::SetBtnText(const QString& text)
{
    if (m_button) m_button->setText(text);
}

void CButtonUnderlineWidget::SetLbUnderlineObjectName(const QString& name)
{
    if (m_underline) m_underline->setObjectName(name);
}

void CButtonUnderlineWidget::paintEvent(QPaintEvent*)
{
    // Only a widget made with topLine paints anything of its own: a dark line along its top edge,
    // from x 0 to its full width.
    if (!m_topLine) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(26, 16, 26));
    painter.drawLine(0, 0, width(), 0);
}
