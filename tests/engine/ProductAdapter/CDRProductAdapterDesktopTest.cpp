// The desktop folder of a volume after a rebuild, and the renaming of carved
// files from their content.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AdapterScanTest.h"
#include "ProductAdapter/DRRecordName.h"

using namespace NORV;

namespace {

using Item = CRecordingTreeCtrl::Item;

class DesktopFolderTest : public CAdapterScanTest {
protected:
    // The names of the files listed in a folder item.
    std::vector<std::string> FileNames(Item* item)
    {
        std::vector<std::string> names;
        // The item's data is cast to tagPATH_ITEM_DATA, so only path-tree folder items may be
        // passed here.
        for (int64_t id : Links(static_cast<tagPATH_ITEM_DATA*>(item->data)->files)) {
            const CDRRefPtr<IDRFileInfo> record =
                CDRRefPtr<IDRFileInfo>::Adopt(m_adapter->GetFileInfo(static_cast<unsigned long long>(id)));
            names.push_back(record ? RecordNameUtf8(record.Get()) : "<none>");
        }
        // Sorted so that the expectations do not depend on the order in which the folder lists its
        // files.
        std::sort(names.begin(), names.end());
        return names;
    }
    static Item* Child(Item* parent, const std::string& prefix)
    {
        for (Item* child : parent->children)
            if (child->text.compare(0, prefix.size(), prefix) == 0) return child;
        return nullptr;
    }
};

TEST_F(DesktopFolderTest, UserDesktopsFromTheVolumeAndItsRecycleBinAreGathered)
{
    CHandFilledStore store;
    // Add takes a parent id (-1 for a top record), a record type and a name; files also take a
    // size, and a final true marks a file deleted.
    const long long disk = store.Add(-1, kDRFileTypeDevice, "disk");
    const long long volume = store.Add(disk, kDRFileTypeFileSystemRoot, "VOL");
    // A desktop-type record as the volume's first child is where gathered desktops are hung.
    store.Add(volume, kDRFileTypeDesktop, "DeskTop");
    const long long bin = store.Add(volume, kDRFileTypeRecycleBin, "$Recycle.Bin");
    const long long binUsers = store.Add(bin, kDRFileTypeFolder, "Users");
    const long long alice = store.Add(binUsers, kDRFileTypeFolder, "alice");
    const long long aliceDesktop = store.Add(alice, kDRFileTypeFolder, "Desktop");
    store.Add(aliceDesktop, kDRFileTypeFile, "alice.txt", 10);
    const long long plans = store.Add(aliceDesktop, kDRFileTypeFolder, "plans");
    // Deleted, so the deleted-files tree counts it and its copy under the desktop gets a mirror
    // there.
    store.Add(plans, kDRFileTypeFile, "plan.doc", 30, true);
    const long long users = store.Add(volume, kDRFileTypeFolder, "Users");
    const long long bob = store.Add(users, kDRFileTypeFolder, "bob");
    const long long bobDesktop = store.Add(bob, kDRFileTypeFolder, "Desktop");
    store.Add(bobDesktop, kDRFileTypeFile, "bob.txt", 20);
    // Neither a user without a Desktop nor a lower-case "desktop" adds anything.
    const long long carol = store.Add(users, kDRFileTypeFolder, "carol");
    store.Add(carol, kDRFileTypeFile, "carol.txt", 5);
    const long long dave = store.Add(users, kDRFileTypeFolder, "dave");
    const long long daveDesktop = store.Add(dave, kDRFileTypeFolder, "desktop");
    store.Add(daveDesktop, kDRFileTypeFile, "dave.txt", 5);
    Rebuild(store);

    // Five files: the desktop lists three of them again, and counts them for itself alone.
    Item* vol = m_views.pathTree.Find({"disk(5Files)", "VOL(5Files)"});
    ASSERT_TRUE(vol) << m_views.pathTree.TextsOf(m_views.pathTree.TopItems())[0];
    EXPECT_EQ(m_views.pathTree.GetFileItems(), 5u);
    // 10 + 20 + 30 + 5 + 5 = 70: the files copied under the desktop add nothing to the totals.
    EXPECT_EQ(m_views.pathTree.GetAllFileSize(), 70u);
    EXPECT_EQ(m_views.deletedTree.GetFileItems(), 1u) << "plan.doc";
    EXPECT_EQ(m_views.fileTypeTree.GetFileItems(), 5u);
    // The desktop is expected as the volume's first child.
    Item* desktop = vol->children.empty() ? nullptr : vol->children.front();
    ASSERT_TRUE(desktop);
    // Three files: alice.txt and bob.txt directly, plus plan.doc in the copied plans folder.
    EXPECT_EQ(desktop->text, "DeskTop(3Files)");
    // FileNames lists only direct files, so plan.doc is checked under copiedPlans instead.
    EXPECT_EQ(FileNames(desktop), (std::vector<std::string>{"alice.txt", "bob.txt"})) << "each once";
    Item* copiedPlans = Child(desktop, "plans");
    ASSERT_TRUE(copiedPlans);
    EXPECT_EQ(FileNames(copiedPlans), (std::vector<std::string>{"plan.doc"}));
    // A deleted file copied to the desktop is mirrored in the deleted-files tree too.
    auto* plansData = static_cast<tagPATH_ITEM_DATA*>(copiedPlans->data);
    EXPECT_NE(plansData->deletedMirror, nullptr);
}

TEST_F(DesktopFolderTest, AVolumeWhoseFirstChildIsNoDesktopIsLeftAlone)
{
    CHandFilledStore store;
    const long long disk = store.Add(-1, kDRFileTypeDevice, "disk");
    // The volume's first child is the ordinary Docs folder, not a desktop-type record.
    const long long volume = store.Add(disk, kDRFileTypeFileSystemRoot, "VOL");
    const long long docs = store.Add(volume, kDRFileTypeFolder, "Docs");
    store.Add(docs, kDRFileTypeFile, "a.txt", 1);
    const long long users = store.Add(volume, kDRFileTypeFolder, "Users");
    const long long bob = store.Add(users, kDRFileTypeFolder, "bob");
    const long long bobDesktop = store.Add(bob, kDRFileTypeFolder, "Desktop");
    store.Add(bobDesktop, kDRFileTypeFile, "bob.txt", 20);
    Rebuild(store);
    // The counts of 2 are a.txt and bob.txt; bob's desktop stays only under Users, with no
    // gathered copy.
    Item* docsItem = m_views.pathTree.Find({"disk(2Files)", "VOL(2Files)", "Docs(1Files)"});
    ASSERT_TRUE(docsItem);
    EXPECT_EQ(FileNames(docsItem), (std::vector<std::string>{"a.txt"}));
    // Called directly on the volume item, the gathering answers -1 because the first child is no
    // desktop.
    EXPECT_EQ(m_adapter->AddRootDeskTopTreeItems(&m_views.pathTree, docsItem->parent), -1);
}

// A desktop or recycle-bin folder without files is not listed (a recovery of
// the volume would write it as an empty folder), on the session's first scan
// as on a later one; a desktop gathered from the users' folders is listed on both.
TEST_F(DesktopFolderTest, DesktopAndRecycleBinAreListedOnlyWithFiles)
{
    struct tagCase {
        const char* name;
        bool userDesktop;
        std::vector<std::string> volumeChildren;
    };
    // With nothing gathered, only Docs shows; the empty desktop, the empty RecycleBin record and
    // $Recycle.Bin, which holds only an empty folder, are all dropped.
    const std::vector<tagCase> cases = {
        {"nothing gathered", false, {"Docs(1Files)"}},
        {"a user's desktop", true, {"DeskTop(1Files)", "Docs(1Files)", "Users(1Files)"}},
    };
    for (const tagCase& c : cases) {
        CHandFilledStore store;
        const long long disk = store.Add(-1, kDRFileTypeDevice, "disk");
        const long long volume = store.Add(disk, kDRFileTypeFileSystemRoot, "VOL");
        store.Add(volume, kDRFileTypeDesktop, "DeskTop");
        // A recycle-bin-type record with no children, beside the $Recycle.Bin folder.
        store.Add(volume, kDRFileTypeRecycleBin, "RecycleBin");
        const long long bin = store.Add(volume, kDRFileTypeFolder, "$Recycle.Bin");
        store.Add(bin, kDRFileTypeFolder, "S-1-5-21-1");
        const long long docs = store.Add(volume, kDRFileTypeFolder, "Docs");
        store.Add(docs, kDRFileTypeFile, "a.txt", 1);
        if (c.userDesktop) {
            const long long users = store.Add(volume, kDRFileTypeFolder, "Users");
            const long long bob = store.Add(users, kDRFileTypeFolder, "bob");
            const long long bobDesktop = store.Add(bob, kDRFileTypeFolder, "Desktop");
            store.Add(bobDesktop, kDRFileTypeFile, "bob.txt", 20);
        }
        // The same store is scanned twice, the second time after ClearScan, so state left by a
        // first scan must not change the listing.
        for (const char* pass : {"first scan", "scan after a cleared one"}) {
            // Fresh views for each pass, so items from the previous pass do not show up.
            tagRecordingViews views;
            Rebuild(store, views);
            Item* vol = FindCountedFolder(views.pathTree, "VOL");
            ASSERT_TRUE(vol) << c.name << ", " << pass;
            EXPECT_EQ(CRecordingTreeCtrl::TextsOf(vol->children), c.volumeChildren) << c.name << ", " << pass;
            // Guarded so an empty child list does not lead to front() on an empty vector.
            if (c.userDesktop && !vol->children.empty()) {
                EXPECT_EQ(FileNames(vol->children.front()), (std::vector<std::string>{"bob.txt"})) << pass;
            }
            // The records held by this pass's views are freed before ClearScan readies the adapter
            // for the next pass.
            FreeViewRecords(*m_adapter, views);
            m_adapter->ClearScan();
        }
    }
}

}  // namespace
