// The filter dialog: the record it builds from its widgets, shown again when
// reopened, and its conversion to the engine's search record.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#include <functional>

#include "CCustomCalendarWidget.h"
#include "CFileSearchSelectButton.h"
#include "CFilterSearchDialog.h"
#include "CIconTextButton.h"
#include "Screenshot.h"

namespace {

// Bytes in one MB as the dialog counts them. For example, "5" in MB becomes 5 × 1048576 = 5242880
// bytes.
constexpr uint64_t kMiB = 1048576;

// The fixture holds one dialog at a time. Open deletes any earlier dialog before building one from
// the given record, and TearDown deletes the last. Deleting null does nothing, so the first Open
// is fine, and so is a TearDown after a test that nulled m_dialog.
class FilterDialogTest : public ::testing::Test {
public:
    void Open(FINDFILES_ATTRIBOTE_PARA record = FINDFILES_ATTRIBOTE_PARA())
    {
        delete m_dialog;
        m_dialog = new CFilterSearchDialog(record, nullptr);
    }
    void TearDown() override { delete m_dialog; }

    // Looks a child up by object name. A missing child records a non-fatal failure naming it, and
    // null is still returned.
    template <typename T>
    T* Child(const char* name)
    {
        T* child = m_dialog->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Finds a chip by its visible text, compared as UTF-8; the first match is used.
    CFileSearchSelectButton* Chip(const char* text)
    {
        for (CFileSearchSelectButton* chip : m_dialog->findChildren<CFileSearchSelectButton*>())
            if (chip->text() == QString::fromUtf8(text)) return chip;
        ADD_FAILURE() << "no chip " << text;
        return nullptr;
    }
    QLineEdit* Field(const char* name) { return Child<QLineEdit>(name); }
    void Click(const char* name) { Child<QPushButton>(name)->click(); }
    // Calls the calendar slot directly instead of clicking the calendar. mode says which end of
    // the range the date fills.
    void PickDate(int year, int month, int day, int mode)
    {
        m_dialog->slotSetCalendarTime(QDate(year, month, day), mode);
    }
    // Opens the custom size editor first, then fills both fields. The unit is set only on the
    // lower box, which works because the two boxes share one unit. Index 0 is KB, 1 is MB and 2 is
    // GB.
    void TypeSizes(const char* lower, const char* upper, int unit)
    {
        Click("filterSizeCustomBtn");
        Field("filterMinSizeEdit")->setText(lower);
        Field("filterMaxSizeEdit")->setText(upper);
        Child<QComboBox>("filterMinUnitBox")->setCurrentIndex(unit);
    }
    // Reads the dialog's current choices into a default-constructed record.
    FINDFILES_ATTRIBOTE_PARA Record()
    {
        FINDFILES_ATTRIBOTE_PARA record;
        m_dialog->getFilterAttributes(record);
        return record;
    }

    CFilterSearchDialog* m_dialog = nullptr;
};

TEST_F(FilterDialogTest, CustomRangesGiveTheseRecords)
{
    // choose acts on the fixture. flags, smallest, largest and conditions are what the record and
    // HasConditions must then give.
    struct Case {
        const char* why;
        std::function<void(FilterDialogTest&)> choose;
        uint32_t flags;
        uint64_t smallest, largest;
        bool conditions;
    };
    // mb is the MB index of the unit box. In the GB case, 2147483647 × 1073741824 =
    // 2305843008139952128, which is below 2^64, so the product fits in uint64_t.
    const int mb = 1;
    // clang-format off
    const Case kCases[] = {
        {"lower 0 MB with an empty upper field finds every size",
         [mb](FilterDialogTest& t) { t.TypeSizes("0", "", mb); }, kFilterCustomSize, 0, kNoUpperSizeBound, true},
        {"5 MB with an empty upper field has no upper bound",
         [mb](FilterDialogTest& t) { t.TypeSizes("5", "", mb); }, kFilterCustomSize, 5 * kMiB, kNoUpperSizeBound,
         true},
        {"10 and 2 MB are stored swapped", [mb](FilterDialogTest& t) { t.TypeSizes("10", "2", mb); },
         kFilterCustomSize, 2 * kMiB, 10 * kMiB, true},
        {"an upper 0 below the lower bound is no upper bound",
         [mb](FilterDialogTest& t) { t.TypeSizes("7", "0", mb); }, kFilterCustomSize, 7 * kMiB, kNoUpperSizeBound,
         true},
        {"the largest whole number of GB fits",
         [](FilterDialogTest& t) { t.TypeSizes("2147483647", "2147483647", 2); }, kFilterCustomSize,
         2147483647ULL * 1073741824ULL, 2147483647ULL * 1073741824ULL, true},
        {"only an upper bound in KB", [](FilterDialogTest& t) { t.TypeSizes("", "3", 0); }, kFilterCustomSize, 0,
         3072, true},
        {"range editors left empty give no condition",
         [](FilterDialogTest& t) {
             // Opening both editors without typing anything leaves flags and sizes at 0, and
             // HasConditions false.
             t.Click("filterSizeCustomBtn");
             t.Child<CIconTextButton>("filterDateCustomBtn")->click();
         },
         0, 0, 0, false},
        {"a preset chip after a custom range closes the editor",
         [mb](FilterDialogTest& t) {
             t.TypeSizes("1", "2", mb);
             // The preset chip replaces the custom range. Flags become 1 << 18 = 262144, and both
             // sizes fall back to 0.
             t.Chip("大于1GB")->click();
         },
         1u << 18, 0, 0, true},
        {"type chips toggle their own bits",
         [](FilterDialogTest& t) {
             t.Chip("PDF")->click();
             t.Chip("视频")->click();
             // Word clicked twice cancels itself, so only two bits remain: 8 | 64 = 72.
             t.Chip("Word")->click();
             t.Chip("Word")->click();
         },
         (1u << 3) | (1u << 6), 0, 0, true},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // A fresh dialog per case, so chips clicked in one case never carry into the next.
        Open();
        c.choose(*this);
        const FINDFILES_ATTRIBOTE_PARA record = Record();
        EXPECT_EQ(record.flags, c.flags);
        EXPECT_EQ(record.smallestSize, c.smallest);
        EXPECT_EQ(record.largestSize, c.largest);
        EXPECT_EQ(m_dialog->HasConditions(), c.conditions);
    }
}

TEST_F(FilterDialogTest, SizeFieldsTakeWholeNumbersUpTo2147483647)
{
    Open();
    QLineEdit* lower = Field("filterMinSizeEdit");
    // keyClicks types one key at a time, so the field's input rules apply to each key. 2147483648
    // is one above the largest accepted value.
    for (const char* bad : {"-1", "2147483648", "99999999999", "1.5", "abc", " 5"}) {
        lower->clear();
        QTest::keyClicks(lower, bad);
        // A refused key can leave a shorter prefix in the field, so the test checks only that the
        // text differs from what was typed.
        EXPECT_NE(lower->text(), QString(bad)) << bad;
    }
    lower->clear();
    QTest::keyClicks(lower, "2147483647");
    EXPECT_EQ(lower->text(), "2147483647");
}

TEST_F(FilterDialogTest, BothUnitBoxesShareOneUnit)
{
    Open();
    // Setting either box moves the other: index 2 reads GB on the lower box, and index 0 reads KB
    // on the upper.
    Child<QComboBox>("filterMaxUnitBox")->setCurrentIndex(2);
    EXPECT_EQ(Child<QComboBox>("filterMinUnitBox")->currentText(), "GB");
    Child<QComboBox>("filterMinUnitBox")->setCurrentIndex(0);
    EXPECT_EQ(Child<QComboBox>("filterMaxUnitBox")->currentText(), "KB");
}

TEST_F(FilterDialogTest, ACustomDateRangeIsStoredWithTheDayAfterAndShownAsPicked)
{
    Open();
    Child<CIconTextButton>("filterDateCustomBtn")->click();
    PickDate(2023, 5, 1, CCustomCalendarWidget::kModeStart);
    PickDate(2023, 5, 31, CCustomCalendarWidget::kModeEnd);
    const FINDFILES_ATTRIBOTE_PARA record = Record();
    EXPECT_EQ(record.flags, kFilterCustomDate);
    EXPECT_EQ(record.startYear, 2023);
    EXPECT_EQ(record.startDate, PackFilterDate(5, 1));
    EXPECT_EQ(record.endYear, 2023);
    // The end is stored as the day after the one picked, without rolling into the next month: 31
    // May becomes day 32 of month 5.
    EXPECT_EQ(record.endDate, PackFilterDate(5, 32));
    // Month sits from bit 28 and day from bit 22: 5 << 28 = 1342177280, plus 32 << 22 = 134217728,
    // gives 1476395008.
    EXPECT_EQ(record.endDate, (5u << 28) | (32u << 22));
    Open(record);
    // When the dialog is reopened from the record, the stored day 32 is shown as the picked 31.
    EXPECT_EQ(Field("searchDateStartSetting")->text(), "2023.5.1");
    EXPECT_EQ(Field("searchDateEndSetting")->text(), "2023.5.31");
    // A reopened custom range shows its editor already open, so the button that opens it is
    // hidden.
    EXPECT_FALSE(Child<CIconTextButton>("filterDateCustomBtn")->isVisibleTo(m_dialog));
    FINDFILES_ATTRIBOTE_PARA again = Record();
    EXPECT_EQ(again.endDate, record.endDate) << "reopened and confirmed, the range is the same";
}

TEST_F(FilterDialogTest, OneDateAloneFiltersToThatDay)
{
    for (int mode : {CCustomCalendarWidget::kModeStart, CCustomCalendarWidget::kModeEnd}) {
        SCOPED_TRACE(mode);
        Open();
        Child<CIconTextButton>("filterDateCustomBtn")->click();
        // A lone leap-day pick fills both ends, whichever end was picked. The end becomes day 30
        // of month 2.
        PickDate(2024, 2, 29, mode);
        const FINDFILES_ATTRIBOTE_PARA record = Record();
        EXPECT_EQ(record.flags, kFilterCustomDate);
        EXPECT_EQ(record.startYear, 2024);
        EXPECT_EQ(record.endYear, 2024);
        EXPECT_EQ(record.startDate, PackFilterDate(2, 29));
        EXPECT_EQ(record.endDate, PackFilterDate(2, 30));
    }
}

TEST_F(FilterDialogTest, DatesOnTheWrongSideOfTheOtherAreRefused)
{
    Open();
    Child<CIconTextButton>("filterDateCustomBtn")->click();
    PickDate(2023, 5, 10, CCustomCalendarWidget::kModeStart);
    m_dialog->Calendar()->show();
    // This end date is one day before the start, so it is refused.
    PickDate(2023, 5, 9, CCustomCalendarWidget::kModeEnd);
    EXPECT_TRUE(Field("searchDateEndSetting")->text().isEmpty());
    EXPECT_TRUE(m_dialog->Calendar()->isVisible()) << "a refused pick leaves the calendar open";
    PickDate(2023, 5, 10, CCustomCalendarWidget::kModeEnd);
    EXPECT_EQ(Field("searchDateEndSetting")->text(), "2023.5.10") << "equal dates are accepted";
    EXPECT_FALSE(m_dialog->Calendar()->isVisible());
    // This start date is after the accepted end, so it is refused and the start stays 10 May.
    PickDate(2023, 5, 11, CCustomCalendarWidget::kModeStart);
    EXPECT_EQ(Field("searchDateStartSetting")->text(), "2023.5.10");

    // Closing the range clears both dates. The end picked next is then checked against no start at
    // all.
    Click("filterDateCloseBtn");
    EXPECT_TRUE(Field("searchDateStartSetting")->text().isEmpty());
    Child<CIconTextButton>("filterDateCustomBtn")->click();
    PickDate(2023, 5, 1, CCustomCalendarWidget::kModeEnd);
    EXPECT_EQ(Field("searchDateEndSetting")->text(), "2023.5.1") << "a closed range forgets its start";
}

TEST_F(FilterDialogTest, ARememberedRangeIsShownAgain)
{
    FINDFILES_ATTRIBOTE_PARA record;
    // Bit 1 is the Word chip, checked below. Both the current and the legacy no-bound value must
    // read back as an empty upper field and be saved again as kNoUpperSizeBound.
    record.flags = kFilterCustomSize | 1u;
    record.unit = "MB";
    record.smallestSize = 5 * kMiB;
    for (uint64_t noBound : {kNoUpperSizeBound, kLegacyNoUpperSizeBound}) {
        record.largestSize = noBound;
        Open(record);
        EXPECT_EQ(Field("filterMinSizeEdit")->text(), "5");
        EXPECT_EQ(Field("filterMaxSizeEdit")->text(), "") << noBound;
        EXPECT_EQ(Child<QComboBox>("filterMaxUnitBox")->currentText(), "MB");
        EXPECT_TRUE(Chip("Word")->GetCheckState());
        EXPECT_EQ(Record().largestSize, kNoUpperSizeBound);
    }
}

TEST_F(FilterDialogTest, OkEmitsTheRecordAndClosesTheDialog)
{
    Open();
    Chip("最近一周")->click();
    // The QPointer becomes null once the dialog is destroyed. The destruction happens only when
    // deferred deletes are processed, so the check is made after sendPostedEvents.
    QPointer<CFilterSearchDialog> dialog = m_dialog;
    QSignalSpy started(m_dialog, &CFilterSearchDialog::signalStartFilterSearch);
    Click("filterOkBtn");
    ASSERT_EQ(started.count(), 1);
    // The week chip gives flag 1 << 10 = 1024. The signal's second argument must be true.
    EXPECT_EQ(started[0][0].value<FINDFILES_ATTRIBOTE_PARA>().flags, 1u << 10);
    EXPECT_TRUE(started[0][1].toBool());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // The dialog is already gone, so m_dialog is cleared to keep TearDown from deleting it again.
    m_dialog = nullptr;
}

// The width a line edit gives its text.
int TextRoom(QLineEdit* field)
{
    // Fills a frame option from the field and asks its style for the contents rectangle, then
    // takes off the text margins. For a contents width of 120 with no margins, the room is 116.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QMargins margins = field->textMargins();
    // The edit keeps two pixels on each side of its text.
    return field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).width() - margins.left() -
           margins.right() - 4;
}

// The open date range lies on the panel part beside part, each date and
// each placeholder whole, the dash between the dates.
TEST_F(FilterDialogTest, AnOpenDateRangeShowsWholeDatesSideBySide)
{
    // Created before Open, so it exists while the dialog is built and for the rest of the test.
    CProgramStyleSheet programLooks;
    Open();
    Child<CIconTextButton>("filterDateCustomBtn")->click();
    for (const char* name : {"searchDateStartSetting", "searchDateEndSetting"}) {
        QLineEdit* field = Field(name);
        // Checked before any date is picked, so each placeholder must fit whole in its field.
        EXPECT_LE(field->fontMetrics().horizontalAdvance(field->placeholderText()), TextRoom(field)) << name;
    }
    PickDate(2026, 12, 18, CCustomCalendarWidget::kModeStart);
    PickDate(2026, 12, 31, CCustomCalendarWidget::kModeEnd);
    m_dialog->show();
    QApplication::processEvents();
    const QImage picture = GrabScreenshot(m_dialog, "filter_date_range");

    // The panel is the dialog inset by 10 pixels on each side. For a dialog 400 wide, that is x 10
    // to 389.
    const QRect panel = m_dialog->rect().adjusted(10, 10, -10, -10);
    // The parts are listed left to right. right starts at -1, so the first part may start at 0,
    // and each later part must start past the previous part's right edge.
    int right = -1;
    for (const char* name : {"searchDateStartBtn", "searchDateStartSetting", "searchDateSettingIcon",
                             "searchDateEndBtn", "searchDateEndSetting", "filterDateCloseBtn"}) {
        SCOPED_TRACE(name);
        auto* part = Child<QWidget>(name);
        const QRect area(part->mapTo(m_dialog, QPoint(0, 0)), part->size());
        EXPECT_TRUE(panel.contains(area));
        EXPECT_GT(area.left(), right) << "overlaps the part before it";
        right = area.right();
        if (auto* field = qobject_cast<QLineEdit*>(part)) {
            EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), TextRoom(field)) << "cut";
        }
    }
    auto* dash = Child<QWidget>("searchDateSettingIcon");
    // The dash between the dates is found by its grey in the grabbed picture, within the dash's
    // own rectangle.
    EXPECT_TRUE(
        HasColourNear(picture, QRect(dash->mapTo(m_dialog, QPoint(0, 0)), dash->size()), QColor(152, 152, 152), 30));
}

// Sizes become whole units, truncated: 5 MB plus one byte reads "5". No-bound values read empty,
// and so does an unknown unit spelling such as lower-case "mb". Zero reads "0".
TEST(FileSizeToString, ShowsWholeUnitsAndNoBoundAsEmpty)
{
    // clang-format off
    const struct {
        uint64_t bytes;
        const char* unit;
        const char* text;
    } kCases[] = {
        {5 * kMiB, "MB", "5"},         {5 * kMiB + 1, "MB", "5"},         {3072, "KB", "3"},
        {1073741824, "GB", "1"},       {kNoUpperSizeBound, "MB", ""},     {kLegacyNoUpperSizeBound, "GB", ""},
        {5 * kMiB, "mb", ""},          {0, "KB", "0"},
    };
    // clang-format on
    for (const auto& c : kCases)
        EXPECT_EQ(CFilterSearchDialog::FileSizeToString(c.bytes, c.unit), c.text) << c.bytes << c.unit;
}

TEST(ToFindFilesParaNew, CopiesFieldByFieldWithTheYearAboveThePackedWord)
{
    FINDFILES_ATTRIBOTE_PARA record;
    record.startYear = 2023;
    record.startDate = PackFilterDate(5, 1);
    record.endYear = 2024;
    record.endDate = PackFilterDate(12, 32);
    record.largestSize = kNoUpperSizeBound;
    record.smallestSize = 42;
    record.flags = kFilterCustomDate | kFilterCustomSize;
    const tagFINDFILES_PARA_NEW para = ToFindFilesParaNew(record);
    // The year is shifted 32 bits above the packed month-and-day word: 2023 << 32, OR the 5 << 28
    // and 1 << 22 bits.
    EXPECT_EQ(para.startDate, (2023ULL << 32) | (5u << 28) | (1u << 22));
    EXPECT_EQ(para.endDate, (2024ULL << 32) | (12u << 28) | (32u << 22));
    EXPECT_EQ(para.largestSize, kNoUpperSizeBound);
    EXPECT_EQ(para.smallestSize, 42u);
    EXPECT_EQ(para.flags, kFilterCustomDate | kFilterCustomSize);
    // Nothing in the record sets a name, so the converted name is null.
    EXPECT_EQ(para.name, nullptr);
}

}  // namespace
