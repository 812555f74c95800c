/*
 * Pairs each push of the application's override cursor with exactly one pop.
 */
#include "COverrideCursorHold.h"

#include <QCursor>
#include <QGuiApplication>

// A hold still active at destruction is popped, so no cursor is left behind.
COverrideCursorHold::~COverrideCursorHold() { Release(); }

void COverrideCursorHold::Hold(Qt::CursorShape shape)
{
    if (!m_held) {
        QGuiApplication::setOverrideCursor(QCursor(shape));
        m_held = true;
    } else if (shape != m_shape) {
        // A new shape replaces the top entry instead of pushing another.
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    }
    m_shape = shape;
}

void COverrideCursorHold::Release()
{
    if (!m_held) return;
    QGuiApplication::restoreOverrideCursor();
    m_held = false;
}
