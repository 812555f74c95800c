// The result column table: every column complete, the engine's columns
// landing in the model's, and each column's orders over a small set of keys.
#include "ResultColumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ListRowRecord.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"

namespace {

struct Row {
    std::string label;
    tagListRowKey key;
};

tagListRowKey Key(bool hasRecord, bool isFile, const char* name, const char* type, unsigned long long size,
                  uint64_t modified, const char* date, const char* path)
{
    tagListRowKey key;
    key.hasRecord = hasRecord;
    key.isFile = isFile;
    key.name = QString::fromUtf8(name);
    key.type = QString::fromUtf8(type);
    key.sizeBytes = size;
    key.modified = modified;
    key.dateText = QString::fromUtf8(date);
    key.path = QString::fromUtf8(path);
    return key;
}

// Non-files between the files, so each order has to lift them to the top.
std::vector<Row> Fixture()
{
    return {
        {"f1", Key(true, true, "b", "txt", 100, 30, "2021-1-1 0:0:0", "/c")},
        {"folder", Key(true, false, "m", "", 0, 0, "", "/b")},
        {"f2", Key(true, true, "c", "jpg", 300, 20, "2020-1-2 0:0:0", "/a")},
        {"bare", Key(false, false, "k", "", 0, 0, "", "/e")},
        {"f3", Key(true, true, "a", "png", 200, 10, "2019-5-5 0:0:0", "/d")},
    };
}

std::vector<std::string> SortedBy(ListRowLess less)
{
    std::vector<Row> rows = Fixture();
    std::stable_sort(rows.begin(), rows.end(), [less](const Row& a, const Row& b) { return less(a.key, b.key); });
    std::vector<std::string> labels;
    for (const Row& row : rows) labels.push_back(row.label);
    return labels;
}

TEST(ResultColumnsTest, EachColumnOrdersFilesAfterNonFilesBothWays)
{
    struct Case {
        eResultColumn column;
        std::vector<std::string> ascending;
        std::vector<std::string> descending;
    };
    // Name and path order the non-files among themselves too; the other columns keep them as they came.
    const Case kCases[] = {
        {kResultColumnName, {"bare", "folder", "f3", "f1", "f2"}, {"folder", "bare", "f2", "f1", "f3"}},
        {kResultColumnType, {"folder", "bare", "f2", "f3", "f1"}, {"folder", "bare", "f1", "f3", "f2"}},
        {kResultColumnSize, {"folder", "bare", "f1", "f3", "f2"}, {"folder", "bare", "f2", "f3", "f1"}},
        {kResultColumnDate, {"folder", "bare", "f3", "f2", "f1"}, {"folder", "bare", "f1", "f2", "f3"}},
        {kResultColumnPath, {"folder", "bare", "f2", "f1", "f3"}, {"bare", "folder", "f3", "f1", "f2"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.column);
        const ResultColumn* column = ResultColumnAt(c.column);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(SortedBy(column->ascending), c.ascending);
        EXPECT_EQ(SortedBy(column->descending), c.descending);
    }
}

TEST(ResultColumnsTest, EveryColumnHasTitlesOrdersAndOneColumnTakesTheRest)
{
    int stretched = 0;
    int searchStretched = 0;
    for (int c = 0; c < kResultColumns; ++c) {
        SCOPED_TRACE(c);
        const ResultColumn* column = ResultColumnAt(c);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->column, c) << "the table is in column order";
        for (const char* title : {column->title, column->modelTitle, column->emptyTitle})
            EXPECT_FALSE(QString::fromUtf8(title).trimmed().isEmpty());
        EXPECT_GE(column->width, 0);
        EXPECT_GE(column->searchWidth, 0);
        stretched += column->width == 0;
        searchStretched += column->searchWidth == 0;
        EXPECT_NE(column->ascending, nullptr);
        EXPECT_NE(column->descending, nullptr);
    }
    EXPECT_EQ(stretched, 1);
    EXPECT_EQ(searchStretched, 1);
    EXPECT_EQ(ResultColumnAt(-1), nullptr);
    EXPECT_EQ(ResultColumnAt(kResultColumns), nullptr);
}

// What the engine writes in each of its columns is read back from it and
// shown in the column the table maps it to, under that column's title.
TEST(ResultColumnsTest, EachEngineColumnIsOneModelColumn)
{
    QListModelCommon list;
    tagLIST_ROW_DATA record{};
    tagLISTITEM item;
    item.mask = kListItemMask;
    item.pszText = const_cast<char*>("");
    item.lParam = &record;
    ASSERT_EQ(list.InsertItem(&item), 0);
    EXPECT_EQ(list.columnCount(), kResultColumns);
    std::set<int> shown;
    for (int engine : {kListColumnName, kListColumnType, kListColumnSize, kListColumnDate, kListColumnPath}) {
        SCOPED_TRACE(engine);
        const int column = ResultColumnOfEngine(engine);
        ASSERT_NE(ResultColumnAt(column), nullptr);
        EXPECT_EQ(ResultColumnAt(column)->engineColumn, engine);
        shown.insert(column);
        std::string text = "text " + std::to_string(engine);
        ASSERT_EQ(list.SetItemText(0, engine, text.data()), 1);
        char back[32] = {};
        EXPECT_EQ(list.GetItemText(0, engine, back, sizeof back), 1);
        EXPECT_EQ(std::string(back), text);
        EXPECT_EQ(list.index(0, column).data(ResultColumnRole(column)).toString().toStdString(), text);
        EXPECT_EQ(ResultColumnText(list.index(0, column)).toStdString(), text);
        EXPECT_EQ(list.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                  QString::fromUtf8(ResultColumnAt(column)->modelTitle));
    }
    // Each model column shows an engine column of its own: one that shows
    // none is named, whether it is new or two engine columns share another.
    for (int column = 0; column < kResultColumns; ++column)
        EXPECT_EQ(shown.count(column), 1u)
            << "model column " << column << " (" << ResultColumnAt(column)->modelTitle << ") shows no engine column";
    EXPECT_EQ(ResultColumnOfEngine(kListColumnPath + 1), -1);
}

}  // namespace
