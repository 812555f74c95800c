/*
 * Draws the splash from one tick counter. A timer raises the count and changes its own interval as
 * each phase begins, and paintEvent turns the count into the ring, the disc, the logo and the
 * title. The thread's finished signal sets a flag under the same mutex. Whichever slot finds the
 * last tick reached and the flag set calls close(); any other close is refused until then.
 */
#include "CStartAnimation.h"

#include <QCloseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "CAppGlobalInitThread.h"
#include "ShellWidgetSupport.h"

namespace {

constexpr int kSplashSize = 510;
// 180 ticks of 3 ms close the ring, 360 of 1 ms fill the disc, then 5 ms
// ticks bring the logo and the title in: about 3 seconds in all.
constexpr int kFirstIntervalMs = 3;
constexpr int kFillFromTick = 180;
constexpr int kFillIntervalMs = 1;
constexpr int kFadeFromTick = 540;
constexpr int kFadeIntervalMs = 5;
constexpr int kFadeLastTick = 664;
constexpr int kLastDrawnStep = 665;

const QColor kRingColour(240, 240, 240);
const QColor kDiscColour(23, 142, 240);
const char kCompanyNotice[] = "只读扫描，安全找回丢失的文件";

}  // namespace

CStartAnimation::CStartAnimation(QWidget* parent, QThread* worker) : QDialog(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kSplashSize, kSplashSize);
    m_logo.load(ShellResourcePath("/Resources/common_icon_logo.png"));

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CStartAnimation::slotAnimationTimeout);
    m_timer->start(kFirstIntervalMs);

    // The thread becomes a child of the dialog, which is deleted on close. Closing is allowed only
    // after finished, so the dialog never takes a running thread down with it.
    m_thread = worker != nullptr ? worker : new CAppGlobalInitThread(this);
    m_thread->setParent(this);
    // Connected before start, so a thread that ends at once still sets the flag.
    connect(m_thread, &QThread::finished, this, &CStartAnimation::slotThreadFinished);
    m_thread->start(QThread::InheritPriority);
}

int CStartAnimation::TickCount() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_tickCount;
}

bool CStartAnimation::ThreadFinished() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_threadFinished;
}

void CStartAnimation::slotAnimationTimeout()
{
    bool closeNow = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The timer runs at 3 ms from the constructor, 1 ms from tick 180 and 5 ms from tick 540.
        // The 5 ms interval stays in place after tick 664 until the timer stops at tick 950.
        const int t = ++m_tickCount;
        if (t >= kFillFromTick && t < kFadeFromTick) m_timer->setInterval(kFillIntervalMs);
        if (t >= kFadeFromTick && t <= kFadeLastTick) m_timer->setInterval(kFadeIntervalMs);
        if (t >= kLastTick) m_timer->stop();
        closeNow = MayCloseLocked();
    }
    // close() runs only after the lock is released, because it sends closeEvent, which takes the
    // same non-recursive mutex.
    if (closeNow)
        close();
    else
        update();
}

void CStartAnimation::slotThreadFinished()
{
    bool closeNow = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_threadFinished = true;
        closeNow = MayCloseLocked();
    }
    if (closeNow) close();
}

void CStartAnimation::reject()
{
    bool mayClose = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        mayClose = MayCloseLocked();
    }
    if (mayClose) QDialog::reject();
}

void CStartAnimation::closeEvent(QCloseEvent* event)
{
    bool mayClose = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        mayClose = MayCloseLocked();
    }
    if (mayClose)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void CStartAnimation::paintEvent(QPaintEvent* /*event*/)
{
    int d = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        d = m_tickCount;
    }
    // The picture stops changing once the title is fully in.
    if (d > kLastDrawnStep) d = kLastDrawnStep;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kRingColour, 10, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const QRect ring(5, 5, 500, 500);
    // Qt angles are sixteenths of a degree, counter-clockwise from 3 o'clock.
    if (d <= kFillFromTick) {
        // Two arcs of d degrees start at 12 and at 6 o'clock. At d = 90 each is a quarter circle,
        // and at d = 180 they meet as the full ring.
        painter.drawArc(ring, 90 * 16, d * 16);
        painter.drawArc(ring, -90 * 16, d * 16);
        return;
    }
    painter.drawEllipse(ring);
    painter.setBrush(QBrush(kDiscColour, Qt::SolidPattern));
    painter.setPen(QPen(kDiscColour, 1, Qt::SolidLine));
    // The chord sweeps from 12 o'clock; at d = 540 its span is 360 degrees and the disc is full.
    painter.drawChord(QRect(10, 10, 490, 490), 90 * 16, (d - kFillFromTick) * 16);
    if (d > kFadeFromTick) PaintLogoAndTitle(painter, d);
}

// At d = 541 the logo is 2 by 2 pixels at (249, 199); at the last drawn step, 665, it is 250 by
// 250 at (125, 75).
void CStartAnimation::PaintLogoAndTitle(QPainter& painter, int d)
{
    // The logo grows around (250, 200) up to 250 by 250 pixels.
    painter.drawPixmap(QRect(790 - d, 740 - d, 2 * d - 1080, 2 * d - 1080), m_logo);
    // Opacity grows with the square root of the steps past 540. At d = 565 it is 30 * 5 = 150, and
    // from about d = 613 it is held at 255.
    const int alpha = std::min(255, static_cast<int>(30 * std::sqrt(static_cast<double>(d - kFadeFromTick))));
    painter.setPen(QColor(255, 255, 255, alpha));
    QFont font(kShellFontFamily);
    font.setPixelSize(46);
    painter.setFont(font);
    painter.drawText(QRect(46, 325, 420, 50), Qt::AlignCenter, m_title);
    font.setPixelSize(18);
    painter.setFont(font);
    painter.drawText(QRect(60, 375, 400, 50), Qt::AlignCenter, QString::fromUtf8(kCompanyNotice));
}
