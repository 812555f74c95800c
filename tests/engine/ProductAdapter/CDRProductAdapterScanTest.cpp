/*
 * Builds small disk images holding a FAT32 or an NTFS volume, each with two folders and one
 * deleted file. It scans them through the adapter and checks what the rebuild put into the path
 * tree, the deleted-files tree, the file-type tree and the file list. The FAT32 volume is written
 * with mtools and the NTFS volume through a FUSE mount. Each volume is then wrapped into a
 * partitioned disk image. The test runs once per volume kind. The NTFS case is skipped when the
 * mount gives no path. LinkNames and ListedFiles turn tree item data into names and counts that
 * can be compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "AdapterTestBed.h"
#include "DiskImageTools.h"
#include "ImageDiskScan.h"
#include "ProductAdapter/DRFolderListing.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "TarskBased/TarskTime.h"

using namespace NORV;

namespace {

using Item = CRecordingTreeCtrl::Item;
constexpr uint64_t kMiB = 1024 * 1024;

// FAT32: DCIM { a.jpg, b.jpg }, Docs { notes.txt, old.txt (deleted) }.
bool MakeFat32Disk(CTestFolder& folder, const std::string& disk)
{
    const std::string volume = folder.File("fat32.img");
    // A 40 MiB volume with 512-byte sectors.
    if (!MakeFat32Image(volume, 40 * kMiB, 512, 1)) return false;
    const std::string a = folder.Write("a.jpg", PatternFiller(3000, 'a'));
    const std::string b = folder.Write("b.jpg", PatternFiller(5000, 'b'));
    const std::string notes = folder.Write("notes.txt", PatternFiller(700, 'n'));
    const std::string old = folder.Write("old.txt", PatternFiller(900, 'o'));
    // The && chain stops at the first tool that fails. old.txt is deleted after it has been copied
    // in, so the scan has a deleted entry to find in Docs.
    return RunMtool("mmd", volume, {"::DCIM", "::Docs"}) && RunMtool("mcopy", volume, {a, b, "::DCIM"}) &&
           RunMtool("mcopy", volume, {notes, old, "::Docs"}) && RunMtool("mdel", volume, {"::Docs/old.txt"}) &&
           MakeDiskAroundVolume(disk, volume, "c");
}

// NTFS: the same tree, written through the FUSE driver; empty when FUSE does not work here.
bool MakeNtfsDisk(CTestFolder& folder, const std::string& disk, bool& fuse)
{
    const std::string volume = folder.File("ntfs.img");
    if (!MakeNtfsImage(volume, 40 * kMiB, 512, 4096, "NTVOL")) return false;
    const std::string mountPoint = folder.File("mnt");
    // The mount point must exist before the volume is mounted.
    if (!RunTool({"mkdir", mountPoint})) return false;
    {
        CFuseNtfsMount mount(volume, mountPoint);
        // An empty path means the mount did not work. The function then returns true with fuse
        // false, so the caller skips the case instead of failing it.
        fuse = !mount.Path().empty();
        if (!fuse) return true;
        const std::string root = mount.Path();
        if (!RunTool({"mkdir", root + "/DCIM", root + "/Docs"})) return false;
        // Each ofstream is a temporary, so each file is written and closed by the end of its
        // statement, before the rm and the unmount.
        std::ofstream(root + "/DCIM/a.jpg", std::ios::binary) << PatternFiller(3000, 'a');
        std::ofstream(root + "/DCIM/b.jpg", std::ios::binary) << PatternFiller(5000, 'b');
        std::ofstream(root + "/Docs/notes.txt", std::ios::binary) << PatternFiller(700, 'n');
        std::ofstream(root + "/Docs/old.txt", std::ios::binary) << PatternFiller(900, 'o');
        // The unmount must succeed before the image is wrapped, so that the written tree is in the
        // volume.
        if (!RunTool({"rm", root + "/Docs/old.txt"}) || !mount.Unmount()) return false;
    }
    return MakeDiskAroundVolume(disk, volume, "7");
}

std::vector<std::string> LinkNames(CDRProductAdapter& adapter, const tagFILE_LINK* head)
{
    std::vector<std::string> names;
    for (; head; head = head->next) {
        CDRRefPtr<IDRFileInfo> record =
            CDRRefPtr<IDRFileInfo>::Adopt(adapter.GetFileInfo(static_cast<unsigned long long>(head->fileId)));
        names.push_back(record ? RecordNameUtf8(record.Get()) : std::string("<none>"));
    }
    return names;
}

// Sums CheckWordCount over every item in the subtree that carries data. Items without data add
// nothing. Record picks the item data type whose checkWord is read.
template <class Record>
unsigned long long ListedFiles(CRecordingTreeCtrl& tree)
{
    unsigned long long files = 0;
    for (Item* item : tree.Subtree())
        if (item->data) files += CheckWordCount(static_cast<Record*>(item->data)->checkWord);
    return files;
}

struct tagScanCase {
    const char* why;
    bool ntfs;
};

class ScanToTreesTest : public ::testing::TestWithParam<tagScanCase> {};

}  // namespace

TEST_P(ScanToTreesTest, RebuildAfterAScanFillsTheThreeTrees)
{
    const tagScanCase& c = GetParam();
    CTestFolder folder;
    const std::string disk = folder.File("disk.img");
    bool fuse = true;
    ASSERT_TRUE(c.ntfs ? MakeNtfsDisk(folder, disk, fuse) : MakeFat32Disk(folder, disk));
    // The NTFS builder leaves fuse false when mounting failed. The case is then skipped instead of
    // failed.
    if (!fuse) GTEST_SKIP() << "FUSE does not work here";

    CDRRefPtr<CDRProductAdapter> adapter = MakeImageAdapter(folder, {disk});
    ASSERT_TRUE(adapter);

    tagRecordingViews views;
    // Frees the views' item data when the test leaves, on any path.
    tagFreeViewsOnExit freeViews{*adapter, views};
    CDRRefPtr<IDRTaskCtrl> scan = StartVolumeScan(*adapter, views);
    ASSERT_TRUE(scan);
    // The trees are filled by the rebuild that follows the scan, so they are read only after it
    // ends.
    ASSERT_TRUE(WaitForRebuild(*adapter));
    EXPECT_EQ(scan->GetState(), kTaskFinished);

    // Path tree: both folders with their files.
    Item* dcim = FindCountedFolder(views.pathTree, "DCIM");
    Item* docs = FindCountedFolder(views.pathTree, "Docs");
    ASSERT_TRUE(dcim && docs);
    // A counted folder's label is its name followed by its file count, as in "DCIM(2Files)".
    EXPECT_EQ(dcim->text, "DCIM(2Files)");
    auto* dcimData = static_cast<tagPATH_ITEM_DATA*>(dcim->data);
    std::vector<std::string> names = LinkNames(*adapter, dcimData->files);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "b.jpg"}));
    EXPECT_EQ(CheckWordCount(dcimData->checkWord), 2u);
    EXPECT_EQ(dcimData->totalFiles, 2);
    EXPECT_EQ(dcimData->deletedMirror, nullptr);
    // Docs counts 2 because the deleted old.txt is still listed beside notes.txt.
    ASSERT_EQ(docs->text, "Docs(2Files)") << "the deleted file stays in its folder";

    // Deleted-files tree: only the path down to Docs, holding the deleted file.
    auto* docsData = static_cast<tagPATH_ITEM_DATA*>(docs->data);
    // deletedMirror links a path-tree folder to its copy in the deleted-files tree, and the copy's
    // source points back to it. DCIM has no deleted files, so its mirror is null.
    Item* mirror = static_cast<Item*>(docsData->deletedMirror);
    ASSERT_TRUE(mirror);
    EXPECT_EQ(mirror->text, "Docs(1Files)");
    EXPECT_EQ(static_cast<tagGROUP_ITEM_DATA*>(mirror->data)->source, docs);
    const std::vector<std::string> deleted = LinkNames(*adapter, static_cast<tagGROUP_ITEM_DATA*>(mirror->data)->files);
    ASSERT_EQ(deleted.size(), 1u);
    // The match leaves out the first character of the name, so it holds whether or not the scan
    // gives that character back as it was.
    EXPECT_NE(deleted[0].find("ld.txt"), std::string::npos) << deleted[0];
    EXPECT_EQ(FindCountedFolder(views.deletedTree, "DCIM"), nullptr);

    // Every file is listed once in the file-type tree; counts match the records.
    EXPECT_EQ(ListedFiles<tagPATH_ITEM_DATA>(views.pathTree), views.pathTree.GetFileItems());
    EXPECT_EQ(ListedFiles<tagGROUP_ITEM_DATA>(views.deletedTree), views.deletedTree.GetFileItems());
    EXPECT_EQ(ListedFiles<tagGROUP_ITEM_DATA>(views.fileTypeTree), views.pathTree.GetFileItems());
    EXPECT_EQ(views.fileTypeTree.GetFileItems(), views.pathTree.GetFileItems());
    Item* jpg = FindCountedFolder(views.fileTypeTree, "jpg");
    ASSERT_TRUE(jpg);
    // The jpg group sits under a group whose label starts with "Pictures(".
    EXPECT_EQ(jpg->parent->text.compare(0, 9, "Pictures("), 0);

    // Opening DCIM lists its two files under the folder's path.
    ASSERT_EQ(ShowTreeChild(dcim, kTreePath, views.Info(), 1, adapter.Get()), 0);
    std::vector<std::string> rows = views.list.Column(0);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"a.jpg", "b.jpg"}));
    const std::string path = views.list.Column(4)[0];
    EXPECT_EQ(path.substr(path.size() - 6), "/DCIM/");
}

// The name generator uses each case's why, so the tests are named FAT32 and NTFS.
INSTANTIATE_TEST_SUITE_P(Volumes, ScanToTreesTest,
                         ::testing::Values(tagScanCase{"FAT32", false}, tagScanCase{"NTFS", true}),
                         [](const ::testing::TestParamInfo<tagScanCase>& info) { return std::string(info.param.why); });
