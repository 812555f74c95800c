// A push button that tracks hover and a left-button press for its own
// painting. Leaving clears both, so a button left with the mouse button still
// down never keeps its pressed look.
#pragma once

#include <QPushButton>

class CHoverPressButton : public QPushButton {
    Q_OBJECT
public:
    explicit CHoverPressButton(QWidget* parent);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    bool m_hover = false;
    bool m_pressed = false;
};
