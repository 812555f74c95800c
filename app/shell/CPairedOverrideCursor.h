// An override cursor that its owner pushes at most once and pops itself.
// Enter and leave events do not come in strict pairs, and a hovered widget
// can be hidden or deleted without a leave, so a plain push per enter would
// grow Qt's cursor stack.
#pragma once

#include <Qt>

class CPairedOverrideCursor {
public:
    CPairedOverrideCursor() = default;
    ~CPairedOverrideCursor();
    CPairedOverrideCursor(const CPairedOverrideCursor&) = delete;
    CPairedOverrideCursor& operator=(const CPairedOverrideCursor&) = delete;

    // Pushes the shape, or changes the one already pushed.
    void Set(Qt::CursorShape shape);
    // Pops the pushed cursor, if one is held.
    void Release();

private:
    bool m_held = false;
};
