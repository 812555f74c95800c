// The menu's monitor timer against the real cursor of a window system.
#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>

#include "CMenuDialog.h"

namespace {

class CMenuDialogMonitor : public ::testing::Test {
protected:
    // Both windows are shown, the menu 20 pixels below the anchor's bottom edge. The tests move
    // the real cursor, so they need a window system that exposes both windows.
    CMenuDialogMonitor() : m_menu(nullptr)
    {
        m_anchor.setGeometry(200, 200, 100, 40);
        m_anchor.show();
        m_menu.move(200, 260);
        m_menu.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_anchor));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_menu));
    }
    // The cursor at a place on the screen for longer than two ticks.
    bool HiddenAfterCursorAt(const QPoint& at)
    {
        QCursor::setPos(at);
        QTest::qWait(1200);
        return m_menu.isHidden();
    }
    static QPoint Centre(const QWidget& window) { return window.frameGeometry().center(); }

    QWidget m_anchor;
    CMenuDialog m_menu;
};

TEST_F(CMenuDialogMonitor, HidesOnceTheCursorLeavesMenuAndAnchor)
{
    // The anchor is given by its native window id. A cursor over the anchor or over the menu keeps
    // the menu shown.
    m_menu.SetRectEx(m_anchor.winId());
    m_menu.StartMonitorTimer();
    m_menu.StartMonitorTimer();  // a second start keeps the one timer
    EXPECT_FALSE(HiddenAfterCursorAt(Centre(m_anchor))) << "on the anchor";
    EXPECT_FALSE(HiddenAfterCursorAt(Centre(m_menu))) << "on the menu";
    EXPECT_TRUE(HiddenAfterCursorAt(QPoint(900, 900))) << "elsewhere";
}

TEST_F(CMenuDialogMonitor, AHiddenOrUnknownAnchorDoesNotCount)
{
    struct Case {
        const char* why;
        bool hideAnchor;
        unsigned long long anchorId;  // 0: the anchor's own
    };
    const Case cases[] = {
        {"hidden anchor", true, 0},
        {"id that finds no window", false, 0xFFFFFFF0ull},
    };
    // Each case shows the menu again because the previous case hid it, and stops the timer
    // afterwards. With the anchor hidden or not found, a cursor over the anchor's place hides the
    // menu.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        m_anchor.setVisible(!c.hideAnchor);
        m_menu.show();
        m_menu.SetRectEx(c.anchorId != 0 ? c.anchorId : m_anchor.winId());
        m_menu.StartMonitorTimer();
        EXPECT_TRUE(HiddenAfterCursorAt(Centre(m_anchor)));
        m_menu.StopMonitorTimer();
    }
}

TEST_F(CMenuDialogMonitor, AStoppedTimerLeavesTheMenuShown)
{
    m_menu.SetRectEx(m_anchor.winId());
    m_menu.StartMonitorTimer();
    m_menu.StopMonitorTimer();
    // Once stopped, the timer no longer hides the menu even with the cursor away from both
    // windows.
    EXPECT_FALSE(HiddenAfterCursorAt(QPoint(900, 900)));
}

}  // namespace
