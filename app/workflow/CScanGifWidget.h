// The rotating progress circle of the scanning page: a background picture
// and a picture turned 10 degrees every 50 milliseconds while running.
#pragma once

#include <QPixmap>
#include <QWidget>

class QTimer;

class CScanGifWidget : public QWidget {
    Q_OBJECT
public:
    explicit CScanGifWidget(QWidget* parent = nullptr);

    void startCircle();
    void stopCircle();
    int Angle() const { return m_angle; }
    bool IsRunning() const { return m_running; }

public slots:
    void slotTimeout();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_background;
    QPixmap m_turning;
    int m_angle = 0;
    bool m_running = false;
    QTimer* m_timer = nullptr;
};
