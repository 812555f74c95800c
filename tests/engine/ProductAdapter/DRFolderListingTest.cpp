/*
 * Checks how tree items are listed into the file list through ShowTreeChild, the adapter's listing
 * task, InsertListItem and GetFileInfoPara. Each test fills m_store with records and calls
 * Rebuild. It then finds an item of the path, deleted or file-type tree by its texts, lists it
 * into m_views.list and reads the rows back. Item texts carry a file count, as "DCIM(4Files)",
 * while column 4 holds a path of plain names. File rows carry a tagLIST_ROW_DATA record whose
 * field order follows rowLayout.
 */
#include "ProductAdapter/DRFolderListing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AdapterScanTest.h"
#include "CalendarTicks.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "HoldingListCtrl.h"
#include "ProductAdapter/DRListRowData.h"
#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "TarskBased/TarskTime.h"

using namespace NORV;

namespace {

using Item = CRecordingTreeCtrl::Item;
using Row = CRecordingListCtrl::Row;

// Fixture keeping a store of records and the ids Add gave the sample's records, so tests can
// compare them with ids read back from rows.
class FolderListingTest : public CAdapterScanTest {
protected:
    // disk / VOL / DCIM { Camera { d.png }, a.jpg, notes, x.lnk (deleted) }
    void BuildSample()
    {
        m_disk = m_store.Add(-1, kDRFileTypeDevice, "disk");
        m_volume = m_store.Add(m_disk, kDRFileTypeFileSystemRoot, "VOL");
        m_dcim = m_store.Add(m_volume, kDRFileTypeFolder, "DCIM");
        m_camera = m_store.Add(m_dcim, kDRFileTypeFolder, "Camera");
        m_store.Add(m_camera, kDRFileTypeFile, "d.png", 10);
        m_jpg = m_store.Add(m_dcim, kDRFileTypeFile, "a.jpg", 2048);
        // Only a.jpg is given a modification time; the other files show the no-time text in column
        // 3.
        m_store.Get(m_jpg)->SetModifyTime(TicksOf(2024, 5, 6, 7, 8, 9));
        m_plain = m_store.Add(m_dcim, kDRFileTypeFile, "notes", 5);
        // The last argument marks x.lnk deleted, which makes it the one file found under the
        // deleted tree.
        m_link = m_store.Add(m_dcim, kDRFileTypeFile, "x.lnk", 7, true);
        Rebuild(m_store);
    }

    // DCIM counts four files because d.png inside Camera is counted with a.jpg, notes and x.lnk;
    // disk and VOL count the same four.
    Item* DcimItem() { return m_views.pathTree.Find({"disk(4Files)", "VOL(4Files)", "DCIM(4Files)"}); }

    int List(Item* item, E_TREE_TYPE type, int rowLayout = 1)
    {
        // rowLayout is 1 by default, which puts the file id in the record's first field.
        return ShowTreeChild(item, type, m_views.Info(), rowLayout, m_adapter.Get());
    }
    const Row& RowNamed(const std::string& name)
    {
        for (const Row& row : m_views.list.Rows())
            if (row.columns[0] == name) return row;
        // On a miss a non-fatal failure is recorded and a static empty row is returned, so the
        // caller's reads stay on valid memory.
        static const Row none;
        ADD_FAILURE() << "no row " << name;
        return none;
    }
    // Meant for rows made by a listing; rows from InsertListItem hold a tagLISTNOINFOPARAM in data
    // instead.
    static const tagLIST_ROW_DATA& Record(const Row& row) { return *static_cast<tagLIST_ROW_DATA*>(row.data); }

    CHandFilledStore m_store;
    long long m_disk = 0, m_volume = 0, m_dcim = 0, m_camera = 0, m_jpg = 0, m_plain = 0, m_link = 0;
};

}  // namespace

TEST_F(FolderListingTest, SubFolderRowsComeFirstThenOneRowPerFileNewestFirst)
{
    BuildSample();
    Item* dcim = DcimItem();
    ASSERT_TRUE(dcim);
    dcim->children[0]->check = kItemChecked;
    ASSERT_EQ(List(dcim, kTreePath), 0);

    const std::vector<Row>& rows = m_views.list.Rows();
    // One sub-folder row and three file rows; d.png sits inside Camera and is not listed at this
    // level.
    ASSERT_EQ(rows.size(), 4u);
    // Sub-folders come first, then files in the reverse of the order they were added: a.jpg, notes
    // and x.lnk were added in that order.
    EXPECT_EQ(m_views.list.Column(0), (std::vector<std::string>{"Camera(1Files)", "x.lnk", "notes", "a.jpg"}));
    // Every row, the folder's too, gets the path from the volume down; the disk's name is not part
    // of it.
    EXPECT_EQ(m_views.list.Column(4), std::vector<std::string>(4, "VOL/DCIM/"));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)].indexGiven, i) << "rows are appended";
    // The counter counts file rows only: four rows, three files.
    EXPECT_EQ(m_views.list.GetFileItems(), 3u);

    const Row& folder = rows[0];
    EXPECT_EQ(folder.image, -1);
    EXPECT_EQ(folder.check, kItemChecked) << "the folder row takes its item's check state";
    EXPECT_EQ(folder.columns[1], " ");
    EXPECT_EQ(folder.columns[2], " ");
    EXPECT_EQ(folder.columns[3], " ");
    EXPECT_EQ(ListRowFileId(Record(folder), true), m_camera);
    EXPECT_EQ(Record(folder).item, dcim->children[0]);
    EXPECT_EQ(ListRowPosition(Record(folder), true), 0u);

    const Row& jpg = RowNamed("a.jpg");
    EXPECT_EQ(jpg.columns[1], "jpg");
    // 2048 bytes / 1024 gives "2.00 KB", shown with two decimals.
    EXPECT_EQ(jpg.columns[2], "2.00 KB");
    EXPECT_EQ(jpg.columns[3], "2024-05-06 07:08:09");
    EXPECT_EQ(jpg.image, 0) << "image index of a known file type";
    EXPECT_EQ(jpg.recordKind, 0);
    EXPECT_EQ(ListRowFileId(Record(jpg), true), m_jpg);
    EXPECT_EQ(Record(jpg).item, nullptr);
    // Positions count only file rows: x.lnk is 0, notes 1 and a.jpg 2, though a.jpg is the fourth
    // row.
    EXPECT_EQ(ListRowPosition(Record(jpg), true), 2u) << "third link from the head";
}

TEST_F(FolderListingTest, ColumnsOfUnusualFiles)
{
    BuildSample();
    ASSERT_EQ(List(DcimItem(), kTreePath), 0);
    const Row& plain = RowNamed("notes");
    EXPECT_EQ(plain.columns[1], " ") << "no extension";
    EXPECT_EQ(plain.columns[3], "------") << "no modification time";
    EXPECT_EQ(plain.image, -1);
    EXPECT_EQ(RowNamed("x.lnk").columns[1], "lnk");

    // With a label set for shortcuts, the extension column of the lnk file shows the label
    // instead; the label is set only around the second listing.
    SetTransString(kLabelShortcut, "Shortcut");
    ASSERT_EQ(List(DcimItem(), kTreePath), 0);
    SetTransString(kLabelShortcut, "");
    EXPECT_EQ(RowNamed("x.lnk").columns[1], "Shortcut");
    // Two listings into the same list leave three file items, not six.
    EXPECT_EQ(m_views.list.GetFileItems(), 3u) << "a second listing starts from empty counters";
}

TEST_F(FolderListingTest, RowLayoutDecidesWhereTheFileIdLies)
{
    BuildSample();
    struct Case {
        const char* why;
        int rowLayout;
        bool idFirst;
    };
    const Case kCases[] = {{"non-zero layout: id first", 1, true}, {"layout 0: id third", 0, false}};
    const uint64_t id = static_cast<uint64_t>(m_jpg);
    const uint64_t position = 2;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        ASSERT_EQ(List(DcimItem(), kTreePath, c.rowLayout), 0);
        const tagLIST_ROW_DATA& record = Record(RowNamed("a.jpg"));
        EXPECT_EQ(record.first, c.idFirst ? id : position);
        EXPECT_EQ(record.third, c.idFirst ? position : id);
    }
}

TEST_F(FolderListingTest, CheckBitOfEachFilePositionIsShownOnItsRow)
{
    const long long disk = m_store.Add(-1, kDRFileTypeDevice, "disk");
    const long long many = m_store.Add(disk, kDRFileTypeFolder, "Many");
    // 45 files, f0 to f44, all in Many, with the disk directly above it.
    for (int i = 0; i < 45; ++i) m_store.Add(many, kDRFileTypeFile, "f" + std::to_string(i) + ".txt", 1);
    Rebuild(m_store);
    Item* folder = m_views.pathTree.Find({"disk(45Files)", "Many(45Files)"});
    ASSERT_TRUE(folder);
    // The folder item's data is its tagPATH_ITEM_DATA; CheckBitsOf gives its check bits, one per
    // file position, which the test sets by hand.
    auto* data = static_cast<tagPATH_ITEM_DATA*>(folder->data);
    auto* bits = const_cast<uint8_t*>(CheckBitsOf(data->checkWord, data->checkBits));
    bits[4] = 0x80;  // position 39: bit 7 of byte 4
    ASSERT_EQ(List(folder, kTreePath), 0);
    const std::vector<Row>& rows = m_views.list.Rows();
    ASSERT_EQ(rows.size(), 45u);
    // Positions run with the rows, 0 to 44, and only position 39's bit is set, so only row 39 is
    // checked.
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ListRowPosition(Record(rows[i]), true), i);
        EXPECT_EQ(rows[i].check, i == 39 ? kItemChecked : kItemUnchecked);
    }
    // Files show last added first, so row i holds f(44 - i): row 39 holds f5.
    EXPECT_EQ(rows[39].columns[0], "f5.txt") << "the 40th link from the head";
}

TEST_F(FolderListingTest, PathsOfDeletedAndFileTypeFolders)
{
    BuildSample();
    // The deleted tree mirrors the folders above x.lnk, each counting one file, the deleted one.
    Item* mirror = m_views.deletedTree.Find({"disk(1Files)", "VOL(1Files)", "DCIM(1Files)"});
    ASSERT_TRUE(mirror);
    ASSERT_EQ(List(mirror, kTreeDeleted), 0);
    EXPECT_EQ(m_views.list.Column(0), std::vector<std::string>{"x.lnk"});
    EXPECT_EQ(m_views.list.Column(4), std::vector<std::string>{"VOL/DCIM/"}) << "the mirrored folders' names";

    Item* pictures = nullptr;
    // The file-type group between the "File Type" root and "jpg" is not named here, so the whole
    // subtree is searched and the parent's text is read from the item.
    for (Item* item : m_views.fileTypeTree.Subtree())
        if (item->text == "jpg(1Files)") pictures = item;
    ASSERT_TRUE(pictures);
    ASSERT_EQ(List(pictures, kTreeFileType), 0);
    EXPECT_EQ(m_views.list.Column(0), std::vector<std::string>{"a.jpg"});
    // File-type paths are built from item texts, counts included, joined with backslashes and
    // starting at the tree's root, unlike the slash paths of folders.
    EXPECT_EQ(m_views.list.Column(4),
              std::vector<std::string>{"File Type(4Files)\\" + pictures->parent->text + "\\jpg(1Files)\\"});
}

// A scanned partition is the top record, and the volume found on it bears
// its label again: the path names the volume once, in every tree of records.
TEST_F(FolderListingTest, PathsOfAScannedPartitionNameItsVolumeOnce)
{
    const long long drive = m_store.Add(-1, kDRFileTypeFileSystemRoot, "LOOKSVOL");
    const long long volume = m_store.Add(drive, kDRFileTypeFileSystemRoot, "LOOKSVOL");
    m_store.Add(volume, kDRFileTypeFile, "memo.docx", 10, true);
    const long long sub = m_store.Add(volume, kDRFileTypeFolder, "Sub");
    m_store.Add(sub, kDRFileTypeFile, "plan.txt", 5, true);
    Rebuild(m_store);
    struct Case {
        const char* why;
        E_TREE_TYPE type;
        std::vector<std::string> items;
        const char* file;
        const char* path;
    };
    const Case kCases[] = {
        {"a file at the volume's root", kTreePath, {"LOOKSVOL(2Files)", "LOOKSVOL(2Files)"}, "memo.docx", "LOOKSVOL/"},
        {"a file in a folder",
         kTreePath,
         {"LOOKSVOL(2Files)", "LOOKSVOL(2Files)", "Sub(1Files)"},
         "plan.txt",
         "LOOKSVOL/Sub/"},
        {"a deleted file at the volume's root",
         kTreeDeleted,
         {"LOOKSVOL(2Files)", "LOOKSVOL(2Files)"},
         "memo.docx",
         "LOOKSVOL/"},
        {"a deleted file in a folder",
         kTreeDeleted,
         {"LOOKSVOL(2Files)", "LOOKSVOL(2Files)", "Sub(1Files)"},
         "plan.txt",
         "LOOKSVOL/Sub/"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Item* folder = (c.type == kTreePath ? m_views.pathTree : m_views.deletedTree).Find(c.items);
        ASSERT_TRUE(folder);
        List(folder, c.type);
        EXPECT_EQ(RowNamed(c.file).columns[4], c.path);
    }
}

TEST_F(FolderListingTest, FolderWithoutFilesListsItsSubFoldersAndAnswersFailure)
{
    BuildSample();
    Item* volume = m_views.pathTree.Find({"disk(4Files)", "VOL(4Files)"});
    // -1 though the sub-folder row is still written: VOL has no files of its own.
    EXPECT_EQ(List(volume, kTreePath), -1);
    EXPECT_EQ(m_views.list.Column(0), std::vector<std::string>{"DCIM(4Files)"});
}

TEST_F(FolderListingTest, BadArgumentsListNothing)
{
    BuildSample();
    Item* dcim = DcimItem();
    // Copies of the views with one pointer cleared, so each case fails on a single missing piece.
    tagTreeListInfo noList = m_views.Info();
    noList.pList = nullptr;
    tagTreeListInfo noTree = m_views.Info();
    noTree.pDeletedTree = nullptr;
    struct Case {
        const char* why;
        void* item;
        int type;
        tagTreeListInfo views;
        bool withAdapter;
    };
    const Case kCases[] = {
        {"no item", nullptr, kTreePath, m_views.Info(), true},
        {"no adapter", dcim, kTreePath, m_views.Info(), false},
        {"unknown tree type", dcim, 4, m_views.Info(), true},
        {"no list", dcim, kTreePath, noList, true},
        {"tree of the type missing", dcim, kTreeDeleted, noTree, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ShowTreeChild(c.item, static_cast<E_TREE_TYPE>(c.type), c.views, 1,
                                c.withAdapter ? m_adapter.Get() : nullptr),
                  -1);
        // m_views.list is checked after every case, so none of the failing calls left a row
        // behind.
        EXPECT_TRUE(m_views.list.Rows().empty());
    }
}

TEST_F(FolderListingTest, ListingTaskListsTheFolderOfItsRecord)
{
    BuildSample();
    tagSHOWTREECHILDPARA para;
    para.pItem = DcimItem();
    para.treeType = kTreePath;
    para.views = m_views.Info();
    para.rowLayout = 1;
    // A size one byte short of tagSHOWTREECHILDPARA gets no task, so the size is checked against
    // the struct.
    EXPECT_EQ(m_adapter->StartTask(&para, sizeof(para) - 1, kTaskShowTree), nullptr);
    CDRRefPtr<IDRTaskCtrl> task =
        CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->StartTask(&para, sizeof(para), kTaskShowTree));
    ASSERT_TRUE(task);
    ASSERT_TRUE(task->Wait(kTarskInfinite));
    EXPECT_EQ(task->GetState(), kTaskFinished);
    EXPECT_EQ(m_views.list.Rows().size(), 4u);
}

// A folder of many files is left while it is listed: the walk ends at the
// next row, not at the folder's end.
TEST_F(FolderListingTest, AStoppedListingTaskEndsItsWalkAtTheNextRow)
{
    BuildSample();
    CHoldingListCtrl list;
    tagSHOWTREECHILDPARA para;
    para.pItem = DcimItem();
    para.treeType = kTreePath;
    para.views = m_views.Info();
    // The holding list takes the rows instead of m_views.list, so the task can be held after its
    // first row.
    para.views.pList = &list;
    para.rowLayout = 1;
    CDRRefPtr<IDRTaskCtrl> task =
        CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->StartTask(&para, sizeof(para), kTaskShowTree));
    ASSERT_TRUE(task);
    // The stop is asked after the first row is in and before the list lets the task go on; the
    // task then ends its walk instead of listing the three files.
    list.WaitForFirstRow();
    m_adapter->StopTask(kTaskShowTree);
    list.resume = true;
    ASSERT_TRUE(task->Wait(kTarskInfinite));
    EXPECT_EQ(list.Rows().size(), 1u) << "the sub-folder row only";
    DeleteAllListItems(&list, 0, kListTypeFiles);
}

TEST_F(FolderListingTest, RowsWithoutAFileRecordKeepTheCallersWords)
{
    tagLISTNOINFOPARAM words;
    words.value[0] = 11;
    words.value[1] = 22;
    words.value[2] = 33;
    char text[] = "Partition 1";
    // Each of text, list and words missing makes the call answer -1; the next call inserts with
    // all three.
    EXPECT_EQ(m_adapter->InsertListItem(kItemTypeFile, 4096, nullptr, &m_views.list, &words), -1);
    EXPECT_EQ(m_adapter->InsertListItem(kItemTypeFile, 4096, text, nullptr, &words), -1);
    EXPECT_EQ(m_adapter->InsertListItem(kItemTypeFile, 4096, text, &m_views.list, nullptr), -1);
    ASSERT_EQ(m_adapter->InsertListItem(kItemTypeFile, 4096, text, &m_views.list, &words), 0);
    const Row& row = m_views.list.Rows()[0];
    EXPECT_EQ(row.columns[0], "Partition 1");
    EXPECT_EQ(row.columns[2], "4.00 KB");
    // recordKind -1 and image -1 mark a row with no file record, where file rows had 0.
    EXPECT_EQ(row.recordKind, -1);
    EXPECT_EQ(row.image, -1);
    EXPECT_EQ(std::memcmp(row.data, &words, sizeof(words)), 0);
    EXPECT_NE(row.data, static_cast<void*>(&words)) << "a copy";
}

TEST_F(FolderListingTest, FileIdAndItemAreReadBackFromEitherLayout)
{
    // Only its address is used, as the row's item that found must give back in every case.
    int item;
    struct Case {
        const char* why;
        tagLIST_ROW_DATA row;
        uint32_t word;
        int result;
        unsigned long long id;
    };
    // Layout A is read with word 2 and layout B with word 0; in layout B an id of 0 answers -1,
    // while layout A takes 0 as an id.
    const Case kCases[] = {
        {"layout A", MakeListRowData(true, 77, &item, 3), 2, 0, 77},
        {"layout B", MakeListRowData(false, 77, &item, 3), 0, 0, 77},
        {"layout B with id 0", MakeListRowData(false, 0, &item, 3), 0, -1, 0},
        {"layout A with id 0 is a valid id", MakeListRowData(true, 0, &item, 3), 2, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // id starts at 99, so each case shows it is written, even the case answering -1.
        unsigned long long id = 99;
        void* found = nullptr;
        tagCALLFUNCTIONPARA para;
        para.word = c.word;
        tagLIST_ROW_DATA row = c.row;
        EXPECT_EQ(m_adapter->GetFileInfoPara(&row, id, found, para, m_views.Info()), c.result);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(found, &item);
    }
    unsigned long long id = 0;
    void* found = nullptr;
    EXPECT_EQ(m_adapter->GetFileInfoPara(nullptr, id, found, tagCALLFUNCTIONPARA{}, m_views.Info()), -1);
}
