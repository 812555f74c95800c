// One entry of the application's override-cursor stack, pushed when the
// cursor enters an area and popped when it leaves, so hovering never grows
// the stack however many move events come.
#pragma once

#include <Qt>

class COverrideCursorHold {
public:
    COverrideCursorHold() = default;
    ~COverrideCursorHold();
    COverrideCursorHold(const COverrideCursorHold&) = delete;
    COverrideCursorHold& operator=(const COverrideCursorHold&) = delete;

    // Pushes the cursor once, or changes the one already pushed.
    void Hold(Qt::CursorShape shape);
    // Pops the cursor pushed by Hold; nothing when none is held.
    void Release();
    bool Held() const { return m_held; }

private:
    bool m_held = false;
    Qt::CursorShape m_shape = Qt::ArrowCursor;
};
