// The list model as the engine uses it, over hand-built row records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ListRowRecord.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "ResultColumns.h"

namespace {

// An engine column no row of the column table takes, however many it grows to.
constexpr int kUnlistedEngineColumn = 64;

// Inserts rows the way the engine does, through a tagLISTITEM carrying the name and a pointer to a
// caller-owned row record.
class ListContractTest : public ::testing::Test {
protected:
    int Append(const char* name, tagLIST_ROW_DATA* record)
    {
        tagLISTITEM item;
        item.mask = kListItemMask;
        item.iItem = 0;  // the model appends whatever this says
        item.pszText = const_cast<char*>(name);
        item.lParam = record;
        return m_list.InsertItem(&item);
    }

    QListModelCommon m_list;
    // Records the rows point at. They outlive every row because they belong to the fixture, as the
    // model does.
    tagLIST_ROW_DATA m_records[4];
};

TEST_F(ListContractTest, InsertAppendsWhateverTheRowSays)
{
    // Each insert returns the index of the new last row, not the iItem of 0 it was given. A null
    // record is still appended.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Append("x", &m_records[i]), i);
    EXPECT_EQ(Append("five", nullptr), 4);
    EXPECT_EQ(m_list.GetItemCount(), 5);
    // The index-and-text overload only echoes the index back and adds no row.
    EXPECT_EQ(m_list.InsertItem(9, const_cast<char*>("ignored")), 9);
    EXPECT_EQ(m_list.GetItemCount(), 5);
}

TEST_F(ListContractTest, GetNextItemPassesTheEnd)
{
    for (int i = 0; i < 3; ++i) Append("x", &m_records[i]);
    // The next item is simply the given row plus one, with 3 rows and for either flag. 5 gives 6,
    // past the end.
    EXPECT_EQ(m_list.GetNextItem(5, 0), 6);
    EXPECT_EQ(m_list.GetNextItem(2, 2), 3);
}

TEST_F(ListContractTest, GetItemTextCopiesOnlyWhatFitsWithoutTerminator)
{
    Append("0123456789", &m_records[0]);
    struct Case {
        const char* why;
        int column;
        int size;
        int result;
        std::string copied;
    };
    // Text is copied only when the size is at least the text's length. "0123456789" with size 10
    // copies all ten characters and returns 1, while size 9 copies nothing and returns 0. A column
    // outside the table returns 1 but copies nothing.
    const Case kCases[] = {
        {"size equal to the length", kListColumnName, 10, 1, "0123456789"},
        {"one less", kListColumnName, 9, 0, ""},
        {"a column outside the table is empty", kUnlistedEngineColumn, 10, 1, ""},
        {"negative size counts as 0", kListColumnName, -1, 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        char buffer[16];
        // The buffer is prefilled with '#', so any byte written past the copied text, a terminator
        // included, would show.
        std::memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(m_list.GetItemText(0, c.column, buffer, c.size), c.result);
        EXPECT_EQ(std::string(buffer, c.copied.size()), c.copied);
        EXPECT_EQ(buffer[c.copied.size()], '#') << "no terminator written";
    }
    // A null buffer returns 0, for an existing row and a missing one alike.
    EXPECT_EQ(m_list.GetItemText(0, 0, nullptr, 10), 0);
    EXPECT_EQ(m_list.GetItemText(1, 0, nullptr, 10), 0);
}

TEST_F(ListContractTest, SetItemTextIgnoresColumnsOutsideTheTable)
{
    Append("name", &m_records[0]);
    // An existing row reports success even for a column outside the table. A missing row reports
    // 0.
    EXPECT_EQ(m_list.SetItemText(0, kUnlistedEngineColumn, const_cast<char*>("x")), 1);
    EXPECT_EQ(m_list.SetItemText(0, kListColumnSize, const_cast<char*>("1.5 MB")), 1);
    EXPECT_EQ(m_list.SetItemText(3, kListColumnSize, const_cast<char*>("x")), 0);
    EXPECT_EQ(m_list.data(m_list.index(0), QListModelCommon::kRoleSize).toString(), QStringLiteral("1.5 MB"));
    // Column texts are read back through their own roles. The display role gives nothing.
    EXPECT_FALSE(m_list.data(m_list.index(0), Qt::DisplayRole).isValid());
}

TEST_F(ListContractTest, SetItemDataWithNullKeepsTheRecord)
{
    Append("name", &m_records[0]);
    // Setting null data returns 1 but leaves the old record in place. A negative row returns 0.
    EXPECT_EQ(m_list.SetItemData(0, nullptr), 1);
    EXPECT_EQ(m_list.GetItemData(0), &m_records[0]);
    EXPECT_EQ(m_list.SetItemData(0, &m_records[1]), 1);
    EXPECT_EQ(m_list.GetItemData(0), &m_records[1]);
    EXPECT_EQ(m_list.SetItemData(-1, &m_records[1]), 0);
}

TEST_F(ListContractTest, SetCheckCodesAndTheResyncRules)
{
    struct Case {
        const char* why;
        int shownBefore;
        int recordBefore;
        E_ITEM_CHECK_STATE code;
        int shownAfter;
        int recordAfter;
    };
    // Codes 0 to 2 write the same state to the drawn check and the record. Code 3 leaves the
    // record alone and draws from it: record 0 clears the drawing, record 2 draws it checked, and
    // record 1 keeps whatever was drawn. Codes 4 and 5 change only the drawing.
    const Case kCases[] = {
        {"0 writes both", 2, 2, kItemUnchecked, 0, 0},
        {"1 writes both", 0, 0, kItemPartlyChecked, 1, 1},
        {"2 writes both", 0, 0, kItemChecked, 2, 2},
        {"3: shown 2, record 0 clears the drawing", 2, 0, kItemSyncShown, 0, 0},
        {"3: shown 2, record 1 keeps it", 2, 1, kItemSyncShown, 2, 1},
        {"3: shown 0, record 2 draws it", 0, 2, kItemSyncShown, 2, 2},
        {"3: shown 1, record 0 clears it", 1, 0, kItemSyncShown, 0, 0},
        {"3: shown 1, record 1 keeps it", 1, 1, kItemSyncShown, 1, 1},
        {"4 draws only", 0, 0, kItemShowChecked, 2, 0},
        {"5 draws only", 2, 2, kItemShowUnchecked, 0, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        QListModelCommon list;
        tagLIST_ROW_DATA record;
        // The low 29 bits of the record's first field must keep 0x1234 whatever check state is
        // written, as checked below.
        record.first = 0x1234;  // the engine's low bits must survive
        tagLISTITEM item;
        item.lParam = &record;
        list.InsertItem(&item);
        list.SetCheck(0, static_cast<E_ITEM_CHECK_STATE>(c.shownBefore));
        SetRowRecordCheck(&record, c.recordBefore);
        EXPECT_EQ(list.SetCheck(0, c.code), 1);
        EXPECT_EQ(list.data(list.index(0), QListModelCommon::kRoleCheck).toInt(), c.shownAfter);
        EXPECT_EQ(list.GetCheck(0), c.recordAfter);
        EXPECT_EQ(record.first & 0x1FFFFFFF, 0x1234u);
    }
    QListModelCommon list;
    list.InsertItem(std::make_unique<tagLISTITEM>().get());
    // A row whose item carried no record, or a row that does not exist, makes SetCheck return 0.
    EXPECT_EQ(list.SetCheck(0, kItemChecked), 0) << "a row without a record";
    EXPECT_EQ(list.SetCheck(1, kItemChecked), 0) << "no such row";
}

TEST_F(ListContractTest, SetCheckExWritesTheRecordAndDrawsCheckedForAnyState)
{
    Append("name", &m_records[0]);
    // SetCheckEx stores the state as given, partly checked here, but draws any non-zero state as
    // checked (2).
    EXPECT_EQ(m_list.SetCheckEx(0, kItemPartlyChecked), 1);
    EXPECT_EQ(m_list.GetCheck(0), 1);
    EXPECT_EQ(m_list.data(m_list.index(0), QListModelCommon::kRoleCheck).toInt(), 2);
    EXPECT_EQ(m_list.SetCheckEx(0, kItemUnchecked), 1);
    EXPECT_EQ(m_list.data(m_list.index(0), QListModelCommon::kRoleCheck).toInt(), 0);
}

TEST_F(ListContractTest, RolesHeadersAndCounters)
{
    Append("name", &m_records[0]);
    EXPECT_EQ(m_list.columnCount(), kResultColumns);
    EXPECT_EQ(m_list.data(m_list.index(0), QListModelCommon::kRoleName).toString(), QStringLiteral("name"));
    EXPECT_FALSE(m_list.data(m_list.index(1), QListModelCommon::kRoleName).isValid());
    EXPECT_EQ(m_list.headerData(kResultColumnName, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8("文件名字"));
    EXPECT_FALSE(m_list.headerData(kResultColumnName, Qt::Vertical, Qt::DisplayRole).isValid());
    m_list.SetFileItems(3);
    m_list.SetFolderItems(2);
    m_list.SetAllFileSize(1ull << 33);
    // Clearing the rows returns 1, but the file and size counters are kept.
    EXPECT_EQ(m_list.DeleteAllItems(), 1);
    EXPECT_EQ(m_list.GetItemCount(), 0);
    EXPECT_EQ(m_list.GetFileItems(), 3u) << "the engine zeroes the counters itself";
    EXPECT_EQ(m_list.GetAllFileSize(), 1ull << 33);
    EXPECT_EQ(m_list.GetSelectedCount(), 0);
    // The selected count follows m_nSelectItem: it is 0 as built and 1 once a row index of 0 is
    // set.
    m_list.m_nSelectItem = 0;
    EXPECT_EQ(m_list.GetSelectedCount(), 1);
}

TEST_F(ListContractTest, PathSortOnlyWhenAllowedAndNothingForOneRow)
{
    Append("b", &m_records[0]);
    m_list.SetItemText(0, kListColumnPath, const_cast<char*>("/z"));
    Append("a", &m_records[1]);
    m_list.SetItemText(1, kListColumnPath, const_cast<char*>("/a"));
    int changes = 0;
    QObject::connect(&m_list, &QAbstractItemModel::dataChanged, [&] { ++changes; });
    // Sorting by the path column is ignored until m_bSortPath is set. Then "/a" moves to row 0
    // with one dataChanged emission, and a single row emits nothing.
    m_list.sort(kResultColumnPath, Qt::AscendingOrder);
    EXPECT_EQ(m_list.GetItemData(0), &m_records[0]) << "path sort not allowed";
    EXPECT_EQ(changes, 0);
    m_list.m_bSortPath = true;
    m_list.sort(kResultColumnPath, Qt::AscendingOrder);
    EXPECT_EQ(m_list.GetItemData(0), &m_records[1]);
    EXPECT_EQ(changes, 1);
    m_list.DeleteItem(1);
    m_list.sort(kResultColumnPath, Qt::DescendingOrder);
    EXPECT_EQ(changes, 1) << "one row: nothing emitted";
}

}  // namespace
