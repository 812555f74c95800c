// The splash: its tick schedule, that it closes only once both its animation
// and the start-up thread have ended, and what it draws along the way.
#include "CStartAnimation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "Screenshot.h"

namespace {

// A start-up thread that ends when the test lets it.
class CHeldThread : public QThread {
public:
    void Release() { m_gate.release(); }

protected:
    void run() override { m_gate.acquire(); }

private:
    QSemaphore m_gate;
};

// A splash whose own timer stays still, so that only the test ticks it
// while it runs events.
CStartAnimation* HandTickedSplash(QThread* worker)
{
    auto* splash = new CStartAnimation(nullptr, worker);
    splash->findChild<QTimer*>()->stop();
    return splash;
}

void Tick(CStartAnimation& splash, int times)
{
    for (int i = 0; i < times; ++i) splash.slotAnimationTimeout();
}

// Lets queued signals and deferred deletions run.
void Settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The splash may close and go while events run.
void WaitForThreadEnd(QPointer<CStartAnimation> splash)
{
    QElapsedTimer clock;
    clock.start();
    while (!splash.isNull() && !splash->ThreadFinished() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The timer's events are not run here: the test ticks by hand.
TEST(CStartAnimation, TickScheduleSpeedsUpThenSlowsDownAndStopsAt950)
{
    auto* worker = new CHeldThread;
    auto* splash = new CStartAnimation(nullptr, worker);
    QTimer* timer = splash->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 3);
    struct Row {
        int tick;
        int interval;
        bool active;
    };
    // clang-format off
    const Row rows[] = {
        {179, 3, true}, {180, 1, true}, {539, 1, true}, {540, 5, true},
        {664, 5, true}, {949, 5, true}, {950, 5, false},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tick);
        Tick(*splash, row.tick - splash->TickCount());
        EXPECT_EQ(splash->TickCount(), row.tick);
        EXPECT_EQ(timer->interval(), row.interval);
        EXPECT_EQ(timer->isActive(), row.active);
    }
    worker->Release();
    WaitForThreadEnd(splash);
    Settle();
}

TEST(CStartAnimation, ClosesOnlyWhenTheAnimationAndTheThreadHaveEnded)
{
    struct Row {
        const char* why;
        bool threadEndsFirst;
    };
    const Row rows[] = {{"the thread ends first: the 950th tick closes", true},
                        {"the animation ends first: the last frame waits for the thread", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        auto* worker = new CHeldThread;
        QPointer<CStartAnimation> splash = HandTickedSplash(worker);
        splash->show();
        if (row.threadEndsFirst) {
            worker->Release();
            WaitForThreadEnd(splash);
        }
        Tick(*splash, CStartAnimation::kLastTick - 1);
        Settle();
        ASSERT_FALSE(splash.isNull());
        EXPECT_TRUE(splash->isVisible());
        Tick(*splash, 1);
        Settle();
        if (!row.threadEndsFirst) {
            ASSERT_FALSE(splash.isNull()) << "the thread still runs";
            EXPECT_TRUE(splash->isVisible());
            worker->Release();
            WaitForThreadEnd(splash);
            Settle();
        }
        EXPECT_TRUE(splash.isNull()) << "closed and deleted itself";
    }
}

TEST(CStartAnimation, EscapeAndCloseAreRefusedWhileTheStartRuns)
{
    auto* worker = new CHeldThread;
    QPointer<CStartAnimation> splash = HandTickedSplash(worker);
    splash->show();
    QTest::keyClick(splash.data(), Qt::Key_Escape);
    EXPECT_FALSE(splash->close());
    Settle();
    ASSERT_FALSE(splash.isNull());
    EXPECT_TRUE(splash->isVisible());
    worker->Release();
    WaitForThreadEnd(splash);
    Tick(*splash, CStartAnimation::kLastTick);
    Settle();
    EXPECT_TRUE(splash.isNull());
}

TEST(CStartAnimation, ExecRunsTheWholeAnimationThenReturns)
{
    auto* worker = new CHeldThread;
    worker->Release();  // the thread ends at once
    QPointer<CStartAnimation> splash = new CStartAnimation(nullptr, worker);
    QElapsedTimer clock;
    clock.start();
    splash->exec();
    // 180 ticks of 3 ms, 360 of 1 ms and 410 of 5 ms: about 2950 ms.
    EXPECT_GE(clock.elapsed(), 2500);
    EXPECT_LE(clock.elapsed(), 15000);
    Settle();
    EXPECT_TRUE(splash.isNull());
}

TEST(CStartAnimation, DrawsTheRingThenTheDiscThenTheLogoAndTitle)
{
    auto* worker = new CHeldThread;
    auto* splash = new CStartAnimation(nullptr, worker);
    const QColor ring(240, 240, 240);
    const QColor disc(23, 142, 240);
    const QColor white(255, 255, 255);
    // Points on the ring (centre 255, 255; radius 250) and inside the disc.
    const QRect upperLeftRing(70, 70, 16, 16);
    const QRect upperRightRing(424, 70, 16, 16);
    const QRect leftDisc(90, 250, 10, 10);
    const QRect rightDisc(410, 250, 10, 10);

    Tick(*splash, 90);  // a quarter from 12 o'clock and a quarter from 6 o'clock
    QImage image = GrabScreenshot(splash, "start_animation_ring");
    EXPECT_TRUE(HasColourNear(image, upperLeftRing, ring, 8));
    EXPECT_FALSE(HasColourNear(image, upperRightRing, ring, 8));
    EXPECT_FALSE(HasColourNear(image, leftDisc, disc, 8));

    Tick(*splash, 270);  // 360: half the disc, counter-clockwise from 12 o'clock
    image = GrabScreenshot(splash, "start_animation_half_disc");
    EXPECT_TRUE(HasColourNear(image, upperRightRing, ring, 8)) << "the ring is whole";
    EXPECT_TRUE(HasColourNear(image, leftDisc, disc, 8));
    EXPECT_FALSE(HasColourNear(image, rightDisc, disc, 8));

    Tick(*splash, CStartAnimation::kLastTick - 360);
    image = GrabScreenshot(splash, "start_animation_last_frame");
    EXPECT_TRUE(HasColourNear(image, rightDisc, disc, 8));
    EXPECT_TRUE(HasColourNear(image, QRect(125, 75, 250, 250), white, 10)) << "the logo";
    EXPECT_TRUE(HasColourNear(image, QRect(46, 325, 420, 50), white, 10)) << "the title";
    EXPECT_TRUE(HasColourNear(image, QRect(60, 375, 400, 50), white, 40)) << "the notice";
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0) << "outside the circle stays transparent";

    worker->Release();
    WaitForThreadEnd(splash);
    Settle();
}

}  // namespace
