// The file-type page: the mask of the ticked rows, the all-data box's cycle,
// Next enabled only with a category, presses on a row and the return codes.
#include "CFileTypeSelectWidget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "CFileTypeItemWidget.h"
#include "CIconTextButton.h"
#include "WorkflowVocabulary.h"

namespace {

// Each test gets its own fixture, so the constructor's Build gives every test a fresh shown page,
// and the destructor frees the last one Build made.
class CFileTypeSelectWidgetTest : public ::testing::Test {
protected:
    CFileTypeSelectWidgetTest() { Build(); }
    ~CFileTypeSelectWidgetTest() override { delete m_page; }

    // A fresh page, shown.
    void Build()
    {
        // The old page is freed before a new one is made so that the loops below can call Build
        // per case. The row list and the box pointers are read again afterwards because they
        // pointed into the freed page.
        delete m_page;
        m_page = new CFileTypeSelectWidget(nullptr);
        m_page->resize(1000, 640);
        m_page->show();
        m_rows = m_page->findChildren<CFileTypeItemWidget*>();
        // Only direct children are searched, so boxes inside the rows are not picked up. If
        // several direct children match, the last one wins.
        for (QCheckBox* box : m_page->findChildren<QCheckBox*>("file_type_check", Qt::FindDirectChildrenOnly)) {
            m_checkAll = box;
        }
        // findChild gives nullptr when no button has that name, which NewPageWantsEveryCategory
        // asserts against.
        m_next = m_page->findChild<QPushButton*>("commonBtn");
    }

    // Linear search over the rows found by Build; returns nullptr when no row carries that file
    // type.
    CFileTypeItemWidget* Row(int fileType) const
    {
        for (CFileTypeItemWidget* row : m_rows)
            if (row->GetFileType() == fileType) return row;
        return nullptr;
    }
    // Clicks a row's own box, as a user does.
    void ClickBox(int fileType) const { QTest::mouseClick(Row(fileType)->findChild<QCheckBox*>(), Qt::LeftButton); }
    void ExpectRows(bool ticked) const
    {
        // The file type is streamed into the failure so a wrong row can be identified.
        for (const CFileTypeItemWidget* row : m_rows) EXPECT_EQ(row->IsChecked(), ticked) << row->GetFileType();
    }

    CFileTypeSelectWidget* m_page = nullptr;
    QList<CFileTypeItemWidget*> m_rows;
    QCheckBox* m_checkAll = nullptr;
    QPushButton* m_next = nullptr;
};

// The six types are distinct bits with 32 skipped, so they sum to 95. With every row ticked,
// though, the page reports 2147483647 (the largest int), not 95.
TEST_F(CFileTypeSelectWidgetTest, NewPageWantsEveryCategory)
{
    ASSERT_EQ(m_rows.size(), 6);
    ASSERT_NE(m_checkAll, nullptr);
    ASSERT_NE(m_next, nullptr);
    std::vector<int> fileTypes;
    for (const CFileTypeItemWidget* row : m_rows) fileTypes.push_back(row->GetFileType());
    EXPECT_EQ(fileTypes, (std::vector<int>{1, 2, 4, 8, 16, 64}));
    EXPECT_EQ(m_rows[0]->size(), QSize(240, 80));
    ExpectRows(true);
    EXPECT_EQ(m_checkAll->checkState(), Qt::Checked);
    EXPECT_TRUE(m_next->isEnabled());
    EXPECT_EQ(m_page->GetFileFilterType(), 2147483647);
}

TEST_F(CFileTypeSelectWidgetTest, MaskOfTheTickedRows)
{
    struct Case {
        const char* why;
        std::vector<int> untick;
        Qt::CheckState box;
        bool next;
        int mask;
    };
    // Worked masks: unticking 2 gives 95 - 2 = 93. Leaving only 64 gives 64. Unticking all gives 0
    // and disables Next. Unticking and re-ticking 4 restores the full state, and the mask returns
    // to 2147483647 rather than 95.
    const Case cases[] = {
        {"pictures unticked", {2}, Qt::PartiallyChecked, true, 93},
        {"only other left", {1, 2, 4, 8, 16}, Qt::PartiallyChecked, true, 64},
        {"all unticked", {1, 2, 4, 8, 16, 64}, Qt::Unchecked, false, 0},
        {"unticked and ticked again", {4, 4}, Qt::Checked, true, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Rebuilt per case so unticks from an earlier case do not carry over.
        Build();
        for (int fileType : c.untick) ClickBox(fileType);
        EXPECT_EQ(m_checkAll->checkState(), c.box);
        EXPECT_EQ(m_next->isEnabled(), c.next);
        EXPECT_EQ(m_page->GetFileFilterType(), c.mask);
    }
}

TEST_F(CFileTypeSelectWidgetTest, AllDataBoxCycle)
{
    struct Case {
        const char* why;
        std::vector<int> untickFirst;
        Qt::CheckState before;
        Qt::CheckState after;
        bool rowsTicked;
    };
    // The cycle tested: partly checked goes to checked, checked goes to unchecked, unchecked goes
    // to checked. Next follows whether the rows end ticked.
    const Case cases[] = {
        {"partly checked ticks every row", {2}, Qt::PartiallyChecked, Qt::Checked, true},
        {"checked unticks every row", {}, Qt::Checked, Qt::Unchecked, false},
        {"unchecked ticks every row", {1, 2, 4, 8, 16, 64}, Qt::Unchecked, Qt::Checked, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Build();
        for (int fileType : c.untickFirst) ClickBox(fileType);
        // ASSERT rather than EXPECT, so the click is only judged when it starts from the intended
        // state.
        ASSERT_EQ(m_checkAll->checkState(), c.before);
        QTest::mouseClick(m_checkAll, Qt::LeftButton);
        EXPECT_EQ(m_checkAll->checkState(), c.after);
        ExpectRows(c.rowsTicked);
        EXPECT_EQ(m_next->isEnabled(), c.rowsTicked);
    }
}

TEST_F(CFileTypeSelectWidgetTest, PressOnARowsTextOrIconTogglesIt)
{
    CFileTypeItemWidget* pictures = Row(2);
    QSignalSpy changed(pictures, &CFileTypeItemWidget::signalCheckStateChange);
    QLabel* name = pictures->findChild<QLabel*>("fileTypeName");
    QLabel* examples = pictures->findChild<QLabel*>("fileTypeExamples");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(examples, nullptr);

    // A press, not a full click, on the name label toggles the pictures row; 93 is 95 minus
    // pictures' bit 2.
    QTest::mousePress(name, Qt::LeftButton);
    EXPECT_FALSE(pictures->IsChecked());
    EXPECT_EQ(m_checkAll->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(m_page->GetFileFilterType(), 93);

    QTest::mousePress(examples, Qt::LeftButton);
    EXPECT_TRUE(pictures->IsChecked());
    EXPECT_EQ(m_checkAll->checkState(), Qt::Checked);

    // A point 3 pixels inside the row's top-right corner toggles the row a third time.
    QTest::mousePress(pictures, Qt::LeftButton, Qt::NoModifier, QPoint(pictures->width() - 3, 3));
    EXPECT_FALSE(pictures->IsChecked());
    // Three toggles give three emissions, each carrying the row's file type 2.
    ASSERT_EQ(changed.count(), 3);
    for (const QList<QVariant>& emitted : changed) EXPECT_EQ(emitted.at(0).toInt(), 2);
}

TEST_F(CFileTypeSelectWidgetTest, ButtonsReportTheirCodes)
{
    // Next reports kFileTypeSelectNext. The icon-text button and the home button both report
    // kFileTypeSelectBack.
    QSignalSpy returned(m_page, &CFileTypeSelectWidget::signalFileTypeSelectReturn);
    QTest::mouseClick(m_next, Qt::LeftButton);
    QTest::mouseClick(m_page->findChild<CIconTextButton*>(), Qt::LeftButton);
    QTest::mouseClick(m_page->findChild<QPushButton*>("btBackHomePage"), Qt::LeftButton);
    ASSERT_EQ(returned.count(), 3);
    EXPECT_EQ(returned.at(0).at(0).toInt(), kFileTypeSelectNext);
    EXPECT_EQ(returned.at(1).at(0).toInt(), kFileTypeSelectBack);
    EXPECT_EQ(returned.at(2).at(0).toInt(), kFileTypeSelectBack);
}

}  // namespace
