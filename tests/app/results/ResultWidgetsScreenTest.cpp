// What needs a window system: the calendars open at screen positions, and
// the pictures of the search popup, the calendar and the filter dialog.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "CButtonUnderlineWidget.h"
#include "CCustomCalendarWidget.h"
#include "CDateSearchWidget.h"
#include "CFilterSearchDialog.h"
#include "CIconTextButton.h"
#include "CSearchSettingWidget.h"
#include "Screenshot.h"

namespace {

void ShowAt(QWidget* widget, const QPoint& at)
{
    widget->move(at);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
}

// Whether the widget shows the grey of the calendar and range pictures
// somewhere in its middle, where no frame is drawn.
// The grey of the calendar and the dash pictures; the range-close cross is lighter.
bool ShowsPicture(const QImage& picture, QWidget* shown, QWidget* within, QColor grey = QColor(152, 152, 152))
{
    const QRect area(shown->mapTo(within, QPoint(0, 0)), shown->size());
    return HasColourNear(picture, area.adjusted(3, 3, -3, -3), grey, 12);
}

void LeftPress(QWidget* widget, QPoint at = QPoint(5, 5))
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// Each tab is clicked in turn and its picture grabbed, then the date panel's calendar is opened
// from each of its four controls; the popup is deleted before the test returns so its destructor
// runs while the temporary folder still exists.
TEST(SearchPopupScreen, EachTabIsDrawnAndTheCalendarOpensBelowTheRangeIcon)
{
    // A temporary folder keeps the history file apart from any real one and removes it when the
    // test ends.
    QTemporaryDir folder;
    {
        // A popup shows the history of the file as it was when the popup opened.
        CSearchSettingWidget earlier(nullptr, folder.filePath("SearchHistoryConfig.ini"));
        // The texts differ in script and length, so the name tab's history chips come out with
        // different widths in its picture.
        for (const char* text : {"report.docx", "照片", "a rather long name of a file.txt", "x"})
            earlier.AddSearchHistory(QString::fromUtf8(text));
    }
    auto* popup = new CSearchSettingWidget(nullptr, folder.filePath("SearchHistoryConfig.ini"));
    // Showing the popup at a fixed screen point makes each grab and each global position below
    // repeatable.
    ShowAt(popup, QPoint(200, 150));
    const char* names[] = {"search_popup_name", "search_popup_size", "search_popup_time", "search_popup_format"};
    // The loop reads names[kind], so the picture names must stay in the order of the kind values.
    for (int kind = 0; kind < kSearchKindCount; ++kind) {
        QTest::mouseClick(popup->Tab(kind)->findChild<QPushButton*>(), Qt::LeftButton);
        // Processing events lets the clicked tab's panel be laid out and painted before the grab.
        QApplication::processEvents();
        const QImage picture = GrabScreenshot(popup, names[kind]);
        // A light grey band is expected across the header area of every tab.
        EXPECT_TRUE(HasColourNear(picture, QRect(20, 20, 340, 30), QColor(247, 247, 247), 2)) << "header band";
        // A point low in the middle of the popup must be plain opaque white on every tab.
        EXPECT_EQ(picture.pixel(190, 370), Opaque(255, 255, 255)) << "white panel";
    }
    CDateSearchWidget* panel = popup->DatePanel();
    // The time tab is clicked again because the loop above ends on the last kind.
    QTest::mouseClick(popup->Tab(kSearchKindTime)->findChild<QPushButton*>(), Qt::LeftButton);
    auto* icon = panel->findChild<QLabel*>("searchDateSettingIcon");
    QApplication::processEvents();
    // The grab is taken after the time tab is clicked again, so the date panel's pictures are
    // painted in it.
    const QImage timePanel = GrabScreenshot(popup, "search_popup_time_pictures");
    for (const char* name : {"searchDateStartBtn", "searchDateSettingIcon", "searchDateEndBtn"})
        EXPECT_TRUE(ShowsPicture(timePanel, panel->findChild<QWidget*>(name), popup)) << name << " is blank";
    // The panel's content keeps a margin from the popup's left side (10 of shadow, then 15).
    for (QWidget* part : panel->findChildren<QWidget*>())
        if (part->isVisible() && part->parentWidget() == panel) {
            EXPECT_GE(part->mapTo(popup, QPoint(0, 0)).x(), 25) << part->objectName().toStdString();
        }
    // Every control must open the calendar at one spot: 128 to the left of the range icon's
    // top-left corner and 24 below it, in global coordinates.
    const QPoint expected = icon->mapToGlobal(QPoint(0, 0)) + QPoint(-128, 24);
    const struct {
        const char* widget;
        int mode;
    } kCases[] = {
        {"searchDateStartBtn", 0}, {"searchDateStartSetting", 0}, {"searchDateEndBtn", 1}, {"searchDateEndSetting", 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.widget);
        // Hiding the calendar first means the visibility check below shows that this press opened
        // it.
        panel->HideCalendarWidget();
        LeftPress(panel->findChild<QWidget*>(c.widget));
        ASSERT_TRUE(panel->Calendar()->isVisible());
        EXPECT_EQ(panel->Calendar()->pos(), expected);
        // The spy is made per case, so its count covers only the click below.
        QSignalSpy picked(panel->Calendar(), &CCustomCalendarWidget::signalSetCalendarTime);
        // One click emits signalSetCalendarTime once; its second argument carries the side the
        // calendar was opened for, 0 for the start controls and 1 for the end ones.
        panel->Calendar()->slotTodayClicked(false);
        ASSERT_EQ(picked.count(), 1);
        EXPECT_EQ(picked[0][1].toInt(), c.mode);
    }
    // The calendar is reopened here only so it can be grabbed on its own.
    LeftPress(panel->findChild<QWidget*>("searchDateStartBtn"));
    // The calendar is positioned in global coordinates, so it is waited for as a window of its own
    // before the grab.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->Calendar()));
    const QImage calendar = GrabScreenshot(panel->Calendar(), "search_popup_calendar");
    // Blue near (0, 145, 255) anywhere in the calendar's picture stands for the selected day.
    EXPECT_TRUE(HasColourNear(calendar, calendar.rect(), QColor(0, 145, 255), 10)) << "the selected day";
    // The point (300, 300) of the panel lies away from all the date controls.
    LeftPress(panel, QPoint(300, 300));
    EXPECT_FALSE(panel->Calendar()->isVisible()) << "a press elsewhere hides it";
    delete popup;
}

// Opens the filter dialog with both range areas shown and checks that each date control opens the
// calendar at one spot and fills the field of its own side.
TEST(FilterDialogScreen, TheStartAndEndAreasOpenTheCalendarForTheirSide)
{
    FINDFILES_ATTRIBOTE_PARA record;
    // Only bit 4 of the flags is set; the first grab is then expected to show the blue of a
    // checked chip.
    record.flags = 1u << 4;
    auto* dialog = new CFilterSearchDialog(record, nullptr);
    ShowAt(dialog, QPoint(100, 100));
    const QImage closed = GrabScreenshot(dialog, "filter_dialog");
    EXPECT_TRUE(HasColourNear(closed, closed.rect(), QColor(23, 142, 240), 10)) << "the checked picture chip";

    // Both custom buttons are clicked so both range areas, and with them both close crosses, are
    // shown for the checks below.
    dialog->findChild<CIconTextButton*>("filterDateCustomBtn")->click();
    dialog->findChild<CIconTextButton*>("filterSizeCustomBtn")->click();
    QApplication::processEvents();
    QWidget* range = dialog->findChild<QWidget*>("filterDateRangeWidget");
    // In the dialog the calendar opens 50 to the left of the date range area's top-left corner and
    // 20 below it.
    const QPoint expected = range->mapToGlobal(QPoint(0, 0)) + QPoint(-50, 20);
    const struct {
        const char* widget;
        int mode;
        const char* field;
    } kCases[] = {{"searchDateStartBtn", 0, "searchDateStartSetting"},
                  {"searchDateStartSetting", 0, "searchDateStartSetting"},
                  {"searchDateEndBtn", 1, "searchDateEndSetting"},
                  {"searchDateEndSetting", 1, "searchDateEndSetting"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.widget);
        // Both fields are cleared in every case, so the text checked below can only have been
        // written by this press.
        dialog->findChild<QLineEdit*>("searchDateStartSetting")->clear();
        dialog->findChild<QLineEdit*>("searchDateEndSetting")->clear();
        LeftPress(dialog->findChild<QWidget*>(c.widget));
        ASSERT_TRUE(dialog->Calendar()->isVisible());
        EXPECT_EQ(dialog->Calendar()->pos(), expected);
        // The slot writes the calendar's selected date, not the current day, so the fixed date
        // gives a known text: 2023-05-15 becomes "2023.5.15", with no leading zeros.
        dialog->Calendar()->setSelectedDate(QDate(2023, 5, 15));
        dialog->Calendar()->slotTodayClicked(false);
        EXPECT_EQ(dialog->findChild<QLineEdit*>(c.field)->text(), "2023.5.15");
        // Picking a date also closes the calendar.
        EXPECT_FALSE(dialog->Calendar()->isVisible());
    }
    LeftPress(dialog->findChild<QWidget*>("searchDateEndBtn"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog->Calendar()));
    // The calendar's own picture is grabbed as a file only; nothing is checked against it.
    GrabScreenshot(dialog->Calendar(), "filter_dialog_calendar");
    const QImage open = GrabScreenshot(dialog, "filter_dialog_ranges");
    // A tolerance of 0 asks for exact white somewhere in the dialog.
    EXPECT_TRUE(HasColourNear(open, open.rect(), QColor(255, 255, 255), 0));
    for (const char* name : {"searchDateStartBtn", "searchDateSettingIcon", "searchDateEndBtn"})
        EXPECT_TRUE(ShowsPicture(open, dialog->findChild<QWidget*>(name), dialog)) << name << " is blank";
    for (const char* name : {"filterDateCloseBtn", "filterSizeCloseBtn"})
        EXPECT_TRUE(ShowsPicture(open, dialog->findChild<QWidget*>(name), dialog, QColor(192, 192, 192)))
            << name << " is blank";
    // The point (30, 400) is taken to lie outside both range areas.
    LeftPress(dialog, QPoint(30, 400));
    EXPECT_FALSE(dialog->Calendar()->isVisible()) << "a press elsewhere closes it";
    delete dialog;
}

}  // namespace
