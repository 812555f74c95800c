// The search runner's criteria from the search-box texts, and the search
// results view over the trees of a FAT32 disk made and scanned here: each
// search kind, filter records made by the filter dialog, and the lists kept
// across a second and a cancelled search.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <set>

#include "BrowserDisk.h"
#include "CDataScanWidget.h"
#include "CFileSearchSelectButton.h"
#include "CFilterSearchDialog.h"
#include "CSearchAnimationWidget.h"
#include "CSearchWidget.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "SearchDisk.h"
#include "SearchKinds.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace {

// Sizes in the texts are binary multiples, so "100KB" is 100 * 1024 = 102400 bytes, and "1GB" is
// 1073741824.
constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;
constexpr uint64_t kGiB = 1024 * kMiB;

using Names = std::set<std::string>;

// Packs a date the way the expected bounds are compared: the year from bit 32 up, the month in
// bits 28 to 31 and the day in bits 22 to 27. Bound(2023, 5, 1) is (2023 << 32) | (5 << 28) | (1
// << 22). Day 32 still fits below the month bits, so the "2023.12.31-" case can expect a day of 32
// with the month unchanged.
uint64_t Bound(uint64_t year, uint32_t month, uint32_t day) { return (year << 32) | (day << 22) | (month << 28); }

TEST(SearchCriteriaTest, SizeTextsGiveTheseBounds)
{
    // smallestOn and largestOn are the flags expected beside each bound. Texts that are not one
    // size, a dash and another size ("1-2-3", "100KB-", "GB-KB") give zero bounds but still turn
    // both flags on.
    struct Case {
        const char* text;
        uint64_t smallest, largest;
        int smallestOn, largestOn;
    } const kCases[] = {
        {"0-100KB", 0, 100 * kKiB, 1, 1},
        {"100KB-10MB", 100 * kKiB, 10 * kMiB, 1, 1},
        {"10MB-100MB", 10 * kMiB, 100 * kMiB, 1, 1},
        {"100MB-1GB", 100 * kMiB, kGiB, 1, 1},
        // No upper bound: a 60 GiB file is found too.
        {"大于1GB", kGiB, 0, 1, 0},
        {"1-2-3", 0, 0, 1, 1},
        {"100KB-", 0, 0, 1, 1},
        {"GB-KB", 0, 0, 1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        QByteArray name;
        const tagFINDFILES_PARA_EX criteria =
            CSearchAnimationWidget::BuildCriteria(QString::fromUtf8(c.text), kSearchKindSize, name);
        // A size text only sets size fields: the name and date flags must stay off whatever the
        // text.
        EXPECT_EQ(criteria.smallestSize, c.smallest);
        EXPECT_EQ(criteria.largestSize, c.largest);
        EXPECT_EQ(criteria.smallestOn, c.smallestOn);
        EXPECT_EQ(criteria.largestOn, c.largestOn);
        EXPECT_EQ(criteria.nameOn, 0);
        EXPECT_EQ(criteria.startOn, 0);
    }
}

TEST(SearchCriteriaTest, DateTextsGiveTheseBounds)
{
    // The end bound is one day past the end text's day, raised in the day field alone: "2023.6.30"
    // gives day 31 of month 6. A text with only a start or only an end uses that day for both
    // ends, so "-2023.5.1" expects start day 1 and end day 2.
    struct Case {
        const char* text;
        uint64_t start, end;
    } const kCases[] = {
        {"2023.5.1-2023.6.30", Bound(2023, 5, 1), Bound(2023, 6, 31)},
        {"2023.5.1-", Bound(2023, 5, 1), Bound(2023, 5, 2)},
        {"-2023.5.1", Bound(2023, 5, 1), Bound(2023, 5, 2)},
        {"2023.12.31-", Bound(2023, 12, 31), Bound(2023, 12, 32)},  // no carry into the month
        {"2023.5-2023.6.30", 0, Bound(2023, 6, 31)},                // two pieces give no bound
        {"2023.5.1", 0, 0},
        {"-", 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        QByteArray name;
        const tagFINDFILES_PARA_EX criteria = CSearchAnimationWidget::BuildCriteria(c.text, kSearchKindTime, name);
        EXPECT_EQ(criteria.startDate, c.start);
        EXPECT_EQ(criteria.endDate, c.end);
        // The start and end flags and a dateKind of 2 are expected for every date text, even those
        // that give two zero bounds.
        EXPECT_EQ(criteria.startOn, 1);
        EXPECT_EQ(criteria.endOn, 1);
        EXPECT_EQ(criteria.dateKind, 2);
    }
}

// A format text becomes a dotted extension: "jpg" gains its dot and ".JPG" keeps its dot and case.
// A name text is passed through as typed, including non-ASCII text.
TEST(SearchCriteriaTest, NameAndFormatTextsBecomeTheNameText)
{
    struct Case {
        const char* text;
        int kind;
        const char* name;
    } const kCases[] = {
        {"Annual Report", kSearchKindName, "Annual Report"},
        {"照片", kSearchKindName, "照片"},
        {"jpg", kSearchKindFormat, ".jpg"},
        {".JPG", kSearchKindFormat, ".JPG"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        QByteArray name;
        const tagFINDFILES_PARA_EX criteria =
            CSearchAnimationWidget::BuildCriteria(QString::fromUtf8(c.text), c.kind, name);
        ASSERT_NE(criteria.name, nullptr);
        EXPECT_STREQ(criteria.name, c.name);
        EXPECT_EQ(criteria.nameOn, 1);
        // Summing the four flags checks in one line that no size or date flag is on for a name or
        // format search.
        EXPECT_EQ(criteria.smallestOn + criteria.largestOn + criteria.startOn + criteria.endOn, 0);
    }
}

// Runs real searches over the shared scanned disk. If the scan was not made, SetUp gives the view
// no trees, and the searches' expectations fail instead of crashing.
class SearchTest : public CSearchDiskTest {
protected:
    void SetUp() override
    {
        CSearchDiskTest::SetUp();
        if (s_scan) m_view.SetData(s_scan->GetPathTree(), s_scan->GetFileTypeTree(), s_scan->GetDeleteTree());
    }

    // The count is checked first because the finish signal can come during the start call itself.
    // QSignalSpy::wait only waits for a new emission, so it would sit out the whole 30 seconds and
    // return false.
    bool WaitFinished(QSignalSpy& finished) { return finished.count() > 0 || finished.wait(30000); }

    // Collects the names of the view's current list into a set, so row order never matters. A
    // missing list gives an empty set. Every search here must land in the path tree.
    Names Shown()
    {
        Names names;
        int treeType = 0;
        QListModelCommon* list = nullptr;
        m_view.GetData(treeType, list);
        EXPECT_EQ(treeType, kTreePath);
        for (int row = 0; list && row < list->rowCount(); ++row)
            names.insert(list->index(row, 0).data(QListModelCommon::kRoleName).toString().toStdString());
        return names;
    }

    template <typename Start>
    Names Search(Start start)
    {
        // The spy exists before Uninitialize and the start call, so no finish emission is missed.
        QSignalSpy finished(&m_view, &CSearchWidget::signalSearchFinish);
        m_view.Uninitialize();
        start();
        EXPECT_TRUE(WaitFinished(finished));
        return Shown();
    }
    Names Search(const char* text, int kind)
    {
        // The text is converted with fromUtf8 so the Chinese size preset reaches the view intact.
        return Search([&] { m_view.Initialize(QString::fromUtf8(text), kind); });
    }

    CSearchWidget m_view;
};

TEST_F(SearchTest, EachKindFindsTheseFiles)
{
    struct Case {
        const char* why;
        const char* text;
        int kind;
        // Expected names must match exactly, so an extra file fails a case as surely as a missing
        // one.
        Names found;
    } const kCases[] = {
        {"part of the name, any case", "report", kSearchKindName, {"report.txt", "Annual Report.docx"}},
        {"upper case text", "REPORT", kSearchKindName, {"report.txt", "Annual Report.docx"}},
        {"no such name", "zebra", kSearchKindName, {}},
        {"format in upper case", "JPG", kSearchKindFormat, {"a.jpg"}},
        {"102400 bytes is in both presets",
         "0-100KB",
         kSearchKindSize,
         {"report.txt", "Annual Report.docx", "a.jpg", "below.bin", "exact.bin"}},
        {"102400 bytes is in both presets", "100KB-10MB", kSearchKindSize, {"exact.bin", "above.bin"}},
        {"11 MiB", "10MB-100MB", kSearchKindSize, {"big.bin"}},
        {"nothing that large", "100MB-1GB", kSearchKindSize, {}},
        {"nothing that large", "大于1GB", kSearchKindSize, {}},
        {"only a start: that day", "2023.5.1-", kSearchKindTime, {"report.txt"}},
        {"only an end: that day", "-2023.5.3", kSearchKindTime, {"a.jpg"}},
        {"a range, both ends in", "2023.5.1-2023.5.2", kSearchKindTime, {"report.txt", "Annual Report.docx"}},
        {"a reversed range", "2023.5.3-2023.5.1", kSearchKindTime, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.text);
        EXPECT_EQ(Search(c.text, c.kind), c.found);
    }
}

TEST_F(SearchTest, FilterRecordsOfTheDialogFindTheseFiles)
{
    struct Case {
        const char* why;
        std::vector<const char*> chips;
        Names found;
    } const kCases[] = {
        {"pictures", {"图片"}, {"a.jpg"}},
        {"Word", {"Word"}, {"Annual Report.docx"}},
        {"Word and pictures", {"Word", "图片"}, {"a.jpg", "Annual Report.docx"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // The dialog starts from an empty record. Delete-on-close is turned off because the dialog
        // lives on the stack.
        FINDFILES_ATTRIBOTE_PARA record;
        CFilterSearchDialog dialog(record, nullptr);
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        // Chips are found by their visible text and clicked like a user would. A text that matches
        // no chip clicks nothing, and HasConditions then fails the case.
        for (const char* text : c.chips)
            for (CFileSearchSelectButton* chip : dialog.findChildren<CFileSearchSelectButton*>())
                if (chip->text() == QString::fromUtf8(text)) chip->click();
        FINDFILES_ATTRIBOTE_PARA chosen;
        dialog.getFilterAttributes(chosen);
        ASSERT_TRUE(dialog.HasConditions());
        // The dialog's record is turned into search criteria by ToFindFilesParaNew. Several chips
        // widen the search: "Word" and pictures together find both files.
        EXPECT_EQ(Search([&] { m_view.Initialize(ToFindFilesParaNew(chosen)); }), c.found);
    }
}

// Rows found by a search or a filter show their type (and so their picture)
// as the browser's rows do, and the page is told the total found.
TEST_F(SearchTest, FoundRowsShowTheirTypeAndTheTotal)
{
    FINDFILES_ATTRIBOTE_PARA record;
    CFilterSearchDialog dialog(record, nullptr);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    // Chooses the same Word and picture chips as the last filter case, so the filter search finds
    // two files, as the name search does.
    for (CFileSearchSelectButton* chip : dialog.findChildren<CFileSearchSelectButton*>())
        if (chip->text() == QString::fromUtf8("Word") || chip->text() == QString::fromUtf8("图片")) chip->click();
    FINDFILES_ATTRIBOTE_PARA chosen;
    dialog.getFilterAttributes(chosen);
    struct Case {
        const char* why;
        // std::function lets the two different lambdas share one case array.
        std::function<void()> start;
    } const kCases[] = {
        {"a name search", [&] { m_view.Initialize(QString::fromUtf8("report"), kSearchKindName); }},
        {"a filter", [&] { m_view.Initialize(ToFindFilesParaNew(chosen)); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // The spy is made before the search, so the last emission after the search carries the
        // totals. Argument 0 is the file count and argument 1 the byte total.
        QSignalSpy counts(&m_view, &CSearchWidget::signalCheckStateChange);
        const Names found = Search(c.start);
        ASSERT_EQ(found.size(), 2u);
        int treeType = 0;
        QListModelCommon* list = nullptr;
        m_view.GetData(treeType, list);
        unsigned long long bytes = 0;
        for (int row = 0; row < list->rowCount(); ++row) {
            const std::string name = list->index(row, 0).data(QListModelCommon::kRoleName).toString().toStdString();
            // The row's type must be the text after the name's last dot, as for "a.jpg" giving
            // "jpg".
            EXPECT_EQ(list->index(row, 0).data(QListModelCommon::kRoleType).toString().toStdString(),
                      name.substr(name.rfind('.') + 1));
            // Sizes come from the disk's own file list, matched by path ending in the row's name,
            // so the expected byte total does not depend on the view.
            for (const tagSearchFile& file : SearchFiles())
                if (file.path.size() >= name.size() &&
                    file.path.compare(file.path.size() - name.size(), name.size(), name) == 0)
                    bytes += file.bytes;
        }
        ASSERT_FALSE(counts.isEmpty());
        EXPECT_EQ(counts.last().at(0).toULongLong(), 2u) << "the total the page shows";
        EXPECT_EQ(counts.last().at(1).toULongLong(), bytes);
    }
}

TEST_F(SearchTest, ASecondSearchKeepsTheFirstListAndItsCancelBringsItBack)
{
    ASSERT_EQ(Search("report", kSearchKindName).size(), 2u);
    int treeType = 0;
    QListModelCommon* first = nullptr;
    m_view.GetData(treeType, first);
    m_view.Uninitialize();
    // The second search is started without waiting, so its task may still be walking when it is
    // cancelled below.
    m_view.Initialize(QString("jpg"), kSearchKindFormat);
    QListModelCommon* second = nullptr;
    m_view.GetData(treeType, second);
    // A second search fills a new list model and leaves the first one untouched.
    EXPECT_NE(second, first);
    EXPECT_EQ(first->rowCount(), 2) << "the first list lives on while the second fills";
    // Cancelled at once, while its task may still walk: it returns only after the walk.
    m_view.Uninitialize();
    // Uninitialize must return only after the listing task has stopped. Otherwise the task could
    // still write into the discarded list.
    EXPECT_EQ(GetScanDrive()->GetTaskState(kThreadListing), kThreadStateNotRunning);
    QListModelCommon* current = nullptr;
    m_view.GetData(treeType, current);
    EXPECT_EQ(current, first);
    EXPECT_EQ(Shown(), (Names{"report.txt", "Annual Report.docx"}));
}

TEST_F(SearchTest, ChecksCountTheCheckedRowsAndTheSelectAllBox)
{
    ASSERT_EQ(Search("report", kSearchKindName).size(), 2u);
    int treeType = 0;
    QListModelCommon* list = nullptr;
    m_view.GetData(treeType, list);
    // The view's only check box is the select-all box in the header.
    const QList<QCheckBox*> boxes = m_view.findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 1);
    const QCheckBox* all = boxes.first();
    QSignalSpy counts(&m_view, &CSearchWidget::signalCheckStateChange);
    m_view.slotItemCheckStatus(list->index(0, 0));
    unsigned long long count = 0, size = 0;
    m_view.GetSelectFileInfo(count, size);
    EXPECT_EQ(count, 1u);
    // Row order is not fixed, so the first row's size is chosen by its name: report.txt is 3000
    // bytes and the other file 5000. Both together give 8000.
    const int row0Bytes = list->index(0, 0).data(QListModelCommon::kRoleName).toString() == "report.txt" ? 3000 : 5000;
    EXPECT_EQ(size, static_cast<unsigned long long>(row0Bytes));
    ASSERT_EQ(counts.count(), 1);
    // After one checked row, arguments 2 and 4 of the signal both read 1.
    EXPECT_EQ(counts.last().at(2).toULongLong(), 1u);
    EXPECT_EQ(counts.last().at(4).toULongLong(), 1u);
    EXPECT_FALSE(all->isChecked()) << "one row of two";
    m_view.slotItemCheckStatus(list->index(1, 0));
    m_view.GetSelectFileInfo(count, size);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(size, 8000u);
    EXPECT_TRUE(all->isChecked()) << "every row";
    // Unchecking one row clears the select-all box. Then the header slot with false unchecks the
    // rest, bringing the count to 0.
    m_view.slotItemCheckStatus(list->index(0, 0));
    EXPECT_FALSE(all->isChecked()) << "a row unchecked again";
    m_view.slotHeaderCheckStatusChanged(false);
    m_view.GetSelectFileInfo(count, size);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(all->isChecked());
}

}  // namespace
