/*
 * Keeps the placeholder in m_placeholder so it can be hidden on a left press and brought back when
 * the pointer leaves.
 */
#include "CSearchLineEdit.h"

#include <QMouseEvent>

CSearchLineEdit::CSearchLineEdit(QWidget* parent, QString placeholder)
    : QLineEdit(parent), m_placeholder(std::move(placeholder))
{
    setPlaceholderText(m_placeholder);
}

void CSearchLineEdit::ResetPlaceholderText(const QString& text)
{
    if (!text.isEmpty()) m_placeholder = text;
    setPlaceholderText(m_placeholder);
}

void CSearchLineEdit::mousePressEvent(QMouseEvent* event)
{
    // Every button emits the click signal, but only the left one clears the placeholder, before
    // the base class handles the press.
    if (event->button() == Qt::LeftButton) setPlaceholderText(QString());
    emit signalSearchLineEditClick();
    QLineEdit::mousePressEvent(event);
}

void CSearchLineEdit::leaveEvent(QEvent* event)
{
    setPlaceholderText(m_placeholder);
    QLineEdit::leaveEvent(event);
}
