// Check boxes and selected totals: the derived folder state on hand-made
// trees, and clicks, list rows and totals over a scanned FAT32 image.
#include "ProductAdapter/DRSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ImageDiskScan.h"
#include "ProductAdapter/DRFacadeAdapterHook.h"
#include "ProductAdapter/DRFolderListing.h"
#include "ProductAdapter/DRListRowData.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "ScannedFat32Disk.h"
#include "SlotOverride.h"

using namespace NORV;

namespace {

using Item = CRecordingTreeCtrl::Item;

// Builds an insert that appends under parent. pszText points into the caller's string, which must
// still be alive when InsertItem runs.
tagTREEINSERTSTRUCT InsertOf(void* parent, std::string& text, void* data)
{
    tagTREEINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = kTreeInsertLast;
    insert.pszText = &text[0];
    insert.lParam = data;
    return insert;
}

// A path-tree folder with F files of which C are checked.
struct tagHandFolder {
    // The tree item's data points at this record, so the struct must stay where it is for as long
    // as the tree is used.
    tagPATH_ITEM_DATA data;
    void* item = nullptr;
};

void* AddFolder(CRecordingTreeCtrl& tree, void* parent, tagHandFolder& folder, uint32_t files, uint32_t checked)
{
    // Shifting by 2 puts the file count above the two low state bits, which start at 0.
    // WithCheckedCount then adds the checked count.
    folder.data.checkWord = WithCheckedCount(static_cast<uint64_t>(files) << 2, checked);
    std::string text = "folder";
    tagTREEINSERTSTRUCT insert = InsertOf(parent, text, &folder.data);
    folder.item = tree.InsertItem(&insert);
    return folder.item;
}

// Each row builds top → folder → up to two children, sets the children's boxes directly, then
// derives the folder's box. For example, 10 files with 4 checked gives partly checked whatever the
// children are. With all 10 checked, any child not fully checked still makes the folder partly
// checked.
TEST(SetParentCheckTest, FolderStateFollowsFilesAndSubFolders)
{
    constexpr int kNone = -1;
    struct Row {
        const char* why;
        uint32_t files, checked;
        int childA, childB;  // child states, kNone for no child
        int expected;
    };
    const Row rows[] = {
        {"some files checked", 10, 4, kNone, kNone, kItemPartlyChecked},
        {"all files, no children", 10, 10, kNone, kNone, kItemChecked},
        {"all files, a child partly checked", 10, 10, kItemPartlyChecked, kNone, kItemPartlyChecked},
        {"all files, a child unchecked", 10, 10, kItemChecked, kItemUnchecked, kItemPartlyChecked},
        {"no file checked, children clear", 10, 0, kItemUnchecked, kNone, kItemUnchecked},
        {"no file checked, a child checked", 10, 0, kItemChecked, kNone, kItemPartlyChecked},
        {"more checked than files", 3, 5, kItemUnchecked, kNone, kItemChecked},
        {"empty folder without children", 0, 0, kNone, kNone, kItemChecked},
        {"no files, children 0 and 2", 0, 0, kItemUnchecked, kItemChecked, kItemPartlyChecked},
        {"no files, children all 2", 0, 0, kItemChecked, kItemChecked, kItemChecked},
        {"no files, children all 0", 0, 0, kItemUnchecked, kItemUnchecked, kItemUnchecked},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        CRecordingTreeCtrl tree(kTreePath);
        tagHandFolder top, folder, a, b;
        AddFolder(tree, kTreeRootHandle, top, 0, 0);
        AddFolder(tree, top.item, folder, row.files, row.checked);
        // kNone skips the child, so that row's folder has only its own files to go by.
        if (row.childA != kNone) tree.SetCheck(AddFolder(tree, folder.item, a, 0, 0), E_ITEM_CHECK_STATE(row.childA));
        if (row.childB != kNone) tree.SetCheck(AddFolder(tree, folder.item, b, 0, 0), E_ITEM_CHECK_STATE(row.childB));
        // SetParentCheck also sets the folder's parents, which is why top is checked below as
        // well.
        SetParentCheck(folder.item, &tree);
        EXPECT_EQ(tree.GetCheck(folder.item), row.expected);
        // The parent, with no files, follows its one child.
        EXPECT_EQ(tree.GetCheck(top.item), row.expected);
    }
}

// filledBytes is the bitmap size for the file count: 20 → 3, 32 → 4, 33 → 5. Up to 32 files the
// bits sit in checkBits itself. The 33rd file moves them to a heap array.
TEST(SetSelfCheckTest, CheckingFillsTheBitmapAndPartialStatesAreNotSetFromAbove)
{
    struct Row {
        const char* why;
        uint32_t files;
        size_t filledBytes;
    };
    const Row rows[] = {
        {"20 files fill 3 bytes", 20, 3},
        {"32 files keep the bits in place", 32, 4},
        {"33 files use the heap", 33, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        CRecordingTreeCtrl tree(kTreePath);
        tagHandFolder folder;
        AddFolder(tree, kTreeRootHandle, folder, 0, 0);
        // Each call raises the count in checkWord and makes room for one more bit.
        for (uint32_t i = 0; i < row.files; ++i) AddFileCheckBit(folder.data.checkWord, folder.data.checkBits);
        // Drops the upper 32 bits and sets 0x2 in the two low bits, so a later check can show that
        // SetSelfCheck leaves them alone.
        folder.data.checkWord = (folder.data.checkWord & 0xFFFFFFFFu) | 0x2;  // flag bits stay as they are
        // The bitmap is returned wherever it lives now: the address of checkBits for up to 32
        // files, the heap array beyond that.
        auto* bits = static_cast<uint8_t*>(GetCheckState(&folder.data, kTreePath));
        ASSERT_TRUE(bits);
        EXPECT_EQ(bits == reinterpret_cast<uint8_t*>(&folder.data.checkBits), row.files <= 32);

        // A partly-checked request from above is not stored; the box stays unchecked.
        SetSelfCheck(folder.item, kItemPartlyChecked, &tree, nullptr, 0);
        EXPECT_EQ(tree.GetCheck(folder.item), kItemUnchecked);
        SetSelfCheck(folder.item, kItemChecked, &tree, nullptr, 0);
        EXPECT_EQ(tree.GetCheck(folder.item), kItemChecked);
        // Checking the folder sets every file's bit, so the checked count equals the file count.
        EXPECT_EQ(CheckWordChecked(folder.data.checkWord), row.files);
        EXPECT_EQ(CheckWordCount(folder.data.checkWord), row.files);
        EXPECT_EQ(folder.data.checkWord & 0x3u, 0x2u);
        EXPECT_TRUE(std::all_of(bits, bits + row.filledBytes, [](uint8_t b) { return b == 0xFF; }));
        SetSelfCheck(folder.item, kItemUnchecked, &tree, nullptr, 0);
        EXPECT_EQ(CheckWordChecked(folder.data.checkWord), 0u);
        EXPECT_TRUE(std::all_of(bits, bits + row.filledBytes, [](uint8_t b) { return b == 0; }));
        // Frees the heap array the 33-file row allocated, because tagHandFolder has no destructor
        // of its own.
        ClearFileCheckBits(folder.data.checkWord, folder.data.checkBits);
    }
}

// Type 4 and a null record are both refused, and the word keeps its 5. A word set through
// kTreeDeleted reads back through kTreeFileType, since both use the group record.
TEST(TreeParaTest, OnlyTheThreeTreeTypesHaveAWord)
{
    tagGROUP_ITEM_DATA group;
    uint64_t word = 5;
    EXPECT_FALSE(SetTreePara(&group, 4, 99));
    EXPECT_FALSE(GetTreePara(&group, 4, word));
    EXPECT_EQ(word, 5u);
    EXPECT_FALSE(SetTreePara(nullptr, kTreeDeleted, 99));
    EXPECT_TRUE(SetTreePara(&group, kTreeDeleted, 99));
    EXPECT_TRUE(GetTreePara(&group, kTreeFileType, word));
    EXPECT_EQ(word, 99u);
    EXPECT_EQ(GetCheckState(&group, 0), nullptr);
}

// InitTree sets each given tree's type. It adds nothing to the path tree and skips a tree missing
// from info. The file-type tree gets one top item with a group record: totalFiles is -1 and the
// word is 0.
TEST(InitTreeTest, TheFileTypeTreeGetsItsTopItem)
{
    CRecordingTreeCtrl path(kTreeDeleted);
    CRecordingTreeCtrl types(kTreePath);
    tagTreeListInfo info;
    info.pPathTree = &path;
    info.pFileTypeTree = &types;
    EXPECT_EQ(InitTree(nullptr, kTreePath, info), 0);
    EXPECT_EQ(path.GetTreeType(), kTreePath);
    EXPECT_TRUE(path.TopItems().empty());
    // info has no deleted-files tree, so this call has nothing to do and still returns 0.
    EXPECT_EQ(InitTree(nullptr, kTreeDeleted, info), 0) << "a missing tree is skipped";
    EXPECT_EQ(InitTree(nullptr, kTreeFileType, info), 0);
    EXPECT_EQ(types.GetTreeType(), kTreeFileType);
    ASSERT_EQ(types.TopItems().size(), 1u);
    Item* top = types.TopItems()[0];
    EXPECT_EQ(top->text, "File Type");
    EXPECT_EQ(top->image, CDRProductAdapter::m_iDriveIcon);
    EXPECT_EQ(types.GetFolderItems(), 1u);
    auto* data = static_cast<tagGROUP_ITEM_DATA*>(top->data);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->totalFiles, -1);
    EXPECT_EQ(data->checkWord, 0u);
    // The test frees the record InitTree created.
    delete data;
}

// The adapter the selection functions reach, as the scan driver would give it.
CDRProductAdapter* g_adapter = nullptr;
// The lookup target that SetUp installs. It hands the selection code the adapter of the running
// test.
IDRProductAdapter* TestAdapter() { return g_adapter; }

// The FAT32 image is built once per suite. Each test rescans it, so checks made by one test do not
// carry over to the next.
class ScannedSelectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder();
        s_disk = new CScannedFat32Disk();
        // A failed build is only recorded here, so each test then fails in its own SetUp.
        if (!s_disk->Make(*s_folder)) s_made = false;
    }
    static void TearDownTestSuite()
    {
        delete s_disk;
        delete s_folder;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_made);
        m_adapter = s_disk->MakeAdapter(*s_folder);
        ASSERT_TRUE(m_adapter);
        // Fills m_views' trees and list from the scanned volume.
        ASSERT_TRUE(ScanVolumeOfDisk(*m_adapter, m_views));
        // Set before the lookup is installed, so the lookup never hands out a null adapter during
        // a test.
        g_adapter = m_adapter.Get();
        // Installs TestAdapter as the facade lookup through its getter and setter pair. TearDown
        // resets it before clearing g_adapter.
        m_lookup = std::make_unique<CSlotOverride<DRFacadeAdapterLookup>>(&GetFacadeAdapterLookup,
                                                                          &SetFacadeAdapterLookup, &TestAdapter);
        m_dcim = FindCountedFolder(m_views.pathTree, "DCIM");
        m_many = FindCountedFolder(m_views.pathTree, "Many");
        ASSERT_TRUE(m_dcim && m_many);
    }
    void TearDown() override
    {
        m_lookup.reset();
        g_adapter = nullptr;
        // SetUp may have stopped before the adapter was made, so its records are freed only if it
        // exists.
        if (m_adapter) FreeViewRecords(*m_adapter, m_views);
    }

    // Sums the checked files of a whole tree from zeroed totals and count. The argument before the
    // last is 0 to sum over the tree, where 1 sums over the list rows.
    unsigned long long TreeTotal(unsigned int& count, unsigned long long& largest, E_TREE_TYPE type = kTreePath)
    {
        unsigned long long total = 0, maximum = 0;
        count = 0;
        return GetFileSize(largest, total, maximum, count, m_views.Info(), type, 0, 1);
    }
    // The row of the list whose name column is name.
    int RowNamed(const std::string& name)
    {
        // Column 0 holds the names.
        const std::vector<std::string> names = m_views.list.Column(0);
        const auto found = std::find(names.begin(), names.end(), name);
        return found == names.end() ? -1 : static_cast<int>(found - names.begin());
    }

    static CTestFolder* s_folder;
    static CScannedFat32Disk* s_disk;
    static bool s_made;
    CDRRefPtr<CDRProductAdapter> m_adapter;
    std::unique_ptr<CSlotOverride<DRFacadeAdapterLookup>> m_lookup;
    tagRecordingViews m_views;
    Item* m_dcim = nullptr;
    Item* m_many = nullptr;
};

CTestFolder* ScannedSelectionTest::s_folder = nullptr;
CScannedFat32Disk* ScannedSelectionTest::s_disk = nullptr;
// Starts true; only a failed image build clears it.
bool ScannedSelectionTest::s_made = true;

// DCIM holds two files. Checking it gives 8000 bytes over 2 files with the largest at 5000, so the
// other file is 3000.
TEST_F(ScannedSelectionTest, ClickingAFolderChecksItsFilesAndRaisesItsParents)
{
    Item* volume = m_dcim->parent;
    ASSERT_TRUE(volume);
    ASSERT_EQ(ClickTreeCheck(m_dcim, kTreePath, 0, 1, m_views.Info()), 0);
    EXPECT_EQ(m_dcim->check, kItemChecked);
    EXPECT_EQ(CheckWordChecked(static_cast<tagPATH_ITEM_DATA*>(m_dcim->data)->checkWord), 2u);
    EXPECT_EQ(volume->check, kItemPartlyChecked) << "Docs and Many stay clear";
    for (Item* up = volume->parent; up; up = up->parent) EXPECT_EQ(up->check, kItemPartlyChecked);

    unsigned int count = 0;
    unsigned long long largest = 0;
    EXPECT_EQ(TreeTotal(count, largest), 8000u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(largest, 5000u);

    // Totals add up when the caller does not reset them.
    unsigned long long total = 8000, maximum = 0;
    // The totals are not reset: 8000 passed in plus 8000 counted gives 16000, and count goes from
    // 2 to 4.
    EXPECT_EQ(GetFileSize(largest, total, maximum, count, m_views.Info(), kTreePath, 0, 1), 16000u);
    EXPECT_EQ(count, 4u);

    // A second click clears the folder and its parents again.
    ASSERT_EQ(ClickTreeCheck(m_dcim, kTreePath, 0, 1, m_views.Info()), 0);
    EXPECT_EQ(m_dcim->check, kItemUnchecked);
    EXPECT_EQ(volume->check, kItemUnchecked);
    EXPECT_EQ(TreeTotal(count, largest), 0u);
    // An unknown tree type gives -1.
    EXPECT_EQ(ClickTreeCheck(m_dcim, E_TREE_TYPE(4), 0, 1, m_views.Info()), -1);
}

// The 40 files of Many are sized 100 + i for i = 0 to 39. The total is 40 × 100 + 780 = 4780 and
// the largest file is 139 bytes.
TEST_F(ScannedSelectionTest, ListClicksMoveSingleBitsOfALargeFolder)
{
    // The folder of 40 files is shown in the list, then checked from the tree.
    m_views.pathTree.Select(m_many);
    // Lists the selected folder's files as rows, one per file.
    ASSERT_EQ(ShowTreeChild(m_many, kTreePath, m_views.Info(), 1, m_adapter.Get()), 0);
    ASSERT_EQ(m_views.list.GetItemCount(), CScannedFat32Disk::kManyFiles);
    ASSERT_EQ(ClickTreeCheck(m_many, kTreePath, 0, 1, m_views.Info()), 0);
    for (const auto& row : m_views.list.Rows()) EXPECT_EQ(row.check, kItemChecked);
    auto* data = static_cast<tagPATH_ITEM_DATA*>(m_many->data);
    EXPECT_EQ(CheckWordChecked(data->checkWord), 40u);

    unsigned int count = 0;
    unsigned long long largest = 0;
    const unsigned long long all = TreeTotal(count, largest);
    EXPECT_EQ(count, 40u);
    EXPECT_EQ(all, 40u * 100 + 39 * 40 / 2);
    EXPECT_EQ(largest, 139u);

    // Unchecking the largest file's row clears its bit only.
    const int row = RowNamed("F39.TXT") >= 0 ? RowNamed("F39.TXT") : RowNamed("f39.txt");
    ASSERT_GE(row, 0);
    // onlyRow 0: the click also clears the file's bit and updates the folder's state.
    ASSERT_EQ(ClickListCheck(row, kTreePath, 0, 1, m_views.Info()), 0);
    EXPECT_EQ(m_views.list.GetCheck(row), kItemUnchecked);
    EXPECT_EQ(CheckWordChecked(data->checkWord), 39u);
    EXPECT_EQ(m_many->check, kItemPartlyChecked);
    // 4780 − 139 = 4641 over 39 files, and the next largest file is 138.
    EXPECT_EQ(TreeTotal(count, largest), all - 139);
    EXPECT_EQ(count, 39u);
    EXPECT_EQ(largest, 138u);

    // List totals count the rows whose box is set.
    unsigned long long total = 0, maximum = 0;
    count = 0;
    EXPECT_EQ(GetFileSize(largest, total, maximum, count, m_views.Info(), kTreePath, 1, 1), all - 139);
    EXPECT_EQ(count, 39u);

    // With onlyRow the bitmap and the folder stay as they are.
    ASSERT_EQ(ClickListCheck(row, kTreePath, 1, 1, m_views.Info()), 0);
    EXPECT_EQ(m_views.list.GetCheck(row), kItemChecked);
    EXPECT_EQ(CheckWordChecked(data->checkWord), 39u);

    // Checking the row again restores the folder.
    m_views.list.SetCheck(row, kItemUnchecked);
    ASSERT_EQ(ClickListCheck(row, kTreePath, 0, 1, m_views.Info()), 0);
    EXPECT_EQ(CheckWordChecked(data->checkWord), 40u);
    EXPECT_EQ(m_many->check, kItemChecked);
    // A row index with no record gives -1.
    EXPECT_EQ(ClickListCheck(9999, kTreePath, 0, 1, m_views.Info()), -1) << "a row without a record";
}

TEST_F(ScannedSelectionTest, FolderRowsFollowTheirTreeItem)
{
    Item* volume = m_dcim->parent;
    m_views.pathTree.Select(volume);
    // The volume holds folders only: the listing says so but its rows stay.
    ShowTreeChild(volume, kTreePath, m_views.Info(), 1, m_adapter.Get());
    const int dcimRow = RowNamed(m_dcim->text);  // folder rows show the item text
    ASSERT_GE(dcimRow, 0);
    // A tree click on DCIM, shown as a row of the list, sets that row.
    ASSERT_EQ(ClickTreeCheck(m_dcim, kTreePath, 0, 1, m_views.Info()), 0);
    EXPECT_EQ(m_views.list.GetCheck(dcimRow), kItemChecked);
    // A click on the folder row clears the folder.
    ASSERT_EQ(ClickListCheck(dcimRow, kTreePath, 0, 1, m_views.Info()), 0);
    EXPECT_EQ(m_dcim->check, kItemUnchecked);
    EXPECT_EQ(m_views.list.GetCheck(dcimRow), kItemUnchecked);
}

// A category of the file-type tree has no file record of its own: its row in
// the list still checks and clears its item, as a folder row does.
TEST_F(ScannedSelectionTest, CategoryRowsFollowTheirTreeItem)
{
    Item* root = static_cast<Item*>(m_views.fileTypeTree.GetRootItem());
    ASSERT_TRUE(root);
    m_views.fileTypeTree.Select(root);
    ShowTreeChild(root, kTreeFileType, m_views.Info(), 1, m_adapter.Get());
    std::vector<Item*> categories;
    // Subtree includes deeper items, so only the root's direct children are kept.
    for (Item* item : m_views.fileTypeTree.Subtree(root))
        if (item->parent == root) categories.push_back(item);
    ASSERT_FALSE(categories.empty());
    Item* category = categories.front();
    const int row = RowNamed(category->text);
    ASSERT_GE(row, 0);
    // The first click checks the category and its row; the second clears both.
    ASSERT_EQ(ClickListCheck(row, kTreeFileType, 0, 1, m_views.Info()), 0);
    EXPECT_EQ(category->check, kItemChecked);
    EXPECT_EQ(m_views.list.GetCheck(row), kItemChecked);
    ASSERT_EQ(ClickListCheck(row, kTreeFileType, 0, 1, m_views.Info()), 0);
    EXPECT_EQ(category->check, kItemUnchecked);
    EXPECT_EQ(m_views.list.GetCheck(row), kItemUnchecked);
}

TEST_F(ScannedSelectionTest, TreeItemsLeadToTheirRecords)
{
    // Adopt takes over the reference GetFdtFileInfo returns.
    const CDRRefPtr<IDRFileInfo> dcim =
        CDRRefPtr<IDRFileInfo>::Adopt(GetFdtFileInfo(m_dcim->data, kTreePath, m_views.Info()));
    ASSERT_TRUE(dcim);
    EXPECT_EQ(RecordNameUtf8(dcim.Get()), "DCIM");
    // The deleted-files tree mirrors Docs; its item leads to the path folder's record.
    Item* mirror = FindCountedFolder(m_views.deletedTree, "Docs");
    ASSERT_TRUE(mirror);
    const CDRRefPtr<IDRFileInfo> docs =
        CDRRefPtr<IDRFileInfo>::Adopt(GetFdtFileInfo(mirror->data, kTreeDeleted, m_views.Info()));
    ASSERT_TRUE(docs);
    EXPECT_EQ(RecordNameUtf8(docs.Get()), "Docs");
    // A null item record gives no file record.
    EXPECT_EQ(GetFdtFileInfo(nullptr, kTreePath, m_views.Info()), nullptr);

    // The list of a folder's files walks node by node.
    void* node = static_cast<tagPATH_ITEM_DATA*>(m_dcim->data)->files;
    std::vector<std::string> names;
    while (node) {
        void* next = nullptr;
        unsigned long long id = 0;
        ASSERT_EQ(GetFileInfoAndNextNode(node, next, id, kTreePath), 0);
        const CDRRefPtr<IDRFileInfo> file = CDRRefPtr<IDRFileInfo>::Adopt(GetFileInfo(id));
        ASSERT_TRUE(file);
        names.push_back(RecordNameUtf8(file.Get()));
        node = next;
    }
    // Sorted because the node order is not the name order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

}  // namespace
