/*
 * Checks how the adapter rebuilds its tree views from a hand-filled store. Each test adds a
 * device, folders and files to CHandFilledStore and calls Rebuild, which fills the recording tree
 * controls in m_views. It then checks item texts (each in the form "Name(NFiles)"), counters,
 * icons and the record behind each item's data pointer. Some tests then drive the adapter further,
 * through ClearScan, StartTask, DeleteTreeItem or SetFileTypeFilter, and check what changes.
 * Deleted-tree mirrors and file-type format folders hold group records; path-tree folders hold
 * path records that point back at their mirror.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AdapterScanTest.h"
#include "DataManager/CDRDataManager.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"

using namespace NORV;

namespace {

using Item = CRecordingTreeCtrl::Item;

// Fixture that only adds helpers to CAdapterScanTest, which supplies m_adapter, m_views, Rebuild,
// Links and CheckWordCount.
class RebuildTest : public CAdapterScanTest {
protected:
    // Texts come in the order of the item list given, so comparing with an expected vector also
    // checks the order of the items.
    static std::vector<std::string> Texts(const std::vector<Item*>& items)
    {
        return CRecordingTreeCtrl::TextsOf(items);
    }
    // The cast only holds for path-tree items; the tests use it on nothing else.
    static tagPATH_ITEM_DATA* PathData(Item* item) { return static_cast<tagPATH_ITEM_DATA*>(item->data); }
    // Used on deleted-tree mirrors and file-type format folders, whose data the tests read as
    // group records.
    static tagGROUP_ITEM_DATA* GroupData(Item* item) { return static_cast<tagGROUP_ITEM_DATA*>(item->data); }
};

}  // namespace

// Folder counts include files of all sub-folders: DCIM shows 5 (a, b, c and Camera's d, e), and
// sizes sum to 100+200+300+400+500 = 1500.
TEST_F(RebuildTest, PathTreeHoldsFoldersWithTheirFilesAndCounts)
{
    CHandFilledStore store;
    const long long disk = store.Add(-1, kDRFileTypeDevice, "disk");
    const long long volume = store.Add(disk, kDRFileTypeFileSystemRoot, "VOL");
    const long long dcim = store.Add(volume, kDRFileTypeFolder, "DCIM");
    const long long camera = store.Add(dcim, kDRFileTypeFolder, "Camera");
    const long long a = store.Add(dcim, kDRFileTypeFile, "a.JPG", 100);
    const long long b = store.Add(dcim, kDRFileTypeFile, "b.jpg", 200);
    const long long c = store.Add(dcim, kDRFileTypeFile, "c", 300);
    store.Add(camera, kDRFileTypeFile, "d.png", 400);
    store.Add(camera, kDRFileTypeFile, "e.png", 500);
    store.Add(volume, kDRFileTypeFolder, "Empty");
    Rebuild(store);

    CRecordingTreeCtrl& tree = m_views.pathTree;
    // The expected order is depth-first: Camera, below DCIM, comes before Empty, which is DCIM's
    // sibling.
    EXPECT_EQ(Texts(tree.Subtree()), (std::vector<std::string>{"disk(5Files)", "VOL(5Files)", "DCIM(5Files)",
                                                               "Camera(2Files)", "Empty(0Files)"}));
    EXPECT_EQ(tree.GetFileItems(), 5u);
    // Five folder items: disk, VOL, DCIM, Camera and Empty, so device and volume items count as
    // folders.
    EXPECT_EQ(tree.GetFolderItems(), 5u);
    EXPECT_EQ(tree.GetAllFileSize(), 1500u);
    Item* top = tree.TopItems()[0];
    EXPECT_EQ(top->selectedImage, kIconCodeDrive) << "the item under the root handle shows a drive";
    EXPECT_EQ(top->children[0]->selectedImage, kIconCodeFolder);
    // Only the selected image is set on the top item; its normal image stays -1.
    EXPECT_EQ(top->image, -1);

    Item* dcimItem = tree.Find({"disk(5Files)", "VOL(5Files)", "DCIM(5Files)"});
    ASSERT_TRUE(dcimItem);
    tagPATH_ITEM_DATA* data = PathData(dcimItem);
    EXPECT_EQ(data->fileId, dcim);
    // c was added last and is listed first, so the files list runs from the newest link back to
    // the first.
    EXPECT_EQ(Links(data->files), (std::vector<int64_t>{c, b, a})) << "newest link first";
    // The check word counts only DCIM's own three files, while totalFiles below also counts
    // Camera's two.
    EXPECT_EQ(CheckWordCount(data->checkWord), 3u);
    EXPECT_EQ(data->totalFiles, 5);
}

TEST_F(RebuildTest, DeletedMarksAndRecycleBinRulesDecideWhatIsDeleted)
{
    // kOriginMark becomes the last argument of store.Add; kDeletedMarkOnly instead sets
    // SetIsFileDeleted on the record after it is added.
    enum eMarks { kNoMark, kOriginMark, kDeletedMarkOnly };
    struct Case {
        const char* why;
        const char* folder;
        const char* file;
        eMarks marks;  // what the file system put on the record
        bool deleted;  // listed in the deleted-files tree
        // Carries the deleted mark after the rebuild: only a mark the file
        // system put there, as a live entry marked deleted offers no data.
        bool marked;
    };
    // Only the last case is expected to keep its deleted mark after the rebuild; in every other
    // case the mark is absent afterwards.
    const Case kCases[] = {
        {"entry of a recycle bin", "$Recycle.Bin", "$RABC123.jpg", kNoMark, true, false},
        {"recycle bin name in another case", "$RECYCLE.BIN", "#R0001.doc", kNoMark, true, false},
        {"older recycler folder", "$Recycler", "$Rold.txt", kNoMark, true, false},
        {"oldest recycled folder", "$recycled", "$Roldest.txt", kNoMark, true, false},
        {"a user's folder inside a recycle bin", "S-1-5-21-1000", "#Rnote.txt", kNoMark, true, false},
        {"index file of an entry is not an entry", "$Recycle.Bin", "$IABC123.jpg", kNoMark, false, false},
        {"entry name in an ordinary folder", "Photos", "$RXYZ.jpg", kNoMark, false, false},
        {"folder that only contains the user prefix", "xS-1-5-21", "$Rq.txt", kNoMark, false, false},
        {"lower-case entry prefix", "$Recycle.Bin", "$rlow.txt", kNoMark, false, false},
        {"deleted on the volume itself", "Photos", "old.png", kOriginMark, true, false},
        {"deleted mark alone, as FAT32 entries have it", "Photos", "older.png", kDeletedMarkOnly, true, true},
    };
    CHandFilledStore store;
    const long long disk = store.Add(-1, kDRFileTypeDevice, "disk");
    std::vector<long long> ids;
    for (const Case& c : kCases) {
        const long long folder = store.Add(disk, kDRFileTypeFolder, c.folder);
        // Each case gets its own folder directly under the disk, so one case's folder name cannot
        // affect another case's file.
        ids.push_back(store.Add(folder, kDRFileTypeFile, c.file, 10, c.marks == kOriginMark));
        if (c.marks == kDeletedMarkOnly) store.Get(ids.back())->SetIsFileDeleted(1);
    }
    Rebuild(store);

    // Every deleted file's folder has a mirror under the disk's mirror.
    std::vector<int64_t> listedDeleted;
    // Collects the file ids from every mirror's files list, whatever its depth, so a case only
    // needs to show up somewhere in the deleted tree.
    for (Item* mirror : m_views.deletedTree.Subtree())
        for (int64_t id : Links(GroupData(mirror)->files)) listedDeleted.push_back(id);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.why);
        const bool listed = std::find(listedDeleted.begin(), listedDeleted.end(), ids[i]) != listedDeleted.end();
        EXPECT_EQ(listed, c.deleted);
        // Compares with nonzero because the stored deleted mark is an integer flag.
        EXPECT_EQ(store.Get(ids[i])->GetIsFileDeleted() != 0, c.marked);
    }
}

// Two of Old's three files are deleted; the deleted tree should hold only the folders on the way
// to them.
TEST_F(RebuildTest, DeletedTreeMirrorsOnlyThePathsToDeletedFiles)
{
    CHandFilledStore store;
    const long long disk = store.Add(-1, kDRFileTypeDevice, "disk");
    const long long volume = store.Add(disk, kDRFileTypeFileSystemRoot, "VOL");
    const long long docs = store.Add(volume, kDRFileTypeFolder, "Docs");
    const long long old = store.Add(docs, kDRFileTypeFolder, "Old");
    const long long first = store.Add(old, kDRFileTypeFile, "one.txt", 7, true);
    const long long second = store.Add(old, kDRFileTypeFile, "two.txt", 8, true);
    store.Add(old, kDRFileTypeFile, "kept.txt", 9);
    const long long pics = store.Add(volume, kDRFileTypeFolder, "Pics");
    store.Add(pics, kDRFileTypeFile, "kept.jpg", 9);
    Rebuild(store);

    CRecordingTreeCtrl& deleted = m_views.deletedTree;
    EXPECT_EQ(Texts(deleted.Subtree()),
              (std::vector<std::string>{"disk(2Files)", "VOL(2Files)", "Docs(2Files)", "Old(2Files)"}));
    EXPECT_EQ(deleted.TopItems()[0]->selectedImage, kIconCodeDrive);
    EXPECT_EQ(deleted.GetFolderItems(), 4u);
    EXPECT_EQ(deleted.GetFileItems(), 2u);
    // 7 + 8 = 15: the kept files' sizes are left out of the deleted tree's total.
    EXPECT_EQ(deleted.GetAllFileSize(), 15u);
    Item* oldMirror = deleted.Find({"disk(2Files)", "VOL(2Files)", "Docs(2Files)", "Old(2Files)"});
    ASSERT_TRUE(oldMirror);
    // Both deleted files share Old's single mirror, newest link first.
    EXPECT_EQ(Links(GroupData(oldMirror)->files), (std::vector<int64_t>{second, first})) << "one mirror for both";
    // The path tree still counts all files: Old and Docs 3, and disk and VOL 4 with kept.jpg.
    Item* oldFolder = m_views.pathTree.Find({"disk(4Files)", "VOL(4Files)", "Docs(3Files)", "Old(3Files)"});
    ASSERT_TRUE(oldFolder);
    // The mirror and the path folder point at each other, so either side can reach the other.
    EXPECT_EQ(GroupData(oldMirror)->source, oldFolder);
    EXPECT_EQ(PathData(oldFolder)->deletedMirror, oldMirror);
    EXPECT_EQ(PathData(oldFolder)->fileId, old);
}

// Five files: three jpg in mixed case, one without an extension and one with an 11-character
// extension.
TEST_F(RebuildTest, FileTypeTreeHasOneFolderPerClassAndExtension)
{
    CHandFilledStore store;
    const long long disk = store.Add(-1, kDRFileTypeDevice, "disk");
    const long long folder = store.Add(disk, kDRFileTypeFolder, "Mixed");
    const long long upper = store.Add(folder, kDRFileTypeFile, "a.JPG", 1);
    const long long lower = store.Add(folder, kDRFileTypeFile, "b.jpg", 2);
    const long long last = store.Add(folder, kDRFileTypeFile, "c.jpg", 3);
    store.Add(folder, kDRFileTypeFile, "noextension", 4);
    store.Add(folder, kDRFileTypeFile, "long.abcdefghijk", 5);
    Rebuild(store);

    CRecordingTreeCtrl& types = m_views.fileTypeTree;
    Item* root = types.TopItems()[0];
    EXPECT_EQ(root->text, "File Type(5Files)");
    EXPECT_EQ(types.GetFileItems(), 5u);
    EXPECT_EQ(types.GetAllFileSize(), 15u);
    // Format folders, by the extension as first found (cut to 8 bytes), "Other"
    // without one; the file-type manager keeps "JPG" and "jpg" in one slot.
    std::vector<std::string> formats;
    for (Item* classFolder : root->children)
        for (Item* format : classFolder->children) formats.push_back(format->text);
    std::sort(formats.begin(), formats.end());
    EXPECT_EQ(formats, (std::vector<std::string>{"JPG(3Files)", "Other(1Files)", "abcdefgh(1Files)"}));
    // The folder counter is the class folders plus the format folders; the root "File Type" item
    // is not in the sum.
    EXPECT_EQ(types.GetFolderItems(), root->children.size() + formats.size());

    Item* upperFolder = nullptr;
    for (Item* item : types.Subtree())
        if (item->text == "JPG(3Files)") upperFolder = item;
    ASSERT_TRUE(upperFolder);
    EXPECT_EQ(upperFolder->parent->text, "Pictures(3Files)");
    // The format folder and its class folder carry the same category value.
    EXPECT_EQ(upperFolder->category, 1) << "pictures icon";
    EXPECT_EQ(upperFolder->parent->category, 1);
    EXPECT_EQ(Links(GroupData(upperFolder)->files), (std::vector<int64_t>{last, lower, upper}));
    // The head of a format folder's files list is a type link that also points at the file's
    // folder item in the path tree.
    auto* link = static_cast<tagTYPE_FILE_LINK*>(GroupData(upperFolder)->files);
    EXPECT_EQ(link->pathItem, m_views.pathTree.Find({"disk(5Files)", "Mixed(5Files)"}));
    // Format folders have no source item, unlike deleted-tree mirrors.
    EXPECT_EQ(GroupData(upperFolder)->source, kNoSourceItem);
}

// A fresh scan's rebuild keeps an empty folder; the same store rebuilt after ClearScan into new
// views leaves it out.
TEST_F(RebuildTest, EmptyFoldersAreLeftOutOnlyAfterAClearedScan)
{
    CHandFilledStore store;
    const long long disk = store.Add(-1, kDRFileTypeDevice, "disk");
    store.Add(disk, kDRFileTypeFolder, "Empty");
    store.Add(disk, kDRFileTypeFile, "f.txt", 1);
    Rebuild(store);
    EXPECT_EQ(Texts(m_views.pathTree.Subtree()), (std::vector<std::string>{"disk(1Files)", "Empty(0Files)"}));

    // The first views' records are freed before the scan is cleared and a second set of views is
    // built.
    FreeViewRecords(*m_adapter, m_views);
    m_adapter->ClearScan();
    tagRecordingViews second;
    Rebuild(store, second);
    EXPECT_EQ(Texts(second.pathTree.Subtree()), (std::vector<std::string>{"disk(1Files)"}));
    FreeViewRecords(*m_adapter, second);
}

// Two records of file type 21 are counted as needing a rename; the kDRFileTypeCarved record is
// not, which gives 2.
TEST_F(RebuildTest, CarvedFilesWithAnEndAreCountedForRenamingUntilTheNextScanStart)
{
    CHandFilledStore store;
    const long long disk = store.Add(-1, kDRFileTypeDevice, "disk");
    store.Add(disk, 21, "100.jpg", 1);
    store.Add(disk, 21, "200.jpg", 1);
    store.Add(disk, kDRFileTypeCarved, "300.jpg", 1);
    Rebuild(store);
    EXPECT_EQ(m_adapter->GetNeedRenameFiles(), 2u);

    // A zero-filled record too short to start a scan: StartTask returns null, yet the rename count
    // is still reset to 0.
    unsigned char shortRecord[63] = {};
    EXPECT_EQ(m_adapter->StartTask(shortRecord, sizeof(shortRecord), kTaskScan), nullptr);
    EXPECT_EQ(m_adapter->GetNeedRenameFiles(), 0u) << "reset even by a refused start";
}

TEST_F(RebuildTest, FolderThatCannotBeInsertedIsLeftOutWithWhatIsBelowIt)
{
    CHandFilledStore store;
    const long long disk = store.Add(-1, kDRFileTypeDevice, "disk");
    const long long first = store.Add(disk, kDRFileTypeFolder, "First");
    store.Add(first, kDRFileTypeFile, "in-first.txt", 1);
    const long long second = store.Add(disk, kDRFileTypeFolder, "Second");
    const long long below = store.Add(second, kDRFileTypeFolder, "Below");
    store.Add(below, kDRFileTypeFile, "in-below.txt", 1);
    // Insertion fails from the third item on, so Second and everything below it, Below and
    // in-below.txt, are dropped.
    m_views.pathTree.FailInsertsFrom(2);  // disk and First go in, Second does not
    Rebuild(store);
    // The dropped file also leaves the disk's count: it shows 1 file, not 2.
    EXPECT_EQ(Texts(m_views.pathTree.Subtree()), (std::vector<std::string>{"disk(1Files)", "First(1Files)"}));
    EXPECT_EQ(m_views.pathTree.GetFileItems(), 1u);
    EXPECT_EQ(m_views.pathTree.GetFolderItems(), 2u);
}

namespace {

// A store whose folder "Loop" lists the top folder as its own sub-folder,
// as a damaged disk's parent links can.
class CCyclicStore : public CDRDataManager {
public:
    using CDRDataManager::CDRDataManager;
    // Stays -1 until the test stores Loop's id, so no overridden branch is taken before that.
    long long loop = -1;
    // For Loop the count is 1, so the walker asks for exactly one child folder.
    long long GetChildFolderCount(long long parent, bool recursive) override
    {
        return parent == loop ? 1 : CDRDataManager::GetChildFolderCount(parent, recursive);
    }
    IDRFileInfo* GetChildFolder(long long parent, long long previous) override
    {
        // previous is ignored, so every request for Loop's child returns the same record and the
        // list never moves on.
        return parent == loop ? GetFileInfo(0) : CDRDataManager::GetChildFolder(parent, previous);
    }
};

}  // namespace

TEST_F(RebuildTest, CyclicFolderLinksEndTheWalk)
{
    // The owner file info is handed to the cyclic store's constructor and kept alive by its ref
    // pointer for the whole test.
    CDRRefPtr<IDRFileInfo> owner = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeDevice));
    auto* cyclic = new CCyclicStore(owner.Get());
    CHandFilledStore store;
    // The cyclic manager replaces the hand-filled store's own, so the store's Add calls land in
    // it.
    store.store = CDRRefPtr<IDRDataManager>::Adopt(cyclic);
    const long long disk = store.Add(-1, kDRFileTypeDevice, "disk");
    cyclic->loop = store.Add(disk, kDRFileTypeFolder, "Loop");
    store.Add(cyclic->loop, kDRFileTypeFile, "f.txt", 1);
    Rebuild(store);
    // Loop appears once and the walk ends, instead of Loop's looped child being added again and
    // again.
    EXPECT_EQ(Texts(m_views.pathTree.Subtree()), (std::vector<std::string>{"disk(1Files)", "Loop(1Files)"}));
}

TEST_F(RebuildTest, DeepFolderChainIsWalkedWithoutRecursion)
{
    // The depth is large so that the walk has to finish without taking a stack frame per folder
    // level.
    constexpr int kDepth = 20000;
    CHandFilledStore store;
    long long parent = store.Add(-1, kDRFileTypeDevice, "disk");
    for (int i = 0; i < kDepth; ++i) parent = store.Add(parent, kDRFileTypeFolder, "d");
    store.Add(parent, kDRFileTypeFile, "deep.txt", 1, true);
    Rebuild(store);
    // 20000 folders plus the disk: 20001 items.
    EXPECT_EQ(m_views.pathTree.GetFolderItems(), static_cast<unsigned>(kDepth + 1));
    // deep.txt is deleted, so every folder on its path gets a mirror: the same 20001.
    EXPECT_EQ(m_views.deletedTree.GetFolderItems(), static_cast<unsigned>(kDepth + 1));
    EXPECT_EQ(m_views.pathTree.TopItems()[0]->text, "disk(1Files)");
}

TEST_F(RebuildTest, RebuildReportsItsProgressOnItsTask)
{
    CHandFilledStore store;
    const long long disk = store.Add(-1, kDRFileTypeDevice, "disk");
    const long long folder = store.Add(disk, kDRFileTypeFolder, "F");
    for (int i = 0; i < 4; ++i) store.Add(folder, kDRFileTypeFile, "f" + std::to_string(i), 1);
    Rebuild(store);
    // GetTask hands back a reference that Adopt takes over, so the task is released when the
    // pointer goes.
    CDRRefPtr<IDRTaskCtrl> rebuild = CDRRefPtr<IDRTaskCtrl>::Adopt(m_adapter->GetTask(kTaskRebuild));
    TASK_PROGRESS_INFO progress{};
    rebuild->GetProgress(&progress);
    // The progress count is the number of files, 4; none are left when the task has finished.
    EXPECT_EQ(progress.count, 4u);
    EXPECT_EQ(progress.left, 0u);
    EXPECT_EQ(rebuild->GetState(), kTaskFinished);
}

TEST_F(RebuildTest, DeletingItemsFreesTheirRecordsButACheckedFolderKeepsItsFiles)
{
    CHandFilledStore store;
    const long long disk = store.Add(-1, kDRFileTypeDevice, "disk");
    const long long kept = store.Add(disk, kDRFileTypeFolder, "Kept");
    const long long emptied = store.Add(disk, kDRFileTypeFolder, "Emptied");
    for (int i = 0; i < 40; ++i) {
        store.Add(kept, kDRFileTypeFile, "k" + std::to_string(i), 1);
        store.Add(emptied, kDRFileTypeFile, "e" + std::to_string(i), 1);
    }
    Rebuild(store);
    Item* keptItem = m_views.pathTree.Find({"disk(80Files)", "Kept(40Files)"});
    Item* emptiedItem = m_views.pathTree.Find({"disk(80Files)", "Emptied(40Files)"});
    ASSERT_TRUE(keptItem && emptiedItem);
    // Only Kept is checked before either item is deleted.
    PathData(keptItem)->checkWord |= kItemChecked;

    // With false, deleting leaves the items in place but clears their check state; only the
    // checked folder keeps its files list.
    EXPECT_EQ(m_adapter->DeleteTreeItem(keptItem, &m_views.pathTree, false, nullptr), 0);
    EXPECT_EQ(m_adapter->DeleteTreeItem(emptiedItem, &m_views.pathTree, false, nullptr), 0);
    EXPECT_NE(PathData(keptItem)->files, nullptr) << "a checked folder keeps its files";
    EXPECT_EQ(PathData(emptiedItem)->files, nullptr);
    for (Item* item : {keptItem, emptiedItem}) {
        EXPECT_EQ(CheckWordCount(PathData(item)->checkWord), 0u);
        EXPECT_EQ(PathData(item)->checkBits, 0u);
    }
    // Deleting the checked folder's item frees its files too (the leak check sees it).
    m_adapter->DeleteTreeItem(keptItem, &m_views.pathTree, true, nullptr);
    // Passing true marks the item deleted and frees the checked folder's files as well.
    EXPECT_TRUE(keptItem->deleted);
}

TEST_F(RebuildTest, FlaggedFileClassGetsNoNewFormatFolders)
{
    CHandFilledStore store;
    store.Add(-1, kDRFileTypeDevice, "disk");
    Rebuild(store);
    char label[] = "Pics";
    char empty[] = "";
    // Each of these three calls is refused, through the cast index, the empty label or the null
    // label, so none flags a class.
    m_adapter->SetFileTypeFilter(static_cast<E_TYPE_ITEM_INDEX>(7), true, label);
    m_adapter->SetFileTypeFilter(kTypeItemPictures, true, empty);
    m_adapter->SetFileTypeFilter(kTypeItemPictures, true, nullptr);
    // Asking for "gif" here makes its format folder, which the later calls rely on.
    EXPECT_NE(m_adapter->GetFileTypeItem("gif"), nullptr) << "refused filters change nothing";

    // Once pictures are flagged, new picture formats get no folder, while folders made before, and
    // other classes, are unaffected.
    m_adapter->SetFileTypeFilter(kTypeItemPictures, true, label);
    EXPECT_EQ(m_adapter->GetFileTypeItem("png"), nullptr) << "pictures are flagged";
    EXPECT_NE(m_adapter->GetFileTypeItem("gif"), nullptr) << "a folder made before stays";
    EXPECT_NE(m_adapter->GetFileTypeItem("zip"), nullptr) << "archives are not flagged";
    // Clearing the flag lets png get a folder again, under the same class folder as gif.
    m_adapter->SetFileTypeFilter(kTypeItemPictures, false, label);
    auto* png = static_cast<Item*>(m_adapter->GetFileTypeItem("png"));
    auto* gif = static_cast<Item*>(m_adapter->GetFileTypeItem("gif"));
    ASSERT_TRUE(png && gif);
    EXPECT_EQ(png->parent, gif->parent) << "cleared again: the format joins its class folder";
}
