// The date picker calendar and the selection chip.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <algorithm>

#include "CCustomCalendarWidget.h"
#include "CFileSearchSelectButton.h"
#include "Screenshot.h"

namespace {

// The cell of a day of the month shown; day 15 is the only one of its number
// in the six weeks a page shows.
QPoint CellOf(CCustomCalendarWidget& calendar, int day)
{
    // A calendar without a table view gives (-1, -1), the same value as a day not found, so a
    // caller that checks x() >= 0 catches both cases.
    auto* view = calendar.findChild<QTableView*>();
    if (view == nullptr) return QPoint(-1, -1);
    const QAbstractItemModel* model = view->model();
    // Each cell's display text is compared with the day number, and the first match wins. The
    // point returned is in viewport coordinates, which is what clicks sent to Viewport() expect.
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            if (model->data(index).toString() == QString::number(day)) return view->visualRect(index).center();
        }
    return QPoint(-1, -1);
}

// Clicks go to the view's viewport, where the cells are painted and hit-tested, not to the view
// itself.
QWidget* Viewport(CCustomCalendarWidget& calendar) { return calendar.findChild<QTableView*>()->viewport(); }

class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every case starts on 3 May 2023 with the page on May 2023. The later checks build on
        // this: day 15 is clicked, one month turn gives 6, and the year buttons give 2022 and
        // 2024.
        m_calendar.setSelectedDate(QDate(2023, 5, 3));
        m_calendar.show();
        QApplication::processEvents();
    }
    // With no parent, the calendar is a top-level window of its own, so show() in SetUp opens it
    // directly.
    CCustomCalendarWidget m_calendar{nullptr};
};

// The days of the month shown are written dark, the neighbouring months'
// days light, and the day names above them light as well.
TEST_F(CalendarTest, TheShownMonthIsDarkAndItsNeighboursLight)
{
    auto* view = m_calendar.findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel* model = view->model();
    // Only the viewport is grabbed, so the picture's pixel coordinates match the visualRect
    // positions used by ink().
    const QImage picture = Viewport(m_calendar)->grab().toImage();
    // The darkest ink in a cell.
    auto ink = [&](int row, int column) {
        // The cell is clipped to the picture so that pixel() is never asked for a point outside
        // it.
        const QRect cell = view->visualRect(model->index(row, column)) & picture.rect();
        // The search starts at 255, the highest lightness, so a cell with no ink at all reports
        // 255.
        int darkest = 255;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                darkest = std::min(darkest, QColor(picture.pixel(x, y)).lightness());
        return darkest;
    };
    // Six weeks of May 2023: the fourth row holds days of May alone, the
    // last June's (May ends in the fifth, whichever day a week begins on).
    const int header = 0, may = 3, june = model->rowCount() - 1;
    // A first cell of at least 8 shows that the row is not May's first week, which could open with
    // days of April.
    ASSERT_GE(model->data(model->index(may, 0)).toString().toInt(), 8);
    // A first cell of at most 7 shows that the last row opens in June and not with the end of May.
    ASSERT_LE(model->data(model->index(june, 0)).toString().toInt(), 7);
    for (int column = 0; column < model->columnCount(); ++column) {
        SCOPED_TRACE(column);
        // Lightness runs from 0 to 255. A May day must reach below 110, and June's days and the
        // day names must stay more than 40 lighter than it.
        EXPECT_LT(ink(may, column), 110) << "a day of the month shown is not dark";
        EXPECT_GT(ink(june, column), ink(may, column) + 40) << "a day of June is not lighter";
        EXPECT_GT(ink(header, column), ink(may, column) + 40) << "a day name is not lighter";
    }
}

// A press anywhere outside the open calendar closes it without a pick.
TEST_F(CalendarTest, APressOutsideClosesItWithoutAPick)
{
    // The spy counts every signalSetCalendarTime, so any pick made by the press would show up
    // here.
    QSignalSpy picked(&m_calendar, &CCustomCalendarWidget::signalSetCalendarTime);
    QWidget elsewhere;
    // The other window sits 20 px to the right of the calendar's right edge, so a press at (10,
    // 10) in it is surely outside the calendar.
    elsewhere.setGeometry(m_calendar.geometry().translated(m_calendar.width() + 20, 0));
    elsewhere.show();
    // Another window shown takes the place of an open popup: it opens again over it.
    m_calendar.show();
    QApplication::processEvents();
    ASSERT_TRUE(m_calendar.isVisible());
    // Through the window, as the system delivers a press.
    QTest::mousePress(elsewhere.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QApplication::processEvents();
    EXPECT_FALSE(m_calendar.isVisible()) << "the calendar stays open";
    EXPECT_EQ(picked.count(), 0);
}

TEST_F(CalendarTest, ADoubleClickReportsTheDayAtOnceWithTheModeSet)
{
    // Initialize sets the mode that the signal carries as its second argument.
    m_calendar.Initialize(CCustomCalendarWidget::kModeEnd);
    QSignalSpy picked(&m_calendar, &CCustomCalendarWidget::signalSetCalendarTime);
    const QPoint cell = CellOf(m_calendar, 15);
    ASSERT_GE(cell.x(), 0);
    QTest::mouseClick(Viewport(m_calendar), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(Viewport(m_calendar), Qt::LeftButton, Qt::NoModifier, cell);
    // Exactly one report is expected: the single click before the double-click only selects, and
    // the double-click reports once.
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].toDate(), QDate(2023, 5, 15));
    EXPECT_EQ(picked[0][1].toInt(), CCustomCalendarWidget::kModeEnd);
}

TEST_F(CalendarTest, AClickOnlySelectsAndOkReportsTheSelectedDay)
{
    QSignalSpy picked(&m_calendar, &CCustomCalendarWidget::signalSetCalendarTime);
    // The single click moves the selection to 15 and emits nothing.
    QTest::mouseClick(Viewport(m_calendar), Qt::LeftButton, Qt::NoModifier, CellOf(m_calendar, 15));
    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(m_calendar.selectedDate(), QDate(2023, 5, 15));
    // The button named CalendarTodayBtn is the OK button: it reports the selected day.
    QTest::mouseClick(m_calendar.findChild<QPushButton*>("CalendarTodayBtn"), Qt::LeftButton);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].toDate(), QDate(2023, 5, 15)) << "OK confirms the pick, it does not jump to today";
    // Without Initialize, the mode reported is kModeStart.
    EXPECT_EQ(picked[0][1].toInt(), CCustomCalendarWidget::kModeStart);
}

TEST_F(CalendarTest, ReopeningKeepsTheDateAndThePage)
{
    // One month turn from May 2023 gives June 2023.
    QTest::mouseClick(m_calendar.findChild<QPushButton*>("CalendarRightMonthBtn"), Qt::LeftButton);
    EXPECT_EQ(m_calendar.monthShown(), 6);
    EXPECT_EQ(m_calendar.findChild<QLabel*>("CalendarDataLabel")->text(), QString::fromUtf8("2023年6月"));
    // Hiding and showing again plays the part of closing and reopening the calendar.
    m_calendar.hide();
    m_calendar.show();
    EXPECT_EQ(m_calendar.selectedDate(), QDate(2023, 5, 3)) << "navigation leaves the selection";
    EXPECT_EQ(m_calendar.monthShown(), 6);
    EXPECT_EQ(m_calendar.yearShown(), 2023);
}

TEST_F(CalendarTest, TheYearButtonsTurnAYear)
{
    // One turn left goes from 2023 to 2022. The two turns right that follow reach 2024, and the
    // month stays May throughout.
    QTest::mouseClick(m_calendar.findChild<QPushButton*>("CalendarLeftYearBtn"), Qt::LeftButton);
    EXPECT_EQ(m_calendar.yearShown(), 2022);
    QTest::mouseClick(m_calendar.findChild<QPushButton*>("CalendarRightYearBtn"), Qt::LeftButton);
    QTest::mouseClick(m_calendar.findChild<QPushButton*>("CalendarRightYearBtn"), Qt::LeftButton);
    EXPECT_EQ(m_calendar.yearShown(), 2024);
    EXPECT_EQ(m_calendar.monthShown(), 5);
}

// Closed without a pick, by Escape or by its owner on a click elsewhere, the
// calendar reports nothing and reopens on the date it showed, not on the day
// clicked meanwhile.
TEST_F(CalendarTest, ClosingWithoutAPickKeepsTheShownDate)
{
    // Each case pairs a name for the trace with a way of closing. Both lambdas capture nothing, so
    // they convert to plain function pointers.
    struct tagCase {
        const char* how;
        void (*close)(CCustomCalendarWidget&);
    };
    const tagCase cases[] = {
        {"Escape on the days",
         [](CCustomCalendarWidget& calendar) { QTest::keyClick(calendar.findChild<QTableView*>(), Qt::Key_Escape); }},
        {"closed by its owner", [](CCustomCalendarWidget& calendar) { calendar.close(); }},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.how);
        // The calendar is shown again in each round because the previous case closed it.
        m_calendar.show();
        QApplication::processEvents();
        QSignalSpy picked(&m_calendar, &CCustomCalendarWidget::signalSetCalendarTime);
        // Clicking day 15 first moves the selection away from 3 May. The check at the end then
        // shows that the close put 3 May back.
        QTest::mouseClick(Viewport(m_calendar), Qt::LeftButton, Qt::NoModifier, CellOf(m_calendar, 15));
        ASSERT_EQ(m_calendar.selectedDate(), QDate(2023, 5, 15));
        c.close(m_calendar);
        EXPECT_FALSE(m_calendar.isVisible());
        EXPECT_EQ(picked.count(), 0);
        EXPECT_EQ(m_calendar.selectedDate(), QDate(2023, 5, 3));
    }
}

// The four page turners show their arrows on the white panel, not blank
// button faces.
TEST_F(CalendarTest, PageTurnersShowTheirArrows)
{
    // This object lives until the end of the test, so the re-show and the grab below both happen
    // while it exists.
    CProgramStyleSheet programLooks;
    // Hiding and showing again makes the calendar repaint before the grab.
    m_calendar.hide();
    m_calendar.show();
    QApplication::processEvents();
    const QImage picture = GrabScreenshot(&m_calendar, "calendar_page_turners");
    // This is the grey of the arrows. Pixels within 24 of it count as arrow ink.
    const QColor arrow(102, 102, 102);
    for (const char* name :
         {"CalendarLeftYearBtn", "CalendarLeftMonthBtn", "CalendarRightMonthBtn", "CalendarRightYearBtn"}) {
        SCOPED_TRACE(name);
        auto* button = m_calendar.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr);
        // The button's rectangle is mapped into the calendar's coordinates, which are the grab's
        // coordinates.
        const QRect area(button->mapTo(&m_calendar, QPoint(0, 0)), button->size());
        // The area is shrunk by 4 px on each side, so the button's edge pixels neither help nor
        // hurt the search.
        EXPECT_TRUE(HasColourNear(picture, area.adjusted(4, 4, -4, -4), arrow, 24)) << "an arrow";
        // The pixel one step in from the button's corner must be opaque white, which is the panel
        // showing through where a button face would be painted.
        EXPECT_EQ(picture.pixel(area.topLeft() + QPoint(1, 1)), Opaque(255, 255, 255)) << "no button face";
    }
}

// The table reads as follows: with toggle false, the state becomes check; with toggle true, the
// state flips whatever check says.
TEST(CFileSearchSelectButton, SetCheckStateTruthTable)
{
    struct Case {
        const char* why;
        bool before, check, toggle, after;
    };
    const Case kCases[] = {
        {"set unchecked to checked", false, true, false, true},
        {"set unchecked to unchecked", false, false, false, false},
        {"set checked to unchecked", true, false, false, false},
        {"set checked to checked", true, true, false, true},
        {"toggle call with the present state flips it (unchecked)", false, false, true, true},
        {"toggle call with the other state flips it (unchecked)", false, true, true, true},
        {"toggle call with the present state flips it (checked)", true, true, true, false},
        {"toggle call with the other state flips it (checked)", true, false, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // A fresh chip per case keeps one case's state out of the next. The first SetCheckState
        // call, without toggle, sets the starting state.
        CFileSearchSelectButton chip(nullptr, true);
        chip.SetCheckState(c.before, false);
        chip.SetCheckState(c.check, c.toggle);
        EXPECT_EQ(chip.GetCheckState(), c.after);
    }
}

TEST(CFileSearchSelectButton, AClickLeavesTheStateToTheOwner)
{
    CFileSearchSelectButton chip(nullptr, true);
    chip.resize(100, 34);
    // A click alone never checks the chip; only its owner's SetCheckState call changes the state.
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_FALSE(chip.GetCheckState());
}

TEST(CFileSearchSelectButton, HoverPaintsBlueAndLeavingRestoresGrey)
{
    CFileSearchSelectButton chip(nullptr, true);
    // The text gives the chip glyphs to paint, so the grey and the blue can be found in the
    // picture.
    chip.setText("0-100KB");
    chip.resize(100, 34);
    const QColor blue(23, 142, 240);
    const QColor grey(152, 152, 152);
    const QImage plain = GrabScreenshot(&chip, "chip_plain");
    EXPECT_TRUE(HasColourNear(plain, plain.rect(), grey, 20));
    EXPECT_FALSE(HasColourNear(plain, plain.rect(), blue, 20));
    // Enter and Leave are sent straight to the chip, so no real pointer has to move over it.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&chip, &enter);
    const QImage hovered = GrabScreenshot(&chip, "chip_hovered");
    EXPECT_TRUE(HasColourNear(hovered, hovered.rect(), blue, 20));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chip, &leave);
    // This picture is taken with a plain grab and converted to ARGB32 for the colour search.
    const QImage left = chip.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_FALSE(HasColourNear(left, left.rect(), blue, 20));
    EXPECT_TRUE(HasColourNear(left, left.rect(), grey, 20));
}

}  // namespace
