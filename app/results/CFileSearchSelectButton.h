// A chip: a push button with a rounded border, a check state that only its
// owner changes, a hover look and a tick in its lower right corner.
#pragma once

#include <QPixmap>
#include <QPushButton>

class CFileSearchSelectButton : public QPushButton {
    Q_OBJECT
public:
    CFileSearchSelectButton(QWidget* parent, bool showTick);

    // With toggle set and check equal to the present state, check is inverted
    // first: SetCheckState(x, true) flips the chip, SetCheckState(x, false) sets x.
    void SetCheckState(bool check, bool toggle);
    bool GetCheckState() const { return m_checked; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap m_tick;
    bool m_checked = false;
    bool m_showTick;
    bool m_hovered = false;
};
