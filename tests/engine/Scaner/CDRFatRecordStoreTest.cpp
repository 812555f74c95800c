// How the FAT32 and exFAT fast scans file entries: folders found again by
// their first cluster, entries of unknown folders in "Dir" placeholders that
// the real folder takes over, twins as copies, and the volume record with
// its system folders.
#include "Scaner/CDRFatRecordStore.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "FastScanHarness.h"
#include "MemoryDevice.h"

namespace NORV {
namespace {

// The store is built with this as its root cluster; the tests expect entries naming it as their
// parent to be filed straight under the volume record, and every other parent cluster to be looked
// up among the folders filed so far.
constexpr unsigned long long kRootCluster = 2;

using Record = CDRRefPtr<IDRFileInfo>;

// The cluster is set as both the record's index and its position, so the placeholder test can
// check that a folder's position is the cluster it was found by. Every record gets the same size
// of 10.
Record Entry(const std::string& name, int type, unsigned long long cluster)
{
    Record record = Record::Adopt(CreateFileInfo(type));
    record->SetFileName(name.c_str(), static_cast<int>(name.size()));
    record->SetFileIndex(cluster);
    record->SetFilePosition(cluster);
    record->SetFilePositionType(1);
    record->SetFileSize(10);
    return record;
}

// Each test gets a zeroed 4096-byte memory device with a data manager over it; a test that needs
// an empty manager replaces m_manager before calling MakeStore.
class CDRFatRecordStoreTest : public ::testing::Test {
protected:
    CDRFatRecordStoreTest()
        : m_device(MakeMemoryDevice(std::vector<uint8_t>(4096))),
          m_manager(CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(m_device.Get())))
    {
    }

    // The defaults are FAT32 filing (ShareStored) with system folders requested; the exFAT cases
    // pass ShareOrTakeOverOwn, and the volume test also turns system folders off.
    CDRFatRecordStore MakeStore(eFatRefiling refiling = eFatRefiling::ShareStored, bool systemFolders = true)
    {
        IDRDataManager* manager = m_manager.Get();
        tagFatVolumeRecord volume{[] {
                                      Record record = Record::Adopt(CreateFileInfo(kDRFileTypeFileSystemRoot));
                                      record->SetFileName("VOL", 3);
                                      return record;
                                  },
                                  [manager](IDRFileInfo& record) {
                                      // With an empty manager the volume record goes to the top
                                      // level, so its parent is kDRNoId; otherwise it goes under
                                      // item 0, which the system-folder test fills with a device
                                      // record first.
                                      return manager->Insert(manager->GetItemCount() == 0 ? kDataManagerTopLevel : 0,
                                                             &record);
                                  },
                                  systemFolders};
        return CDRFatRecordStore(m_manager.Get(), kRootCluster, volume, refiling);
    }

    // Keys are paths under the volume record: folders end in '/', and placeholders for unknown
    // folders start with '/', as in "/Dir 1234/a.txt".
    std::map<std::string, tagFiledEntry> Tree(CDRFatRecordStore& store)
    {
        return FiledTree(*m_manager, store.GetFileSystemIndex());
    }

    // The same cluster is passed as the record's index and as the store's own-cluster argument,
    // and no report callback is given.
    void File(CDRFatRecordStore& store, const std::string& name, int type, unsigned long long own,
              unsigned long long parent)
    {
        store.InsertFileInfo(Entry(name, type, own).Get(), own, parent, nullptr);
    }

    CDRRefPtr<IDRDevice> m_device;
    CDRRefPtr<IDRDataManager> m_manager;
};

// Only one entry is inserted, yet the volume record exists afterwards. Even with system folders
// requested, a volume that is the manager's first record gets none.
TEST_F(CDRFatRecordStoreTest, EntriesOfTheRootClusterGoUnderTheVolumeRecord)
{
    CDRFatRecordStore store = MakeStore();
    File(store, "a.txt", kDRFileTypeFile, 70, kRootCluster);
    // Adopt takes over the reference the call returns.
    Record volume = Record::Adopt(store.GetFileSystemFileInfo());
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->GetParentID(), kDRNoId) << "the first record of an empty store is at the top";
    EXPECT_EQ(FiledName(*volume), "VOL");
    EXPECT_EQ(Tree(store).count("a.txt"), 1u);
    EXPECT_EQ(m_manager->GetChildFolderCount(store.GetFileSystemIndex(), false), 0) << "no system folders";
}

TEST_F(CDRFatRecordStoreTest, AVolumeAfterOthersGetsTheSystemFolders)
{
    Record earlier = Entry("device", kDRFileTypeDevice, 0);
    // The device takes index 0, so each volume built in the loop is filed under it rather than at
    // the top.
    ASSERT_EQ(m_manager->Insert(kDataManagerTopLevel, earlier.Get()), 0);
    for (const bool systemFolders : {true, false}) {
        SCOPED_TRACE(systemFolders ? "FAT32" : "exFAT");
        CDRFatRecordStore store = MakeStore(eFatRefiling::ShareStored, systemFolders);
        // InsertRootItem files the volume record before any entry arrives; with systemFolders true
        // it adds DeskTop and RecycleBin under it.
        store.InsertRootItem();
        Record volume = Record::Adopt(store.GetFileSystemFileInfo());
        EXPECT_EQ(volume->GetParentID(), 0u);
        const std::map<std::string, tagFiledEntry> tree = Tree(store);
        EXPECT_EQ(tree.count("DeskTop/"), systemFolders ? 1u : 0u);
        EXPECT_EQ(tree.count("RecycleBin/"), systemFolders ? 1u : 0u);
    }
}

TEST_F(CDRFatRecordStoreTest, UnknownFoldersWaitInPlaceholdersThatTheRealFolderTakesOver)
{
    CDRFatRecordStore store = MakeStore();
    File(store, "a.txt", kDRFileTypeFile, 50, 1234);
    File(store, "b.txt", kDRFileTypeFile, 51, 1234);
    std::map<std::string, tagFiledEntry> tree = Tree(store);
    ASSERT_EQ(tree.count("/Dir 1234/a.txt"), 1u) << "inside the unnamed folder";
    EXPECT_EQ(tree.count("/Dir 1234/b.txt"), 1u) << "the same placeholder";
    // The placeholder is kept so the test can check, once "photos" arrives, that the real folder
    // took over its file id and children rather than getting new ones.
    const Record placeholder = tree.at("/Dir 1234/").record;
    EXPECT_NE(placeholder->IsUnknownName(), 0);

    File(store, "photos", kDRFileTypeFolder, 1234, kRootCluster);
    tree = Tree(store);
    ASSERT_EQ(tree.count("photos/a.txt"), 1u);
    EXPECT_EQ(tree.count("photos/b.txt"), 1u);
    EXPECT_EQ(tree.count("/Dir 1234/"), 0u);
    const Record folder = tree.at("photos/").record;
    EXPECT_EQ(folder->GetFileID(), placeholder->GetFileID()) << "the placeholder's id and children stay";
    EXPECT_EQ(folder->IsUnknownName(), 0);
    EXPECT_EQ(folder->GetFilePosition(), 1234u);
}

// One second entry for cluster 300, filed after "photos", and the number of folders the root
// should then hold.
struct tagTwinCase {
    const char* why;
    const char* secondName;
    unsigned long long secondParent;
    size_t foldersUnderRoot;
};

const tagTwinCase kTwinCases[] = {
    {"the same folder under the same parent is filed once", "photos", kRootCluster, 1},
    {"another name for the same folder is filed as a copy", "pictures", kRootCluster, 2},
};

TEST_F(CDRFatRecordStoreTest, TwoEntriesOfOneFolder)
{
    for (const tagTwinCase& c : kTwinCases) {
        SCOPED_TRACE(c.why);
        // A fresh manager for each case, so the folder count starts from an empty store.
        CDRRefPtr<IDRDataManager> manager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(m_device.Get()));
        m_manager = manager;
        CDRFatRecordStore store = MakeStore();
        File(store, "photos", kDRFileTypeFolder, 300, kRootCluster);
        File(store, c.secondName, kDRFileTypeFolder, 300, c.secondParent);
        const long long root = store.GetFileSystemIndex();
        ASSERT_EQ(static_cast<size_t>(m_manager->GetChildFolderCount(root, false)), c.foldersUnderRoot);
        if (c.foldersUnderRoot == 2) {
            // Only in the copy case are there two children. The copy must carry the same copy id
            // as the folder filed first.
            Record first = Record::Adopt(m_manager->GetChildFolder(root, -1));
            Record second = Record::Adopt(m_manager->GetChildFolder(root, 0));
            EXPECT_EQ(second->GetCopyID(), first->GetCopyID()) << "the copy shares the first one's record";
        }
    }
}

// After ClearOther, cluster 1234 is no longer found, although "photos" is still filed. The next
// entry naming it gets a new "Dir 1234" placeholder, while a.txt stays in "photos".
TEST_F(CDRFatRecordStoreTest, AfterClearingAKnownFolderGetsANewPlaceholder)
{
    CDRFatRecordStore store = MakeStore();
    File(store, "photos", kDRFileTypeFolder, 1234, kRootCluster);
    File(store, "a.txt", kDRFileTypeFile, 50, 1234);
    store.ClearOther();
    File(store, "b.txt", kDRFileTypeFile, 51, 1234);
    const std::map<std::string, tagFiledEntry> tree = Tree(store);
    EXPECT_EQ(tree.count("photos/a.txt"), 1u);
    EXPECT_EQ(tree.count("/Dir 1234/b.txt"), 1u);
}

// Each case sets how the second filing is done, whether it may share the first record's copy id,
// and the file index the refiled record must have.
struct tagRefileCase {
    const char* why;
    eFatRefiling refiling;
    unsigned long long own;  // the cluster the second filing names
    bool sharesTheFirst;
    unsigned long long index;
};

// FAT32 shares whatever cluster is named. exFAT shares only when the cluster matches the first
// filing's 70; with 777 it gets a record of its own, indexed 777.
const tagRefileCase kRefileCases[] = {
    {"FAT32: a filed record is filed again as a shared copy", eFatRefiling::ShareStored, 777, true, 70},
    {"exFAT: the same cluster gives a shared copy", eFatRefiling::ShareOrTakeOverOwn, 70, true, 70},
    {"exFAT: another cluster gives a record of its own", eFatRefiling::ShareOrTakeOverOwn, 777, false, 777},
};

TEST_F(CDRFatRecordStoreTest, ARecordFiledBeforeIsFiledAgainAsANewRecord)
{
    for (const tagRefileCase& c : kRefileCases) {
        SCOPED_TRACE(c.why);
        m_manager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(m_device.Get()));
        CDRFatRecordStore store = MakeStore(c.refiling);
        Record first = Entry("a.txt", kDRFileTypeFile, 70);
        store.InsertFileInfo(first.Get(), 70, kRootCluster, nullptr);
        // The same record object is filed a second time, under unknown cluster 5000. The test
        // expects a new file id there, never the first record moved.
        store.InsertFileInfo(first.Get(), c.own, 5000, nullptr);
        const std::map<std::string, tagFiledEntry> tree = Tree(store);
        ASSERT_EQ(tree.count("/Dir 5000/a.txt"), 1u);
        const Record again = tree.at("/Dir 5000/a.txt").record;
        EXPECT_NE(again->GetFileID(), first->GetFileID());
        EXPECT_EQ(again->GetCopyID() == first->GetCopyID(), c.sharesTheFirst);
        EXPECT_EQ(again->GetFileIndex(), c.index);
    }
}

TEST_F(CDRFatRecordStoreTest, FilesAreReportedFoldersAreNot)
{
    CDRFatRecordStore store = MakeStore();
    std::vector<std::string> reported;
    auto report = [&](IDRFileInfo& record) { reported.push_back(FiledName(record)); };
    // The folder goes in first so that a.txt's parent, cluster 300, is already known when a.txt is
    // filed.
    store.InsertFileInfo(Entry("photos", kDRFileTypeFolder, 300).Get(), 300, kRootCluster, report);
    store.InsertFileInfo(Entry("a.txt", kDRFileTypeFile, 70).Get(), 70, 300, report);
    EXPECT_EQ(reported, std::vector<std::string>{"a.txt"});
}

}  // namespace
}  // namespace NORV
