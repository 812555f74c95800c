// The parts a frameless window's title bar may have, their click signals and
// dragging the window by the bar. Subclasses lay the parts out.
#pragma once

#include <QPoint>
#include <QWidget>

class QLabel;
class QPushButton;

class CTitleBarWidget : public QWidget {
    Q_OBJECT
public:
    // Each part exists only when asked for; the others stay null.
    CTitleBarWidget(QWidget* parent, bool closeButton, bool logoLabel, bool titleLabel, bool minButton, bool maxButton);

    QLabel* TitleLabel() const { return m_titleLabel; }
    QPushButton* CloseButton() const { return m_closeButton; }

signals:
    void signalMinBtnClicked(bool checked);
    void signalMaxBtnClicked(bool checked);
    void signalCloseBtnClicked(bool checked);
    // Emitted on every drag step, so a maximised window returns to normal size.
    void signalSetWidgetNormal();

public slots:
    void slotMinBtnClicked(bool checked);
    void slotMaxBtnClicked(bool checked);
    void slotCloseBtnClicked(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    QPoint m_pressPos;
    bool m_pressed = false;
    QLabel* m_logoLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_minButton = nullptr;
    QPushButton* m_maxButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};
