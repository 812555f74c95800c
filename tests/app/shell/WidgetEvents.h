// Mouse and hover events sent straight to one widget, so a test decides
// exactly which of them the widget sees.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

inline void SendEnter(QWidget* widget)
{
    QEvent event(QEvent::Enter);
    QApplication::sendEvent(widget, &event);
}

inline void SendLeave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

inline void SendLeftPress(QWidget* widget)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Counts the events of one type that reach a widget.
class CEventCounter : public QObject {
public:
    CEventCounter(QObject* watched, QEvent::Type type) : m_type(type) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type) ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};
