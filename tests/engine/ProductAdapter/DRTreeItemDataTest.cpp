/*
 * Tests the per-folder check bitmap and the file totals of folder trees. A folder's check word
 * keeps its file count next to two state bits and upper driver bits. Its bits live in checkBits
 * itself up to 32 files and in a heap array beyond that, which ClearFileCheckBits frees.
 * GetTreePara and GetCheckState reach a record's word and bitmap according to the tree type.
 * CountedTree builds path trees of records, and GetFileSubFolder totals their files, caches each
 * total on its record and writes it into the item text.
 */
#include "ProductAdapter/DRTreeItemData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "RecordingTreeCtrl.h"

using namespace NORV;

namespace {

// The state value under kCheckStateMask that the folders start with.
constexpr uint64_t kStateChecked = 2;
// Fills the upper 32 bits, which growing or clearing the bitmap must leave as they are.
constexpr uint64_t kDriverBits = 0xABCD000000000000ull;

// A folder's check word and bits after `files` additions, each file's bit set
// as it arrives (bit i for the i-th file added).
struct tagFolderBits {
    uint64_t checkWord = kStateChecked | kDriverBits;
    uint64_t checkBits = 0;
    // Also runs after an explicit clear, which leaves the count at 0 and checkBits at 0.
    ~tagFolderBits() { ClearFileCheckBits(checkWord, checkBits); }
};

void AddFilesSettingBits(tagFolderBits& folder, uint32_t files)
{
    for (uint32_t i = 0; i < files; ++i) {
        ASSERT_TRUE(AddFileCheckBit(folder.checkWord, folder.checkBits));
        // Fetched again after each addition because growing can move the bits to a new heap array.
        auto* bits = const_cast<uint8_t*>(CheckBitsOf(folder.checkWord, folder.checkBits));
        // File i's bit is bit i % 8 of byte i / 8. For example, file 10 is bit 2 of byte 1.
        bits[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
}

}  // namespace

TEST(TreeItemCheckBits, GrowKeepsEveryBitAndTheWordsOtherFields)
{
    struct Case {
        const char* why;
        uint32_t files;
        bool onHeap;
    };
    const Case kCases[] = {
        {"one file", 1, false},
        {"32 files fit in the record", 32, false},
        {"the 33rd moves the bits to the heap", 33, true},
        {"the 41st grows past five bytes", 41, true},
        {"65 files: a second doubling", 65, true},
        {"1000 files", 1000, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        tagFolderBits folder;
        AddFilesSettingBits(folder, c.files);
        EXPECT_EQ(CheckWordCount(folder.checkWord), c.files);
        EXPECT_EQ(folder.checkWord & kCheckStateMask, kStateChecked);
        EXPECT_EQ(folder.checkWord & 0xFFFFFFFF00000000ull, kDriverBits);
        const uint8_t* bits = CheckBitsOf(folder.checkWord, folder.checkBits);
        // The inline store is the checkBits field itself, so its address shows where the bits
        // live.
        EXPECT_EQ(bits == reinterpret_cast<const uint8_t*>(&folder.checkBits), !c.onHeap);
        for (uint32_t i = 0; i < c.files; ++i) ASSERT_TRUE((bits[i / 8] >> (i % 8)) & 1u) << "bit " << i;
    }
}

// The heap size is the smallest power of two above count / 8, at least 8 bytes. For example, 63 /
// 8 = 7 gives 8, 64 / 8 = 8 gives 16, and 100000 / 8 = 12500 gives 16384.
TEST(TreeItemCheckBits, HeapArrayDoublesInsteadOfGrowingByteByByte)
{
    struct Case {
        uint32_t count;
        size_t bytes;
    };
    const Case kCases[] = {{33, 8}, {63, 8}, {64, 16}, {127, 16}, {128, 32}, {100000, 16384}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(CheckBitsHeapBytes(c.count), c.bytes);
        EXPECT_GE(CheckBitsHeapBytes(c.count), c.count / 8 + 1) << "room for every listed file";
    }
}

TEST(TreeItemCheckBits, ClearFreesTheHeapAndKeepsStateAndDriverBits)
{
    tagFolderBits folder;
    AddFilesSettingBits(folder, 40);
    ClearFileCheckBits(folder.checkWord, folder.checkBits);
    EXPECT_EQ(CheckWordCount(folder.checkWord), 0u);
    EXPECT_EQ(folder.checkBits, 0u);
    // After clearing, the word is exactly what it started as.
    EXPECT_EQ(folder.checkWord, kStateChecked | kDriverBits);
}

// A path record serves the path tree, and a group record serves the deleted-files and file-type
// trees. An unknown type or a null record leaves the word at 0 and gives no bitmap.
TEST(TreeItemRecords, TreeParaAndCheckStateByTreeType)
{
    tagPATH_ITEM_DATA path;
    tagGROUP_ITEM_DATA group;
    path.checkWord = 0x11;
    group.checkWord = 0x22;
    struct Case {
        const char* why;
        void* data;
        int treeType;
        bool found;
        uint64_t word;
        void* bits;
    };
    const Case kCases[] = {
        {"path tree", &path, kTreePath, true, 0x11, &path.checkBits},
        {"deleted-files tree", &group, kTreeDeleted, true, 0x22, &group.checkBits},
        {"file-type tree", &group, kTreeFileType, true, 0x22, &group.checkBits},
        {"unknown tree type", &path, 4, false, 0, nullptr},
        {"no record", nullptr, kTreePath, false, 0, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        uint64_t word = 0;
        EXPECT_EQ(GetTreePara(c.data, c.treeType, word), c.found);
        EXPECT_EQ(word, c.word);
        EXPECT_EQ(GetCheckState(c.data, c.treeType), c.bits);
    }
}

TEST(TreeItemRecords, CheckStateOfALargeFolderIsItsHeapArray)
{
    tagPATH_ITEM_DATA path;
    for (int i = 0; i < 33; ++i) ASSERT_TRUE(AddFileCheckBit(path.checkWord, path.checkBits));
    // Once the bits are on the heap, checkBits holds the array's address as an integer, and that
    // is what GetCheckState returns.
    EXPECT_EQ(GetCheckState(&path, kTreePath), reinterpret_cast<void*>(static_cast<uintptr_t>(path.checkBits)));
    ClearFileCheckBits(path.checkWord, path.checkBits);
}

namespace {

// A path tree of folder records: each entry is (parent index or -1, text,
// own files, how many of them are views, whether the folder is a view).
struct tagFolder {
    int parent;
    const char* text;
    uint32_t files;
    int32_t viewFiles = 0;
    bool view = false;
};

// Builds a path tree from a flat list in which each parent comes before its children. It owns the
// records and frees their bitmaps and the records themselves on destruction.
class CountedTree {
public:
    explicit CountedTree(const std::vector<tagFolder>& folders) : m_tree(kTreePath)
    {
        for (const tagFolder& f : folders) {
            auto* data = new tagPATH_ITEM_DATA();
            for (uint32_t i = 0; i < f.files; ++i) AddFileCheckBit(data->checkWord, data->checkBits);
            data->viewFiles = f.viewFiles;
            data->view = f.view;
            std::string text = f.text;
            tagTREEINSERTSTRUCT insert;
            // f.parent indexes items already inserted, so it must be lower than the entry's own
            // index.
            insert.hParent = f.parent < 0 ? kTreeRootHandle : m_items[static_cast<size_t>(f.parent)];
            insert.pszText = &text[0];
            insert.lParam = data;
            m_items.push_back(m_tree.InsertItem(&insert));
            m_data.push_back(data);
        }
    }
    ~CountedTree()
    {
        for (tagPATH_ITEM_DATA* data : m_data) {
            ClearFileCheckBits(data->checkWord, data->checkBits);
            delete data;
        }
    }
    CRecordingTreeCtrl m_tree;
    std::vector<void*> m_items;
    std::vector<tagPATH_ITEM_DATA*> m_data;
};

}  // namespace

// Camera has 2 files and DCIM 3 + 2 = 5; Volume has 0 + 5 + 0 = 5. Each total goes into its item
// text as "(NFiles)" and onto the record's totalFiles.
TEST(TreeFileTotals, TotalsCountSubFoldersAndGoIntoTheTexts)
{
    CountedTree counted({{-1, "Volume", 0}, {0, "DCIM", 3}, {1, "Camera", 2}, {0, "Empty", 0}});
    EXPECT_EQ(GetFileSubFolder(&counted.m_tree, counted.m_items[0]), 5u);
    EXPECT_EQ(CRecordingTreeCtrl::TextsOf(counted.m_tree.Subtree()),
              (std::vector<std::string>{"Volume(5Files)", "DCIM(5Files)", "Camera(2Files)", "Empty(0Files)"}));
    EXPECT_EQ(counted.m_data[1]->totalFiles, 5);
}

// The desktop and the recycle bin's former folders list files again that lie
// elsewhere on the volume: each counts them for itself, the volume once.
TEST(TreeFileTotals, ViewsCountForThemselvesAndNotAgainAbove)
{
    // DeskTop is 1 + 1 from Plans = 2. RecycleBin is 2 own files less 1 view file plus 2 from
    // S-1-5-21, which gives 3; Users, a view, is left out. Volume is Docs 2 + RecycleBin 3 = 5,
    // with DeskTop left out.
    CountedTree counted({{-1, "Volume", 0},
                         {0, "DeskTop", 1, 1, true},
                         {1, "Plans", 1, 1, true},
                         {0, "Docs", 2},
                         {0, "RecycleBin", 2, 1},  // a recycled file from the volume's top, and its record
                         {4, "S-1-5-21", 2},
                         {4, "Users", 0, 0, true},
                         {6, "bob", 1, 1, true},
                         {6, "empty", 0, 0, true}});
    EXPECT_EQ(GetFileSubFolder(&counted.m_tree, counted.m_items[0]), 5u);
    EXPECT_EQ(CRecordingTreeCtrl::TextsOf(counted.m_tree.Subtree()),
              (std::vector<std::string>{"Volume(5Files)", "DeskTop(2Files)", "Plans(1Files)", "Docs(2Files)",
                                        "RecycleBin(3Files)", "S-1-5-21(2Files)", "Users(1Files)", "bob(1Files)",
                                        "empty(0Files)"}));
    // Counted from a view down first, the cached totals still add up the same.
    CountedTree again({{-1, "Volume", 1}, {0, "DeskTop", 2, 2, true}});
    // Counting the view first caches its 2, yet the volume still totals only its own 1 file.
    EXPECT_EQ(GetFileSubFolder(&again.m_tree, again.m_items[1]), 2u);
    EXPECT_EQ(GetFileSubFolder(&again.m_tree, again.m_items[0]), 1u);
}

TEST(TreeFileTotals, SecondCallReturnsTheCacheAndLeavesTheTextAlone)
{
    CountedTree counted({{-1, "DCIM", 12}});
    EXPECT_EQ(GetFileSubFolder(&counted.m_tree, counted.m_items[0]), 12u);
    // The cached total is returned without adding a second suffix to the text.
    EXPECT_EQ(GetFileSubFolder(&counted.m_tree, counted.m_items[0]), 12u);
    EXPECT_EQ(counted.m_tree.TopItems()[0]->text, "DCIM(12Files)");
}

TEST(TreeFileTotals, TranslatedLabelIsUsed)
{
    CountedTree counted({{-1, "DCIM", 1}});
    // The label is placed right after the count, spaces included, and is restored straight after
    // the call so later tests see the default.
    SetTransString(kLabelFiles, " Dateien");
    GetFileSubFolder(&counted.m_tree, counted.m_items[0]);
    SetTransString(kLabelFiles, "Files");
    EXPECT_EQ(counted.m_tree.TopItems()[0]->text, "DCIM(1 Dateien)");
}

TEST(TreeFileTotals, MissingArgumentsAndRecordsGiveZero)
{
    CountedTree counted({{-1, "DCIM", 4}});
    // A null tree or a null item gives 0.
    EXPECT_EQ(GetFileSubFolder(nullptr, counted.m_items[0]), 0u);
    EXPECT_EQ(GetFileSubFolder(&counted.m_tree, nullptr), 0u);
    counted.m_tree.SetTreeType(static_cast<E_TREE_TYPE>(4));
    // An unknown tree type gives 0 and leaves the text unchanged.
    EXPECT_EQ(GetFileSubFolder(&counted.m_tree, counted.m_items[0]), 0u) << "unknown tree type";
    EXPECT_EQ(counted.m_tree.TopItems()[0]->text, "DCIM");
}

TEST(TreeFileTotals, DeepTreeIsCountedWithoutRecursion)
{
    // Deep enough to overflow the stack of a recursive walk under ASan.
    constexpr int kDepth = 200000;
    std::vector<tagFolder> chain;
    chain.reserve(kDepth);
    // Each folder is the child of the one before and holds one file, so the root totals 200000.
    for (int i = 0; i < kDepth; ++i) chain.push_back({i - 1, "d", 1});
    CountedTree counted(chain);
    EXPECT_EQ(GetFileSubFolder(&counted.m_tree, counted.m_items[0]), static_cast<unsigned int>(kDepth));
}
