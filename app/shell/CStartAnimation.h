// The round splash shown while the start-up thread works: a ring that closes,
// a disc that fills, then the logo and the title fading in. It closes (and
// deletes itself) once its 950 ticks have run and the thread has ended,
// whichever comes last.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

#include <mutex>

class QPainter;
class QThread;
class QTimer;

class CStartAnimation : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLastTick = 950;

    // worker: the start-up thread, owned by the splash from here on; null
    // makes a CAppGlobalInitThread.
    explicit CStartAnimation(QWidget* parent, QThread* worker = nullptr);

    int TickCount() const;
    bool ThreadFinished() const;

public slots:
    void slotAnimationTimeout();
    void slotThreadFinished();

    // Escape and the window manager's close are refused until the splash
    // may close: the main window must not be built before the services.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Under the lock: the animation has run out and the thread has ended.
    bool MayCloseLocked() const { return m_tickCount >= kLastTick && m_threadFinished; }
    void PaintLogoAndTitle(QPainter& painter, int d);

    QPixmap m_logo;
    int m_tickCount = 0;
    bool m_threadFinished = false;
    mutable std::mutex m_lock;
    QTimer* m_timer = nullptr;
    QThread* m_thread = nullptr;
    const QString m_title = QStringLiteral("Zuvelarec");
};
