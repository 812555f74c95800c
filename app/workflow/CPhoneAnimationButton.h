// The phone-recovery entry of the guide page: a 78-pixel button showing a
// phone that the page widens while the mouse is over it, revealing its text.
// A click counts only when the mouse is released where it was pressed.
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QPushButton>

class CPhoneAnimationButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kCollapsedWidth = 78;

    explicit CPhoneAnimationButton(QWidget* parent);

signals:
    // true when the mouse enters, false when it leaves.
    void signalMouseState(bool entered);
    void signalButtonClick(bool clicked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint m_pressPos;
    QPixmap m_collapsedPicture;
    QPixmap m_expandedPicture;
    QPixmap m_phoneIcon;
};
