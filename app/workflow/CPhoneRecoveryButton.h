// A static phone-recovery button: a picture that changes while hovered, a
// phone icon and the entry's text at its right end.
#pragma once

#include <QPixmap>
#include <QPushButton>

class CPhoneRecoveryButton : public QPushButton {
    Q_OBJECT
public:
    explicit CPhoneRecoveryButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap m_hoverPicture;
    QPixmap m_normalPicture;
    QPixmap m_phoneIcon;
    bool m_hovered = false;
};
