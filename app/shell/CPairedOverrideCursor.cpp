/*
 * Keeps exactly one entry on Qt's override-cursor stack: Set pushes on first use and afterwards
 * only swaps the shape, Release pops once and clears m_held, and the destructor releases whatever
 * is still held.
 */
#include "CPairedOverrideCursor.h"

#include <QCursor>
#include <QGuiApplication>

CPairedOverrideCursor::~CPairedOverrideCursor() { Release(); }

void CPairedOverrideCursor::Set(Qt::CursorShape shape)
{
    if (m_held) {
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(shape));
        m_held = true;
    }
}

void CPairedOverrideCursor::Release()
{
    if (!m_held) return;
    QGuiApplication::restoreOverrideCursor();
    m_held = false;
}
