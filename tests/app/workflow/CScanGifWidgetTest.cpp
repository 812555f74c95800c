// The progress circle's angles and its drawing.
#include "CScanGifWidget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <vector>

namespace {

// Thirty-eight ticks cover one full turn and two more steps. Each tick adds 10, so tick 36 reads
// 360. Tick 37 reads 10 rather than 0, and tick 38 reads 20.
TEST(CScanGifWidgetTest, AnglesRunTenToThreeSixtyAndAround)
{
    CScanGifWidget circle;
    EXPECT_EQ(circle.size(), QSize(260, 260));
    EXPECT_EQ(circle.Angle(), 0);
    std::vector<int> seen;
    for (int tick = 1; tick <= 38; ++tick) {
        circle.slotTimeout();
        seen.push_back(circle.Angle());
    }
    EXPECT_EQ(seen[0], 10);
    EXPECT_EQ(seen[35], 360);
    EXPECT_EQ(seen[36], 10);
    EXPECT_EQ(seen[37], 20);
}

TEST(CScanGifWidgetTest, StopKeepsTheAngleAndRestartContinues)
{
    CScanGifWidget circle;
    // startCircle does not reset the angle: four ticks give 40, and the first tick after the
    // restart gives 50.
    circle.startCircle();
    EXPECT_TRUE(circle.IsRunning());
    for (int i = 0; i < 4; ++i) circle.slotTimeout();
    circle.stopCircle();
    EXPECT_FALSE(circle.IsRunning());
    EXPECT_EQ(circle.Angle(), 40);
    circle.startCircle();
    circle.slotTimeout();
    EXPECT_EQ(circle.Angle(), 50);
}

TEST(CScanGifWidgetTest, TimerTurnsTheCircleWhileRunning)
{
    CScanGifWidget circle;
    circle.startCircle();
    QTest::qWait(300);
    circle.stopCircle();
    const int angle = circle.Angle();
    // 300 ms must give at least two real timer ticks. The 150 ms wait after stopping checks that
    // no tick is still queued.
    EXPECT_GE(angle, 20);
    QTest::qWait(150);
    EXPECT_EQ(circle.Angle(), angle);
}

TEST(CScanGifWidgetTest, DrawsItsPictures)
{
    CScanGifWidget circle;
    QImage image(circle.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    circle.render(&image);
    // Either the centre or a point near the top edge may carry the drawing, so their alphas are
    // summed.
    EXPECT_GT(qAlpha(image.pixel(130, 130)) + qAlpha(image.pixel(130, 20)), 0) << "the circle drew nothing";
}

}  // namespace
