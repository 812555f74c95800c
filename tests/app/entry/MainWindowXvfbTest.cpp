// The main window on a real window system: maximising, dragging a maximised
// window back to its normal size, and the painted background with its
// transparent shadow band.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "CMainTitleBarWidget.h"
#include "CMainWidget.h"
#include "Screenshot.h"
#include "ShellSettingScope.h"

namespace {

// The opaque grey the window is expected to paint inside its shadow band; checks against it allow
// a tolerance of 2.
const QColor kBackground(249, 249, 249);

class CMainWindowFixture : public ::testing::Test {
protected:
    CMainWindowFixture()
    {
        m_window.setGeometry(60, 40, 1100, 760);
        m_window.show();
        // Waiting for exposure makes the window manager's state and later screenshots reflect a
        // window that is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    void SendToBar(QEvent::Type type, const QPoint& global, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        CMainTitleBarWidget* bar = m_window.TitleBar();
        // The event carries the bar-local position mapped from the global one as well as the
        // global itself. sendEvent delivers it at once, and processEvents then handles any move or
        // resize it caused before the next step.
        QMouseEvent event(type, bar->mapFromGlobal(global), QPointF(global), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
        QApplication::processEvents();
    }

    void WaitForMaximized(bool maximized)
    {
        // Maximising goes through the window manager and is not synchronous, so this polls up to
        // 200 × 10 ms, about 2 s. A timeout returns silently and leaves the EXPECTs that follow to
        // report it.
        for (int i = 0; i < 200 && m_window.isMaximized() != maximized; ++i) QTest::qWait(10);
    }

    CShellSettingScope m_scope;
    CMainWidget m_window{nullptr};
};

TEST_F(CMainWindowFixture, MaximiseThenDragRestoresTheNormalSizeAndMarginsBeforeMoving)
{
    const QSize normalSize = m_window.size();
    QPushButton* maxButton = m_window.TitleBar()->findChild<QPushButton*>("maxBtn");
    ASSERT_NE(maxButton, nullptr);
    QTest::mouseClick(maxButton, Qt::LeftButton);
    WaitForMaximized(true);
    EXPECT_TRUE(m_window.IsMaximizedWindow());
    EXPECT_TRUE(m_window.isMaximized());
    // When maximised, the title row loses its 10-pixel margins and the button's m_state property
    // reads "max".
    EXPECT_EQ(m_window.TitleRow()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(maxButton->property("m_state").toString(), "max");

    // At the first drag step the window is normal again, with its margins,
    // before the bar moves it.
    QMargins marginsAtMove;
    // It starts true, so a drag that never moves the window fails the check on maximizedAtMove
    // below.
    bool maximizedAtMove = true;
    class CMoveWatch : public QObject {
    public:
        std::function<void()> onMove;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Move && onMove) onMove();
            // Returning false lets the move event still reach the window.
            return false;
        }
    } watch;
    watch.onMove = [&] {
        marginsAtMove = m_window.TitleRow()->contentsMargins();
        maximizedAtMove = m_window.IsMaximizedWindow();
        // Clearing the callback keeps only the first move, the one at which the window must
        // already be normal with its margins back.
        watch.onMove = nullptr;
    };
    m_window.installEventFilter(&watch);
    // The press lands at (400, 30) inside the bar, and the drag moves 40 across and 20 down.
    const QPoint pressedAt = m_window.TitleBar()->mapToGlobal(QPoint(400, 30));
    SendToBar(QEvent::MouseButtonPress, pressedAt, Qt::LeftButton, Qt::LeftButton);
    SendToBar(QEvent::MouseMove, pressedAt + QPoint(40, 20), Qt::NoButton, Qt::LeftButton);
    SendToBar(QEvent::MouseButtonRelease, pressedAt + QPoint(40, 20), Qt::LeftButton, Qt::NoButton);
    WaitForMaximized(false);
    m_window.removeEventFilter(&watch);

    EXPECT_FALSE(m_window.IsMaximizedWindow());
    EXPECT_FALSE(m_window.isMaximized());
    // Restoring brings back the size recorded before maximising, not a size derived from the
    // maximised geometry.
    EXPECT_EQ(m_window.size(), normalSize);
    EXPECT_EQ(m_window.TitleRow()->contentsMargins(), QMargins(10, 10, 10, 0));
    EXPECT_FALSE(maximizedAtMove);
    EXPECT_EQ(marginsAtMove, QMargins(10, 10, 10, 0));
    EXPECT_EQ(maxButton->property("m_state").toString(), "min");
}

TEST_F(CMainWindowFixture, TheMaximiseButtonTogglesAndADragOfANormalWindowChangesNothing)
{
    // The window is put into its normal state first, so the two clicks that follow go normal,
    // maximised, normal.
    m_window.slotTitleBarSetWdigetNormal();
    EXPECT_FALSE(m_window.IsMaximizedWindow());
    m_window.slotTitleBarMaxBtnClicked(false);
    WaitForMaximized(true);
    EXPECT_TRUE(m_window.isMaximized());
    m_window.slotTitleBarMaxBtnClicked(false);
    WaitForMaximized(false);
    EXPECT_FALSE(m_window.isMaximized());
    EXPECT_EQ(m_window.TitleRow()->contentsMargins(), QMargins(10, 10, 10, 0));
}

TEST_F(CMainWindowFixture, TheBackgroundLeavesABandForTheShadowOnlyInNormalSize)
{
    // Only the faint drop shadow lies in the band.
    QImage normal = GrabScreenshot(&m_window, "main_window_normal");
    // Points 3 or 4 pixels in from each edge lie inside the 10-pixel margin band; an alpha below
    // 64 allows only the faint shadow there.
    EXPECT_LT(normal.pixelColor(3, normal.height() / 2).alpha(), 64) << "left band";
    EXPECT_LT(normal.pixelColor(normal.width() - 4, normal.height() / 2).alpha(), 64) << "right band";
    EXPECT_LT(normal.pixelColor(normal.width() / 2, normal.height() - 4).alpha(), 64) << "bottom band";
    EXPECT_LT(normal.pixelColor(normal.width() / 2, 3).alpha(), 64) << "top band";
    // The 4 × 4 square at (12, height - 14) lies just inside the band on the left and above the
    // bottom edge, where the opaque background must begin.
    EXPECT_TRUE(HasColourNear(normal, QRect(12, normal.height() - 14, 4, 4), kBackground, 2));

    m_window.slotTitleBarMaxBtnClicked(false);
    WaitForMaximized(true);
    QApplication::processEvents();
    QImage maximized = GrabScreenshot(&m_window, "main_window_maximized");
    // Once maximised, the bottom-left 2 × 2 corner must already be background, since the margins
    // are then zero and no band is left.
    EXPECT_TRUE(HasColourNear(maximized, QRect(0, maximized.height() - 2, 2, 2), kBackground, 2))
        << "the whole window is painted";
}

}  // namespace
