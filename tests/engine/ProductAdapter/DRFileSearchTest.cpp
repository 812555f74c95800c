/*
 * Tests the two file searches over a hand-built scanned tree. FindFiles matches name text, size
 * bounds and dates, each switched on by its own flag. FindFilesNew filters by category bits, size
 * bands and time windows. The fixture adds records to a store, rebuilds the adapter's views, runs
 * a search from the Photos tree item, and reads the names in the list control's first column,
 * sorted. It also covers the helpers the searches rest on (time comparison, right trimming,
 * category bits), the stop callbacks, and both searches run as adapter tasks.
 */
#include "ProductAdapter/DRFileSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "AdapterScanTest.h"
#include "CalendarTicks.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/IDRFileTypeMgr.h"
#include "HoldingListCtrl.h"
#include "ProductAdapter/CDRFindFile.h"
#include "ProductAdapter/CDRFindFileNew.h"
#include "ProductAdapter/DRFolderListing.h"
#include "ProductAdapter/DRListRowData.h"
#include "ProductAdapter/DRRecordName.h"
#include "TarskBased/TarskTime.h"

using namespace NORV;

namespace {

using Item = CRecordingTreeCtrl::Item;
using Row = CRecordingListCtrl::Row;
using Names = std::vector<std::string>;

// A day is 24 hours of ticks, so DaysAgo(5) is now minus 5·24·kTicksPerHour in the system's
// file-time ticks.
unsigned long long DaysAgo(unsigned long long days)
{
    unsigned long long now = 0;
    GetSystemTime2FileTime(&now);
    return now - days * 24 * kTicksPerHour;
}

// Copies at most N-1 bytes and zero-fills the rest, so the field always ends in a zero:
// "abcdefghij" in a char[8] keeps "abcdefg".
template <size_t N>
void Put(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// disk / Photos { a.jpg, b.JPG, myjpgfile.txt, Trip { c.png }, Empty { Deep { d.mp4 } } }
class FileSearchTest : public CAdapterScanTest {
protected:
    // Rebuild runs after every record is added, so the views show the whole tree. Photos then
    // holds all five files through its sub-folders.
    void SetUp() override
    {
        CAdapterScanTest::SetUp();
        m_disk = m_store.Add(-1, kDRFileTypeDevice, "disk");
        m_photos = m_store.Add(m_disk, kDRFileTypeFolder, "Photos");
        AddFile(m_photos, "a.jpg", 102400, CalendarTime(2024, 5, 6, 7, 8, 9));
        m_bigJpg = AddFile(m_photos, "b.JPG", 10485760, CalendarTime(2024, 5, 7));
        AddFile(m_photos, "myjpgfile.txt", 5, CalendarTime(2023, 1, 1));
        m_trip = m_store.Add(m_photos, kDRFileTypeFolder, "Trip");
        m_png = AddFile(m_trip, "c.png", 2048, CalendarTime(2022, 2, 2));
        m_empty = m_store.Add(m_photos, kDRFileTypeFolder, "Empty");
        const long long deep = m_store.Add(m_empty, kDRFileTypeFolder, "Deep");
        AddFile(deep, "d.mp4", 200000000, CalendarTime(2021, 3, 3));
        Rebuild(m_store);
    }

    long long AddFile(long long parent, const std::string& name, unsigned long long size, tagDRVTIME_ modified)
    {
        const long long id = m_store.Add(parent, kDRFileTypeFile, name, size);
        // A time whose year is 0 stands for "no time" and is stored as 0 ticks.
        m_store.Get(id)->SetModifyTime(modified.year ? TicksOf(modified) : 0);
        return id;
    }

    // Tree labels carry the file count below each node: "disk(5Files)" and "Photos(5Files)".
    Item* Photos() { return m_views.pathTree.Find({"disk(5Files)", "Photos(5Files)"}); }

    std::vector<std::string> ListedNames() const
    {
        std::vector<std::string> names = m_views.list.Column(0);
        std::sort(names.begin(), names.end());
        return names;
    }

    // The list is cleared first, since each search adds rows to what is already there. The path is
    // the text the rows show in their path column.
    std::vector<std::string> Search(const tagFINDFILES_PARA_& criteria, const std::string& path = "disk/Photos")
    {
        DeleteAllListItems(&m_views.list, 0, kListTypeFiles);
        EXPECT_EQ(FindFiles(criteria, Photos(), path, &m_views.pathTree, &m_views.list, 1, m_adapter.Get()), 0);
        return ListedNames();
    }

    // The custom band is fixed at 1000 to 3000 bytes, so kFilterSizeRange keeps only c.png at
    // 2048.
    std::vector<std::string> Filter(uint32_t flags, const std::string& text = std::string(), tagDRVTIME_ start = {},
                                    tagDRVTIME_ end = {})
    {
        tagFINDFILES_PARA_INNEW_ criteria;
        criteria.flags = flags;
        criteria.startDate = start;
        criteria.endDate = end;
        criteria.smallestSize = 1000;
        criteria.largestSize = 3000;
        Put(criteria.text, text);
        DeleteAllListItems(&m_views.list, 0, kListTypeFiles);
        EXPECT_EQ(FindFilesNew(criteria, Photos(), "disk/Photos", &m_views.pathTree, &m_views.list, 1, m_adapter.Get()),
                  0);
        return ListedNames();
    }

    // When the name is missing, records a failure and hands back a static empty row, so the caller
    // can still read its columns.
    const Row& RowNamed(const std::string& name) const
    {
        for (const Row& row : m_views.list.Rows())
            if (row.columns[0] == name) return row;
        static const Row none;
        ADD_FAILURE() << "no row " << name;
        return none;
    }

    CHandFilledStore m_store;
    long long m_disk = 0, m_photos = 0, m_trip = 0, m_empty = 0, m_bigJpg = 0, m_png = 0;
};

}  // namespace

// A value counts only when its by-flag is 1. With smallest 102400 switched on, a.jpg at exactly
// 102400 stays while c.png at 2048 goes. The combined case keeps a.jpg (102400 bytes, 2024) and
// myjpgfile.txt (5 bytes, dated on the start day) but drops b.JPG for its size.
TEST_F(FileSearchTest, SearchTestsEverySwitchedOnCriterion)
{
    struct Case {
        const char* why;
        const char* name;
        uint32_t byName;
        uint64_t smallest, largest;
        uint32_t bySmallest, byLargest;
        tagDRVTIME_ start, end;
        uint32_t byStart, byEnd;
        Names expected;
    };
    // clang-format off
    const Case kCases[] = {
        {"no switch lists every file, sub-folders included", "", 0, 0, 0, 0, 0, {}, {}, 0, 0,
         {"a.jpg", "b.JPG", "c.png", "d.mp4", "myjpgfile.txt"}},
        {"name text in any case, anywhere in the name", "JPG", 1, 0, 0, 0, 0, {}, {}, 0, 0,
         {"a.jpg", "b.JPG", "myjpgfile.txt"}},
        {"a name text longer than the name never matches", "xa.jpg", 1, 0, 0, 0, 0, {}, {}, 0, 0, {}},
        {"empty name text matches every name", "", 1, 0, 0, 0, 0, {}, {}, 0, 0,
         {"a.jpg", "b.JPG", "c.png", "d.mp4", "myjpgfile.txt"}},
        {"smallest size is inclusive", "", 0, 102400, 0, 1, 0, {}, {}, 0, 0, {"a.jpg", "b.JPG", "d.mp4"}},
        {"largest size is inclusive", "", 0, 0, 102400, 0, 1, {}, {}, 0, 0, {"a.jpg", "c.png", "myjpgfile.txt"}},
        {"end date is inclusive", "", 0, 0, 0, 0, 0, {}, CalendarTime(2024, 5, 6, 7, 8, 9), 0, 1,
         {"a.jpg", "c.png", "d.mp4", "myjpgfile.txt"}},
        {"start date is inclusive", "", 0, 0, 0, 0, 0, CalendarTime(2024, 5, 6, 7, 8, 9), {}, 1, 0, {"a.jpg", "b.JPG"}},
        {"criteria combine", "jpg", 1, 0, 200000, 0, 1, CalendarTime(2023, 1, 1), {}, 1, 0, {"a.jpg", "myjpgfile.txt"}},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagFINDFILES_PARA_ criteria;
        Put(criteria.name, c.name);
        criteria.byName = c.byName;
        criteria.smallestSize = c.smallest;
        criteria.largestSize = c.largest;
        criteria.bySmallestSize = c.bySmallest;
        criteria.byLargestSize = c.byLargest;
        criteria.startDate = c.start;
        criteria.endDate = c.end;
        criteria.byStartDate = c.byStart;
        criteria.byEndDate = c.byEnd;
        // The expected names are sorted, as ListedNames sorts them, so the order in the list does
        // not matter.
        EXPECT_EQ(Search(criteria), c.expected);
    }
}

// Only c.png gets an access time in 2030 and a creation time in 2010; its modification time stays
// in 2022. A start of 2025 therefore keeps it only when access time is the chosen kind, and kind 0
// falls back to modification time.
TEST_F(FileSearchTest, DatesApplyToTheChosenTime)
{
    // Finds c.png's record by walking every store id and comparing its UTF-8 name.
    for (long long id = 0; id < m_store.store->GetItemCount(); ++id) {
        CDRRefPtr<IDRFileInfo> record = m_store.Get(id);
        if (record && RecordNameUtf8(record.Get()) == "c.png") {
            record->SetAccessTime(TicksOf(2030, 1, 1));
            record->SetCreateTime(TicksOf(2010, 1, 1));
        }
    }
    struct Case {
        const char* why;
        uint32_t timeKind;
        bool found;
    };
    const Case kCases[] = {{"access time", kSearchAccessTime, true},
                           {"creation time", kSearchCreateTime, false},
                           {"any other kind: modification time", 0, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagFINDFILES_PARA_ criteria;
        criteria.timeKind = c.timeKind;
        criteria.startDate = CalendarTime(2025, 1, 1);
        criteria.byStartDate = 1;
        const Names names = Search(criteria);
        EXPECT_EQ(std::count(names.begin(), names.end(), "c.png"), c.found ? 1 : 0);
    }
}

// The trailing blanks of the given path are trimmed in column 4. Column 3 is the modification time
// and column 2 the size, with 102400 bytes shown as "100.00 KB". Column 1 is the extension as
// written, and rows start unchecked.
TEST_F(FileSearchTest, RowsCarryTheFileAndTheTrimmedPath)
{
    tagFINDFILES_PARA_ criteria;
    Put(criteria.name, "a.jpg");
    criteria.byName = 1;
    Search(criteria, "Disk/Photos  ");
    ASSERT_EQ(m_views.list.Rows().size(), 1u);
    const Row& row = m_views.list.Rows()[0];
    EXPECT_EQ(row.columns[4], "Disk/Photos");
    EXPECT_EQ(row.columns[3], "2024-05-06 07:08:09");
    EXPECT_EQ(row.columns[2], "100.00 KB");
    EXPECT_EQ(row.columns[1], "jpg");
    EXPECT_EQ(row.check, 0);
    // The row's data is a tagLIST_ROW_DATA whose file id leads back through the adapter to the
    // record. The reference GetFileInfo returns is adopted, so it is released here.
    const auto& record = *static_cast<tagLIST_ROW_DATA*>(row.data);
    CDRRefPtr<IDRFileInfo> file = CDRRefPtr<IDRFileInfo>::Adopt(
        m_adapter->GetFileInfo(static_cast<unsigned long long>(ListRowFileId(record, true))));
    ASSERT_TRUE(file);
    EXPECT_EQ(RecordNameUtf8(file.Get()), "a.jpg");
    EXPECT_EQ(ListRowPosition(record, true), 0u);
    EXPECT_EQ(m_views.list.GetFileItems(), 1u) << "the page shows the total of what was found";
    EXPECT_EQ(m_views.list.GetAllFileSize(), 102400u);

    // Filter rows are filled as search rows are: type column, totals of files only.
    Filter(kFilterPictures);
    EXPECT_EQ(RowNamed("a.jpg").columns[1], "jpg");
    EXPECT_EQ(RowNamed("b.JPG").columns[1], "JPG");
    // Pictures are a.jpg, b.JPG and c.png, three files, and the total size is checked against the
    // sum of their records' sizes.
    EXPECT_EQ(m_views.list.GetFileItems(), 3u);
    unsigned long long bytes = 0;
    for (const Row& row : m_views.list.Rows()) {
        const auto& data = *static_cast<tagLIST_ROW_DATA*>(row.data);
        bytes += CDRRefPtr<IDRFileInfo>::Adopt(
                     m_adapter->GetFileInfo(static_cast<unsigned long long>(ListRowFileId(data, true))))
                     ->GetFileSize();
    }
    EXPECT_EQ(m_views.list.GetAllFileSize(), bytes);

    // byName is still 1 from above, so only the name changes.
    Put(criteria.name, "d.mp4");
    Search(criteria, "Disk/Photos");
    ASSERT_EQ(m_views.list.Rows().size(), 1u);
    // Empty holds no file of its own, yet the walk still descends through it to Deep.
    EXPECT_EQ(m_views.list.Rows()[0].columns[4], "Disk/Photos/Empty/Deep")
        << "a folder without files still leads to its sub-folders";
}

// Trailing white space is cut, but the first character always stays: "   " becomes " ", while
// leading blanks inside "  a " are kept.
TEST_F(FileSearchTest, TrimRightKeepsTheFirstCharacter)
{
    struct Case {
        const char* why;
        std::string in, out;
    };
    const Case kCases[] = {
        {"trailing blanks", "Disk/Photos  ", "Disk/Photos"},
        {"every kind of white space", "a\t\n\v\f\r ", "a"},
        {"one character stays", " ", " "},
        {"white space keeps its first character", "   ", " "},
        {"white space after the first character only stays", "x", "x"},
        {"leading white space stays", "  a ", "  a"},
        {"empty", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(trimRight(c.in), c.out);
    }
}

// CompareTime answers -1, 0 or 1 from year down to second; CompareTimeEx with its arguments
// swapped must give the negation.
TEST(FileSearchTime, CompareTimeWalksTheFieldsInOrder)
{
    struct Case {
        const char* why;
        tagDRVTIME_ a, b;
        int expected;
    };
    const Case kCases[] = {
        {"equal", CalendarTime(2024, 5, 6, 7, 8, 9), CalendarTime(2024, 5, 6, 7, 8, 9), 0},
        {"year decides first", CalendarTime(2025, 1, 1), CalendarTime(2024, 12, 31, 23, 59, 59), 1},
        {"month", CalendarTime(2024, 4, 30), CalendarTime(2024, 5, 1), -1},
        {"second", CalendarTime(2024, 5, 6, 7, 8, 10), CalendarTime(2024, 5, 6, 7, 8, 9), 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CompareTime(c.a, c.b), c.expected);
        EXPECT_EQ(CompareTimeEx(c.b, c.a), -c.expected);
    }
}

// Each extension maps to one category bit, and unknown ones such as "qqqq" or "zip" fall to other
// types. Without a type manager even "jpg" does.
TEST(FileSearchCategory, ClassesAndDocumentExtensionsGiveTheirBits)
{
    CDRRefPtr<IDRFileTypeMgr> types = CDRRefPtr<IDRFileTypeMgr>::Adopt(CreateFileTypeMgr());
    ASSERT_TRUE(types);
    struct Case {
        const char* extension;
        uint32_t bits;
    };
    // clang-format off
    const Case kCases[] = {
        {"jpg", kFilterPictures},
        {"mp4", kFilterVideo},
        {"mp3", kFilterAudio},
        {"pdf", kFilterPdf},
        {"docx", kFilterTextDocuments},
        {"doc", kFilterTextDocuments},
        {"pptx", kFilterSlideShows},
        {"xls", kFilterSpreadsheets},
        {"zip", kFilterOtherTypes},
        {"qqqq", kFilterOtherTypes},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.extension);
        // The type id is built from the extension text alone.
        EXPECT_EQ(FilterCategoryBits(MakeFileTypeId(c.extension), types.Get()), c.bits);
    }
    EXPECT_EQ(FilterCategoryBits(MakeFileTypeId("jpg"), nullptr), kFilterOtherTypes);
}

// Neighbouring bands share their bounds: 102400 passes both "to 100K" and "100K to 10M", and
// 10485760 passes both "100K to 10M" and "10M to 100M". When a category and a band are both set, a
// file must pass each.
TEST_F(FileSearchTest, FilterTestsCategorySizeAndTime)
{
    struct Case {
        const char* why;
        uint32_t flags;
        Names expected;
    };
    const Case kCases[] = {
        {"pictures, upper-case extensions included", kFilterPictures, {"a.jpg", "b.JPG", "c.png"}},
        {"video", kFilterVideo, {"d.mp4"}},
        {"size at most 100 KiB: the bound belongs to it", kFilterSizeTo100K, {"a.jpg", "c.png", "myjpgfile.txt"}},
        {"102400 passes both neighbouring bands", kFilterSize100KTo10M, {"a.jpg", "b.JPG"}},
        {"10485760 passes both neighbouring bands", kFilterSize10MTo100M, {"b.JPG"}},
        {"custom size range", kFilterSizeRange, {"c.png"}},
        {"a category and a band must both pass", kFilterPictures | kFilterSizeTo100K, {"a.jpg", "c.png"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Filter(c.flags), c.expected);
    }
}

// kFilterOtherTypes lists no folder. Only kFilterFolders lists the four folders, each row pointing
// at its tree item.
TEST_F(FileSearchTest, FilterListsFoldersAsFoldersOnlyWhenAskedFor)
{
    EXPECT_EQ(Filter(kFilterOtherTypes), (Names{"myjpgfile.txt"})) << "a folder is not a file of another type";

    EXPECT_EQ(Filter(kFilterFolders), (Names{"Deep", "Empty", "Photos", "Trip"}));
    const Row& trip = RowNamed("Trip");
    const auto& record = *static_cast<tagLIST_ROW_DATA*>(trip.data);
    Item* tripItem = m_views.pathTree.Find({"disk(5Files)", "Photos(5Files)", "Trip(1Files)"});
    EXPECT_EQ(record.item, tripItem) << "the row opens the folder";
    EXPECT_EQ(ListRowFileId(record, true), m_trip);
    // A folder row shows the folder icon, a single blank in the size column, and a path that ends
    // in the folder's own name.
    EXPECT_EQ(trip.image, CDRProductAdapter::m_iFolderIcon);
    EXPECT_EQ(trip.columns[2], " ");
    EXPECT_EQ(trip.columns[4], "disk/Photos/Trip");
}

// c.png moves to five days ago and b.JPG loses its time. With a category set, the record without a
// time passes every window, while the date range alone skips it. a.jpg falls inside a range that
// starts at its time but outside one that ends there.
TEST_F(FileSearchTest, FilterTimeWindows)
{
    m_store.Get(m_png)->SetModifyTime(DaysAgo(5));
    m_store.Get(m_bigJpg)->SetModifyTime(0);
    struct Case {
        const char* why;
        uint32_t flags;
        tagDRVTIME_ start, end;
        Names expected;
    };
    // clang-format off
    const Case kCases[] = {
        {"last week: the recent file and the one without a time", kFilterPictures | kFilterLastWeek, {}, {},
         {"b.JPG", "c.png"}},
        {"last 3 days", kFilterPictures | kFilterLast3Days, {}, {}, {"b.JPG"}},
        {"last month", kFilterPictures | kFilterLastMonth, {}, {}, {"b.JPG", "c.png"}},
        {"custom range: the start is inclusive", kFilterPictures | kFilterDateRange, CalendarTime(2024, 5, 6, 7, 8, 9),
         CalendarTime(2025, 1, 1), {"a.jpg", "b.JPG"}},
        {"custom range: the end is exclusive", kFilterPictures | kFilterDateRange, CalendarTime(2020, 1, 1),
         CalendarTime(2024, 5, 6, 7, 8, 9), {"b.JPG"}},
        {"custom range alone: records without a time are skipped", kFilterDateRange, CalendarTime(2000, 1, 1),
         CalendarTime(2100, 1, 1), {"a.jpg", "c.png", "d.mp4", "myjpgfile.txt"}},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Filter(c.flags, "", c.start, c.end), c.expected);
    }
}

// "*.TXT" names the extension txt and matches myjpgfile.txt whatever the case; "png" has no dot,
// so it names no extension and matches nothing.
TEST_F(FileSearchTest, FilterExtensionOfTheText)
{
    EXPECT_EQ(Filter(kFilterExtension, "*.TXT"), (Names{"myjpgfile.txt"}));
    EXPECT_EQ(Filter(kFilterExtension, "png"), Names{}) << "a text without a dot names no extension";
}

// Each of these null arguments makes the search answer -1 before any row is added.
TEST_F(FileSearchTest, BadArgumentsAnswerFailure)
{
    const tagFINDFILES_PARA_ search;
    const tagFINDFILES_PARA_INNEW_ filter;
    Item* photos = Photos();
    EXPECT_EQ(FindFiles(search, nullptr, "", &m_views.pathTree, &m_views.list, 1, m_adapter.Get()), -1);
    EXPECT_EQ(FindFiles(search, photos, "", nullptr, &m_views.list, 1, m_adapter.Get()), -1);
    EXPECT_EQ(FindFiles(search, photos, "", &m_views.pathTree, nullptr, 1, m_adapter.Get()), -1);
    EXPECT_EQ(FindFiles(search, photos, "", &m_views.pathTree, &m_views.list, 1, nullptr), -1);
    EXPECT_EQ(FindFilesNew(filter, nullptr, "", &m_views.pathTree, &m_views.list, 1, m_adapter.Get()), -1);
    EXPECT_EQ(FindFilesNew(filter, photos, "", &m_views.pathTree, nullptr, 1, m_adapter.Get()), -1);
    EXPECT_TRUE(m_views.list.Rows().empty());
}

// The stop callback answers true from its third call on. Both searches still return 0, but they
// list fewer rows than there are files.
TEST_F(FileSearchTest, WalksStopWhenAsked)
{
    int asked = 0;
    const DRSearchStop afterTwo = [&asked] { return ++asked > 2; };
    const tagFINDFILES_PARA_ search;
    ASSERT_EQ(FindFiles(search, Photos(), "", &m_views.pathTree, &m_views.list, 1, m_adapter.Get(), afterTwo), 0);
    EXPECT_LT(m_views.list.Rows().size(), 2u);
    // The call count starts again for the second search.
    asked = 0;
    DeleteAllListItems(&m_views.list, 0, kListTypeFiles);
    const tagFINDFILES_PARA_INNEW_ filter;
    ASSERT_EQ(FindFilesNew(filter, Photos(), "", &m_views.pathTree, &m_views.list, 1, m_adapter.Get(), afterTwo), 0);
    EXPECT_LT(m_views.list.Rows().size(), 3u);
}

// Each task takes its search record with the record's size; the task runs the search, and its rows
// are read once Wait returns.
TEST_F(FileSearchTest, TasksRunTheSearchesFromTheirRecords)
{
    tagFindFileShowListPara search;
    Put(search.criteria.name, "jpg");
    search.criteria.byName = 1;
    search.pItem = Photos();
    Put(search.path, "disk/Photos");
    search.pTree = &m_views.pathTree;
    search.pList = &m_views.list;
    CDRRefPtr<IDRTaskCtrl> task =
        CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->StartTask(&search, sizeof(search), kTaskFindFile));
    ASSERT_TRUE(task);
    ASSERT_TRUE(task->Wait(kTarskInfinite));
    EXPECT_EQ(task->GetState(), kTaskFinished);
    EXPECT_EQ(ListedNames(), (Names{"a.jpg", "b.JPG", "myjpgfile.txt"}));

    DeleteAllListItems(&m_views.list, 0, kListTypeFiles);
    tagFindFileNewShowListPara filter;
    filter.criteria.flags = kFilterVideo;
    filter.pItem = Photos();
    filter.pTree = &m_views.pathTree;
    filter.pList = &m_views.list;
    task = CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->StartTask(&filter, sizeof(filter), kTaskFindFileNew));
    ASSERT_TRUE(task);
    ASSERT_TRUE(task->Wait(kTarskInfinite));
    EXPECT_EQ(ListedNames(), (Names{"d.mp4"}));

    // A size one byte short of the record is refused, and no task comes back.
    EXPECT_FALSE(m_adapter->StartTask(&search, sizeof(search) - 1, kTaskFindFile))
        << "a record without its whole path text is refused";
    EXPECT_FALSE(m_adapter->StartTask(&filter, sizeof(filter) - 1, kTaskFindFileNew));
}

// The list reports its first row before the stop is asked for and is only resumed after it. The
// walk checks the stop before the next file, so exactly one row is left.
TEST_F(FileSearchTest, AStoppedSearchTaskEndsItsWalkAtTheNextFile)
{
    CHoldingListCtrl list;
    tagFindFileShowListPara search;
    search.pItem = Photos();
    search.pTree = &m_views.pathTree;
    search.pList = &list;
    CDRRefPtr<IDRTaskCtrl> task =
        CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->StartTask(&search, sizeof(search), kTaskFindFile));
    ASSERT_TRUE(task);
    list.WaitForFirstRow();
    m_adapter->StopTask(kTaskFindFile);
    list.resume = true;
    ASSERT_TRUE(task->Wait(kTarskInfinite));
    EXPECT_EQ(list.Rows().size(), 1u);
    // Clears the holding list's rows before the list goes out of scope.
    DeleteAllListItems(&list, 0, kListTypeFiles);
}
