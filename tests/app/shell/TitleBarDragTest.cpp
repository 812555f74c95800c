// Dragging a window by its title bar, on a real window system: the window
// must follow the cursor so the grab point stays under it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "CPopupTitleBarWidget.h"

namespace {

// Shows a frameless 400 by 240 window at (200, 150) whose top 48 pixels are a popup title bar. It
// waits for exposure so that global and local mappings reflect the real window position.
class CDragFixture : public ::testing::Test {
protected:
    CDragFixture()
    {
        m_window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        m_window.setGeometry(200, 150, 400, 240);
        // m_window becomes the bar's Qt parent and deletes it, so m_bar needs no ownership of its
        // own.
        m_bar = new CPopupTitleBarWidget(&m_window, true, true, true);
        m_bar->setGeometry(0, 0, 400, 48);
        m_window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    // The mouse at a global position, as the bar would receive it.
    void Send(QEvent::Type type, const QPoint& global, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // The local point is computed from the bar's current place, so once the window has moved,
        // the same global point maps to a different local point.
        const QPointF local = m_bar->mapFromGlobal(global);
        QMouseEvent event(type, local, QPointF(global), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(m_bar, &event);
        // Processing events lets any move the bar asked for take effect before the caller reads
        // the window position.
        QApplication::processEvents();
    }

    QWidget m_window;
    CPopupTitleBarWidget* m_bar = nullptr;
};

TEST_F(CDragFixture, TheLeftButtonMovesTheWindowWithTheGrabPointUnderTheCursor)
{
    QSignalSpy normal(m_bar, &CTitleBarWidget::signalSetWidgetNormal);
    const QPoint grab(30, 20);
    const QPoint start = m_window.pos();
    const QPoint pressedAt = m_bar->mapToGlobal(grab);
    Send(QEvent::MouseButtonPress, pressedAt, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        // Each step puts the cursor 15 right and 10 down further from the press. At step 3 the
        // window must be at start + (45, 30), which keeps the grab point (30, 20) under the
        // cursor.
        const QPoint cursor = pressedAt + QPoint(15 * step, 10 * step);
        Send(QEvent::MouseMove, cursor, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(m_window.pos(), start + QPoint(15 * step, 10 * step));
        EXPECT_EQ(m_bar->mapFromGlobal(cursor), grab);
        EXPECT_EQ(normal.count(), step) << "every step asks for the normal size";
    }
    Send(QEvent::MouseButtonRelease, pressedAt + QPoint(60, 40), Qt::LeftButton, Qt::NoButton);
    const QPoint released = m_window.pos();
    // This move still reports the left button as held, so only the release itself can have ended
    // the drag.
    Send(QEvent::MouseMove, pressedAt + QPoint(200, 100), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(m_window.pos(), released) << "no drag after the release";
    EXPECT_EQ(normal.count(), 4);
}

TEST_F(CDragFixture, LeftWithRightHeldDoesNotMoveTheWindow)
{
    QSignalSpy normal(m_bar, &CTitleBarWidget::signalSetWidgetNormal);
    const QPoint start = m_window.pos();
    const QPoint pressedAt = m_bar->mapToGlobal(QPoint(30, 20));
    Send(QEvent::MouseButtonPress, pressedAt, Qt::LeftButton, Qt::LeftButton);
    // With the right button pressed while the left is held, the following move must leave both the
    // window and the normal-size signal count untouched.
    Send(QEvent::MouseButtonPress, pressedAt, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    Send(QEvent::MouseMove, pressedAt + QPoint(40, 30), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(m_window.pos(), start);
    EXPECT_EQ(normal.count(), 0);
}

TEST_F(CDragFixture, APressOfAnyButtonSetsTheGrabPoint)
{
    const QPoint grab(120, 30);
    const QPoint pressedAt = m_bar->mapToGlobal(grab);
    // A right-button press records the grab point. A later move that reports the left button held
    // then drags the window so that point stays under the cursor.
    Send(QEvent::MouseButtonPress, pressedAt, Qt::RightButton, Qt::RightButton);
    const QPoint cursor = pressedAt + QPoint(-25, 35);
    Send(QEvent::MouseMove, cursor, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(m_bar->mapFromGlobal(cursor), grab);
}

}  // namespace
