/*
 * Exercises the data manager, which files file-info records under parent ids and hands them back
 * by id, by position among a folder's children, or in pages of newly filed records. A fixture
 * builds one store per test around a placeholder device. It routes every change notification into
 * m_seen through a plain callback and the g_seen pointer. Tests file records with File and read
 * them back through Get and the child walkers. They then check counts, sizes, notification masks
 * and reference counts, and in the threaded cases that filing, listing, removing and releasing can
 * overlap.
 */
#include "DataManager/CDRDataManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/CDRFileInfo.h"
#include "FileParser/IDRFileTypeMgr.h"
#include "FileSystem/IDRFileSystem.h"
#include "MemoryDevice.h"
#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

namespace NORV {
namespace {

using Record = CDRRefPtr<IDRFileInfo>;
using Store = CDRRefPtr<IDRDataManager>;

// Adopt takes over the reference CreateFileInfo returns, so the record is freed when its last
// holder lets go; a null name leaves the record unnamed.
Record NewRecord(int type, const char* name = nullptr, unsigned long long size = 0)
{
    Record record = Record::Adopt(CreateFileInfo(type));
    if (name) record->SetFileName(name, 0);
    record->SetFileSize(size);
    return record;
}

std::string NameOf(const Record& record)
{
    return record ? dynamic_cast<CDRFileInfo*>(record.Get())->GetSelfFileName() : std::string("<none>");
}

// Notifications as the callback saw them.
struct Seen {
    long long id;
    uint32_t mask;
};
// Points at the running fixture's m_seen between SetUp and TearDown. The callback is a plain
// function with no context argument, so this global is how it finds the list; while it is null,
// notifications are dropped.
std::vector<Seen>* g_seen = nullptr;

long long RecordNotification(IDRUnknown*, long long id, ITEM_MODIFY_NOTIFY_MESSAGE message)
{
    // Keeps only the id and the mask; the store gets 0 back for every notification.
    if (g_seen) g_seen->push_back({id, message.mask});
    return 0;
}

class CDRDataManagerTest : public ::testing::Test {
protected:
    // Order matters: the store must exist before the callback is set, and g_seen must point at
    // m_seen before any filing so that no notification is missed.
    void SetUp() override
    {
        // The store only holds its device; any engine object stands in.
        m_device = NewRecord(kDRFileTypeDevice);
        m_store = Store::Adopt(CreateDataManager(m_device.Get()));
        ASSERT_TRUE(m_store);
        g_seen = &m_seen;
        m_store->SetNotifyCallBack(nullptr, &RecordNotification);
    }
    void TearDown() override { g_seen = nullptr; }

    // Returns the store's id for the new record, or a negative value when it is refused; the local
    // record is released on return, so from then on only the store holds the node.
    long long File(long long parent, int type, const char* name, unsigned long long size = 0)
    {
        Record record = NewRecord(type, name, size);
        return m_store->Insert(parent, record.Get());
    }

    // Each getter returns a new reference, which Adopt takes so it is released with the Record; a
    // null result means there is no record at that id or position.
    Record Get(long long id) { return Record::Adopt(m_store->GetFileInfo(id)); }
    // previous is the position of the last child seen: -1 gives the first file, and k gives the
    // file at position k + 1.
    Record ChildFile(long long parent, long long previous)
    {
        return Record::Adopt(m_store->GetChildFile(parent, previous));
    }
    Record ChildFolder(long long parent, long long previous)
    {
        return Record::Adopt(m_store->GetChildFolder(parent, previous));
    }
    // The folder named `name` among parent's folder children, or -1.
    long long FolderNamed(long long parent, const std::string& name)
    {
        // Walks from position -1 upward and stops at the first empty position, so a folder listed
        // after an empty slot is not found.
        for (long long k = -1;; ++k) {
            Record child = ChildFolder(parent, k);
            if (!child) return -1;
            if (NameOf(child) == name) return static_cast<long long>(child->GetFileID());
        }
    }

    // m_device serves only as the store's device object; m_seen collects every notification since
    // it was last cleared.
    Record m_device;
    Store m_store;
    std::vector<Seen> m_seen;
};

TEST_F(CDRDataManagerTest, CreateNeedsADevice)
{
    EXPECT_EQ(CreateDataManager(nullptr), nullptr);
    // A null device fails creation and leaves the bad-pointer code and message in the shared
    // exception record.
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrBadPointer);
    EXPECT_STREQ(GetTarskException()->GetExceptionMsg(), "Bad pointer");
    // GetDevice hands back an extra reference to the same object, which is adopted and reset at
    // once so that the count balances.
    IDRUnknown* device = m_store->GetDevice();
    EXPECT_EQ(device, static_cast<IDRUnknown*>(m_device.Get()));
    CDRRefPtr<IDRUnknown>::Adopt(device).Reset();
}

TEST_F(CDRDataManagerTest, FilingGivesIdsInOrderAndNotifies)
{
    Record first = NewRecord(kDRFileTypeFolder, "root");
    // Ids are handed out from 0 in filing order, and a top-level parent of -1 is stored as the
    // all-ones parent id.
    EXPECT_EQ(m_store->Insert(-1, first.Get()), 0);
    EXPECT_EQ(first->GetFileID(), 0u);
    EXPECT_EQ(first->GetParentID(), ~0ull);
    EXPECT_EQ(File(0, kDRFileTypeFile, "a"), 1);
    // The store sends one notification per insert; the second is for id 1 and carries mask
    // 0x100000.
    ASSERT_EQ(m_seen.size(), 2u);
    EXPECT_EQ(m_seen[1].id, 1);
    EXPECT_EQ(m_seen[1].mask, 0x100000u);

    // Filing a filed record files nothing and tells nobody.
    EXPECT_EQ(m_store->Insert(5, first.Get()), 0);
    // Re-filing returns the record's existing id 0 and ignores parent 5, so the count stays at 2.
    EXPECT_EQ(m_store->GetItemCount(), 2);
    EXPECT_EQ(m_seen.size(), 2u);
    // A null record and an object that is not a file record are both refused with -1.
    EXPECT_EQ(m_store->Insert(0, nullptr), -1);
    EXPECT_EQ(m_store->Insert(0, m_store.Get()), -1) << "not a file record";

    // The store keeps the node after the caller's record is gone.
    first.Reset();
    EXPECT_EQ(NameOf(Get(0)), "root");
    // Id 2 was never handed out and -1 is not an id, so both look-ups come back empty.
    EXPECT_FALSE(Get(2));
    EXPECT_FALSE(Get(-1));
}

TEST_F(CDRDataManagerTest, ChildrenAreWalkedByPosition)
{
    const long long folder = File(-1, kDRFileTypeFolder, "folder");
    File(folder, kDRFileTypeFile, "a");
    File(folder, kDRFileTypeFolder, "sub");
    File(folder, kDRFileTypeFile, "b");
    File(folder, kDRFileTypeFile, "c");
    // Files and folders sit in separate child lists: a, b and c are files at positions 0 to 2 and
    // sub is the only folder. That is why ChildFile(folder, 1) gives c and ChildFolder(folder, 0)
    // gives nothing.
    EXPECT_EQ(NameOf(ChildFile(folder, -1)), "a");
    EXPECT_EQ(NameOf(ChildFile(folder, 1)), "c");
    EXPECT_FALSE(ChildFile(folder, 2));
    // -2 lies before the start of the list, so it gives nothing.
    EXPECT_FALSE(ChildFile(folder, -2));
    EXPECT_EQ(NameOf(ChildFolder(folder, -1)), "sub");
    EXPECT_FALSE(ChildFolder(folder, 0));
    EXPECT_FALSE(ChildFile(12345, -1)) << "no children";
    EXPECT_EQ(m_store->GetChildFileCount(folder, false), 3);
    EXPECT_EQ(m_store->GetChildFolderCount(folder, false), 1);
}

TEST_F(CDRDataManagerTest, RemoveEmptiesTheSlotButKeepsTheCounts)
{
    const long long folder = File(-1, kDRFileTypeFolder, "folder");
    const long long a = File(folder, kDRFileTypeFile, "a", 10);
    File(folder, kDRFileTypeFile, "b", 5);
    m_seen.clear();
    // The removal sends exactly one notification, with mask 0x200000.
    EXPECT_EQ(m_store->Remove(a), 0);
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].mask, 0x200000u);
    EXPECT_FALSE(Get(a));
    // a's slot stays at position 0 but is empty, so a walk from -1 finds nothing, while previous 0
    // reaches b.
    EXPECT_FALSE(ChildFile(folder, -1)) << "its position stays, empty";
    EXPECT_EQ(NameOf(ChildFile(folder, 0)), "b");
    // The file count still includes the empty slot, but the size drops to b's 5 bytes, and the
    // item count stays at 3.
    EXPECT_EQ(m_store->GetChildFileCount(folder, false), 2);
    EXPECT_EQ(m_store->GetChildFileSize(folder, false), 5);
    EXPECT_EQ(m_store->GetItemCount(), 3);
    // Removing an id that was already removed, or one never filed, still returns 0 and sends no
    // notification.
    EXPECT_EQ(m_store->Remove(a), 0);
    EXPECT_EQ(m_store->Remove(99), 0);
    EXPECT_EQ(m_seen.size(), 1u);
}

// Reads the process-wide total of name bytes held by file records.
unsigned long long NameBytes()
{
    unsigned long long bytes = 0;
    GetFileInfoNum(&bytes);
    return bytes;
}

// The name-byte total tells how much memory the names of a scan hold: it
// goes down as records are removed and when the store itself is freed.
TEST_F(CDRDataManagerTest, FreedRecordsGiveTheirNameBytesBack)
{
    const unsigned long long before = NameBytes();
    const long long folder = File(-1, kDRFileTypeFolder, "folder");
    const long long a = File(folder, kDRFileTypeFile, "a-name", 10);
    File(folder, kDRFileTypeFile, "another-name", 5);
    // folder, a-name and another-name are 6, 6 and 12 bytes long, so the total rises by 24.
    EXPECT_EQ(NameBytes(), before + 6 + 6 + 12);
    m_store->Remove(a);
    EXPECT_EQ(NameBytes(), before + 6 + 12) << "removed from the store";
    {
        Record held = Get(folder);
        // Resetting the store frees every node that only the store holds; folder survives because
        // held still has a reference to it.
        m_store.Reset();
        EXPECT_EQ(NameBytes(), before + 6) << "a record still held keeps its name";
    }
    EXPECT_EQ(NameBytes(), before) << "the store is freed";
}

TEST_F(CDRDataManagerTest, ModifyMovesARecordToItsNewParent)
{
    const long long from = File(-1, kDRFileTypeFolder, "from");
    const long long to = File(-1, kDRFileTypeFolder, "to");
    const long long file = File(from, kDRFileTypeFile, "a", 7);
    // A separate record carries the new name and parent, which Modify applies to the node stored
    // under id file.
    Record changed = NewRecord(kDRFileTypeFile, "renamed", 7);
    changed->SetParentID(to);
    m_seen.clear();
    ASSERT_EQ(m_store->Modify(file, changed.Get(), nullptr), 0);
    EXPECT_EQ(m_store->GetChildFileCount(from, false), 0);
    EXPECT_EQ(m_store->GetChildFileCount(to, false), 1);
    EXPECT_EQ(NameOf(ChildFile(to, -1)), "renamed");
    EXPECT_EQ(Get(file)->GetFileID(), static_cast<unsigned long long>(file));
    ASSERT_EQ(m_seen.size(), 1u);
    // One notification whose mask has bits 0x40 and 0x40000 set and bit 0x1 clear, because the
    // size stays at 7.
    EXPECT_TRUE(m_seen[0].mask & 0x40);
    EXPECT_TRUE(m_seen[0].mask & 0x40000);
    EXPECT_FALSE(m_seen[0].mask & 0x1) << "same size";

    // An unknown id or a null record fails with -1.
    EXPECT_EQ(m_store->Modify(99, changed.Get(), nullptr), -1);
    EXPECT_EQ(m_store->Modify(file, nullptr, nullptr), -1);
    // A record filed under another id is refused: it would sit in two slots.
    Record other = Get(from);
    EXPECT_EQ(m_store->Modify(file, other.Get(), nullptr), -1);
}

TEST_F(CDRDataManagerTest, ModifyOfTheStoredRecordKeepsItsNode)
{
    const long long file = File(-1, kDRFileTypeFile, "a", 1);
    Record stored = Get(file);
    stored->SetFileSize(2);
    m_seen.clear();
    // Passing in the store's own record must not free it: after the wrapper is released, the node
    // still reads size 2.
    ASSERT_EQ(m_store->Modify(file, stored.Get(), nullptr), 0);
    stored.Reset();
    EXPECT_EQ(Get(file)->GetFileSize(), 2u);
}

TEST_F(CDRDataManagerTest, ModifyNotifyMovesAndComesBack)
{
    const long long a = File(-1, kDRFileTypeFolder, "a");
    const long long b = File(-1, kDRFileTypeFolder, "b");
    const long long file = File(a, kDRFileTypeFile, "f");
    // The message is passed through as given, so the store reports exactly mask 0x40.
    ITEM_MODIFY_NOTIFY_MESSAGE message{0x40};
    m_seen.clear();
    // The new parent comes from the record: a fresh one has none, so the
    // file goes to the top level.
    ASSERT_EQ(m_store->ModifyNotify(file, NewRecord(1).Get(), message), 0);
    EXPECT_EQ(m_store->GetChildFileCount(a, false), 0);
    EXPECT_EQ(m_store->GetChildFileCount(-1, false), 1);

    // Out and back before either list is read: it is listed once.
    Record back = NewRecord(1);
    back->SetParentID(a);
    // Three moves, to a, then b, then a again, end with the file listed under a only.
    ASSERT_EQ(m_store->ModifyNotify(file, back.Get(), message), 0);
    back->SetParentID(b);
    ASSERT_EQ(m_store->ModifyNotify(file, back.Get(), message), 0);
    back->SetParentID(a);
    ASSERT_EQ(m_store->ModifyNotify(file, back.Get(), message), 0);
    EXPECT_EQ(m_store->GetChildFileCount(a, false), 1);
    EXPECT_EQ(m_store->GetChildFileCount(b, false), 0);
    EXPECT_EQ(m_store->GetChildFileCount(-1, false), 0);
    EXPECT_EQ(Get(file)->GetParentID(), static_cast<unsigned long long>(a));
    // One notification per ModifyNotify call, four in all.
    ASSERT_EQ(m_seen.size(), 4u);
    EXPECT_EQ(m_seen[3].mask, 0x40u);
    EXPECT_EQ(m_store->ModifyNotify(77, back.Get(), message), -1);
}

TEST_F(CDRDataManagerTest, CarvedFilesGoUnderClassAndExtensionFolders)
{
    const long long raw = File(-1, kDRFileTypeFileSystemRoot, "raw");
    // InitRawId names the root under which carved records get class folders; without this call, id
    // 0 is used, as the next test shows.
    m_store->InitRawId(raw);
    const long long jpg = File(-1, kDRFileTypeCarved, "IMG_100.JPG");
    const long long unknown = File(-1, kDRFileTypeCarved, "photo.QQZ");
    const long long bare = File(-1, kDRFileTypeCarved, "noextension");
    const long long second = File(-1, kDRFileTypeCarved, "IMG_200.JPG");
    const long long longExt = File(-1, kDRFileTypeCarved, "x.averyverylongext");

    // Carved files go into a class folder under the raw root and then into a folder named after
    // the file's extension: IMG_100.JPG lands in Pictures/JPG, and the unknown QQZ in Other/QQZ.
    const long long pictures = FolderNamed(raw, "Pictures");
    const long long other = FolderNamed(raw, "Other");
    ASSERT_GE(pictures, 0);
    ASSERT_GE(other, 0);
    const long long jpgFolder = FolderNamed(pictures, "JPG");
    const long long qqzFolder = FolderNamed(other, "QQZ");
    ASSERT_GE(jpgFolder, 0);
    ASSERT_GE(qqzFolder, 0);
    EXPECT_EQ(Get(jpg)->GetParentID(), static_cast<unsigned long long>(jpgFolder));
    EXPECT_EQ(Get(second)->GetParentID(), static_cast<unsigned long long>(jpgFolder)) << "folders are reused";
    EXPECT_EQ(Get(unknown)->GetParentID(), static_cast<unsigned long long>(qqzFolder));
    // A name with no extension, or with one longer than eight characters, goes straight into
    // Other.
    EXPECT_EQ(Get(bare)->GetParentID(), static_cast<unsigned long long>(other));
    EXPECT_EQ(Get(longExt)->GetParentID(), static_cast<unsigned long long>(other));
    // Only two class folders are made under raw, and Pictures holds one extension folder shared by
    // both JPG files.
    EXPECT_EQ(m_store->GetChildFolderCount(raw, false), 2);
    EXPECT_EQ(m_store->GetChildFolderCount(pictures, false), 1);
    // All five carved files count recursively from raw.
    EXPECT_EQ(m_store->GetChildFileCount(raw, true), 5);

    // Filing a filed carved record again makes no folder for its new name.
    Record filed = Get(jpg);
    filed->SetFileName("IMG_100.XYZ", 0);
    const long long items = m_store->GetItemCount();
    m_seen.clear();
    // Inserting the filed record returns its id jpg and creates nothing, even though its new
    // extension would need a folder of its own.
    EXPECT_EQ(m_store->Insert(-1, filed.Get()), jpg);
    EXPECT_EQ(m_store->GetItemCount(), items);
    EXPECT_TRUE(m_seen.empty());

    // The class folder ids are kept in the store's type manager.
    CDRRefPtr<IDRFileTypeMgr> manager = CDRRefPtr<IDRFileTypeMgr>::Adopt(m_store->GetFileTypeMgr());
    ASSERT_TRUE(manager);
    tagFileTypeSetting setting{};
    // The type manager records the id of the Pictures class folder it made.
    ASSERT_TRUE(manager->GetFileClass(&setting, kFileClassPictures));
    EXPECT_EQ(setting.nId, pictures);
}

TEST_F(CDRDataManagerTest, RawRootDefaultsToIdZeroAndTakesTheDescription)
{
    CDRRefPtr<IDRFileTypeMgr> manager = CDRRefPtr<IDRFileTypeMgr>::Adopt(m_store->GetFileTypeMgr());
    manager->SetMgrDescribe("Lost Files", 0);
    // With no InitRawId call the raw root is id 0, which is this root because the store starts
    // empty; filing a carved file renames it to the manager's description.
    const long long root = File(-1, kDRFileTypeFileSystemRoot, "unnamed");
    const long long carved = File(-1, kDRFileTypeCarved, "1.pdf");
    const long long pdf = FolderNamed(root, "PDF");
    ASSERT_GE(pdf, 0);
    EXPECT_EQ(NameOf(Get(root)), "Lost Files");
    // The class folder is PDF, but the extension folder keeps the file's own lower-case pdf.
    EXPECT_EQ(NameOf(Get(Get(carved)->GetParentID())), "pdf");
    m_store->InitRawId(5);  // only the first call counts
    File(-1, kDRFileTypeCarved, "2.doc");
    // A .doc file goes to the Office2003 Documents class under the same root.
    EXPECT_GE(FolderNamed(root, "Office2003 Documents"), 0);
}

TEST_F(CDRDataManagerTest, GetFileListPagesThroughNewRecords)
{
    // 25 records named 0 to 24 in filing order.
    for (int i = 0; i < 25; ++i) File(-1, kDRFileTypeFile, std::to_string(i).c_str());
    IDRUnknown* page[10];
    auto fetch = [&](eDataManagerFileStat stat) {
        // Entries the call does not fill stay null and are skipped.
        std::fill(std::begin(page), std::end(page), nullptr);
        const long long result = m_store->GetFileList(page, 10, stat);
        std::vector<std::string> names;
        for (IDRUnknown* entry : page) {
            if (!entry) continue;
            // Each returned entry carries a reference, which the Record adopts.
            Record record = Record::Adopt(dynamic_cast<IDRFileInfo*>(entry));
            names.push_back(NameOf(record));
        }
        return std::make_pair(result, names);
    };
    auto first = fetch(kDataManagerNewFiles);
    // A filled page returns 0, and pages follow a cursor over new records: first 0 to 9, then 10
    // to 19.
    EXPECT_EQ(first.first, 0);
    ASSERT_EQ(first.second.size(), 10u);
    EXPECT_EQ(first.second.front(), "0");
    auto second = fetch(kDataManagerNewFiles);
    EXPECT_EQ(second.second.front(), "10");
    // A null page asks only for the number of records not yet listed: 25 - 20 = 5.
    EXPECT_EQ(m_store->GetFileList(nullptr, 10, kDataManagerNewFiles), 5) << "count of new records";
    auto third = fetch(kDataManagerNewFiles);
    ASSERT_EQ(third.second.size(), 5u);
    EXPECT_EQ(third.second.back(), "24");
    // With the cursor at the end, a new-files call returns 0 and fills nothing.
    EXPECT_EQ(m_store->GetFileList(page, 10, kDataManagerNewFiles), 0) << "nothing new";

    // The all-files count ignores the cursor.
    EXPECT_EQ(m_store->GetFileList(nullptr, 10, kDataManagerAllFiles), 25);
    auto all = fetch(kDataManagerAllFiles);
    EXPECT_EQ(all.second.front(), "0");
    // Listing all files restarts from 0 and leaves the new-files cursor after that page, so 25 -
    // 10 = 15 count as new again.
    EXPECT_EQ(m_store->GetFileList(nullptr, 10, kDataManagerNewFiles), 15) << "the cursor went back to 10";
    // Any other listing kind returns -1.
    EXPECT_EQ(m_store->GetFileList(page, 10, static_cast<eDataManagerFileStat>(2)), -1);
}

TEST_F(CDRDataManagerTest, RecursiveCountsAndSizes)
{
    const long long top = File(-1, kDRFileTypeFolder, "top");
    const long long sub = File(top, kDRFileTypeFolder, "sub");
    const long long deeper = File(sub, kDRFileTypeFolder, "deeper");
    File(top, kDRFileTypeFile, "a", 100);
    File(sub, kDRFileTypeFile, "b", 20);
    File(deeper, kDRFileTypeFile, "c", 3);
    File(deeper, kDRFileTypeFile, "d", 4);
    // From top there are four files, a, b, c and d, and two folders, sub and deeper. Their sizes
    // are 100 + 20 + 3 + 4 = 127, of which only 100 is top's own.
    EXPECT_EQ(m_store->GetChildFileCount(top, true), 4);
    EXPECT_EQ(m_store->GetChildFolderCount(top, true), 2);
    EXPECT_EQ(m_store->GetChildFileSize(top, true), 127);
    EXPECT_EQ(m_store->GetChildFileSize(top, false), 100);
    // An unknown folder totals 0.
    EXPECT_EQ(m_store->GetChildFileSize(999, true), 0);
}

TEST_F(CDRDataManagerTest, AFolderListedInTwoPlacesCountsAndCopiesInBoth)
{
    const long long top = File(-1, kDRFileTypeFolder, "top");
    const long long left = File(top, kDRFileTypeFolder, "left");
    const long long right = File(top, kDRFileTypeFolder, "right");
    const long long shared = File(left, kDRFileTypeFolder, "shared");
    File(shared, kDRFileTypeFile, "s", 5);
    // After the shallow copy, right lists the same shared folder as left, so shared's file s
    // counts twice. That gives 2 files, 4 folders (left, right, and shared twice) and 5 + 5 = 10
    // bytes.
    ASSERT_TRUE(m_store->CopyChildrens(right, left, false));  // shared now shows under both
    EXPECT_EQ(m_store->GetChildFileCount(top, true), 2);
    EXPECT_EQ(m_store->GetChildFolderCount(top, true), 4);
    EXPECT_EQ(m_store->GetChildFileSize(top, true), 10);

    const long long copy = File(-1, kDRFileTypeFolder, "copy");
    // A deep copy makes new records for each place shared appears, so copy/right/shared has its
    // own s.
    ASSERT_TRUE(m_store->CopyChildrens(copy, top, true));
    EXPECT_EQ(m_store->GetChildFileCount(copy, true), 2);
    const long long copiedRight = FolderNamed(copy, "right");
    ASSERT_GE(copiedRight, 0);
    const long long copiedShared = FolderNamed(copiedRight, "shared");
    ASSERT_GE(copiedShared, 0);
    EXPECT_EQ(NameOf(ChildFile(copiedShared, -1)), "s") << "the second place is copied whole";
}

TEST_F(CDRDataManagerTest, SizeTotalsStopAtTheLargestValue)
{
    // Sizes come from disk: 2^16 entries of 2^48 - 1 bytes pass 2^63.
    const long long top = File(-1, kDRFileTypeFolder, "top");
    const long long folder = File(top, kDRFileTypeFolder, "folder");
    File(folder, kDRFileTypeFile, "huge", (1ull << 48) - 1);
    // Each shallow self-copy doubles folder's file list: 1, 2, 4 and so on up to 2^16 = 65536
    // entries of the same record.
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(m_store->CopyChildrens(folder, folder, false));
    ASSERT_EQ(m_store->GetChildFileCount(folder, false), 65536);
    // The true total, 65536 × (2^48 - 1), exceeds the signed 64-bit range, so the sum holds at
    // LLONG_MAX instead of wrapping.
    EXPECT_EQ(m_store->GetChildFileSize(folder, false), LLONG_MAX);
    File(top, kDRFileTypeFile, "more", 1);
    // Adding a 1-byte file at top's level still gives LLONG_MAX.
    EXPECT_EQ(m_store->GetChildFileSize(top, true), LLONG_MAX);
}

TEST_F(CDRDataManagerTest, ParentCyclesEnd)
{
    const long long a = File(-1, kDRFileTypeFolder, "a");
    const long long b = File(a, kDRFileTypeFolder, "b");
    File(b, kDRFileTypeFile, "f", 9);
    // Links from disk make a the child of its own child.
    Record moved = NewRecord(kDRFileTypeFolder);
    moved->SetParentID(b);
    ITEM_MODIFY_NOTIFY_MESSAGE message{0x40};
    // After the move, a sits under b while b sits under a.
    ASSERT_EQ(m_store->ModifyNotify(a, moved.Get(), message), 0);

    // Walking up for a file system finds no root inside the cycle and returns null, and the sector
    // look-up fails with -1.
    EXPECT_EQ(m_store->GetFileSystem(a), nullptr);
    EXPECT_EQ(m_store->GetSectorFromOffset(a, 0), -1);
    // Each record is counted once: the file f, the folders b and a, and 9 bytes.
    EXPECT_EQ(m_store->GetChildFileCount(a, true), 1);
    EXPECT_EQ(m_store->GetChildFolderCount(a, true), 2);
    EXPECT_EQ(m_store->GetChildFileSize(a, true), 9);
    const long long copy = File(-1, kDRFileTypeFolder, "copy");
    // The deep copy also ends, copying f once.
    EXPECT_TRUE(m_store->CopyChildrens(copy, a, true));
    EXPECT_EQ(m_store->GetChildFileCount(copy, true), 1);
}

TEST_F(CDRDataManagerTest, GetFileSystemNeedsARootAbove)
{
    const long long folder = File(-1, kDRFileTypeFolder, "folder");
    const long long file = File(folder, kDRFileTypeFile, "f");
    // folder sits at the top level, not under a file-system root, so no file system is found.
    // Negative and unknown ids give null too.
    EXPECT_EQ(m_store->GetFileSystem(file), nullptr);
    EXPECT_EQ(m_store->GetFileSystem(-5), nullptr);
    EXPECT_EQ(m_store->GetFileSystem(100), nullptr);
    // With no file system, the cluster look-up fails with -1.
    EXPECT_EQ(m_store->GetCluserFromOffset(file, 0), -1);
}

TEST_F(CDRDataManagerTest, CopyChildrens)
{
    const long long source = File(-1, kDRFileTypeFolder, "source");
    const long long sub = File(source, kDRFileTypeFolder, "sub");
    File(source, kDRFileTypeFile, "a", 1);
    File(sub, kDRFileTypeFile, "b", 2);
    const long long shallow = File(-1, kDRFileTypeFolder, "shallow");
    const long long deep = File(-1, kDRFileTypeFolder, "deep");
    const long long fileA = File(-1, kDRFileTypeFile, "x");
    const long long fileB = File(-1, kDRFileTypeFile, "y");

    // Copying between two files fails because neither has a children entry.
    EXPECT_FALSE(m_store->CopyChildrens(fileA, fileB, false)) << "files have no children";
    EXPECT_FALSE(m_store->CopyChildrens(deep, shallow, true)) << "the source has no children entry";

    ASSERT_TRUE(m_store->CopyChildrens(shallow, source, false));
    // Shallow: shallow's first file is the very record filed under source, with the same id.
    EXPECT_EQ(ChildFile(shallow, -1)->GetFileID(), ChildFile(source, -1)->GetFileID()) << "the same records";

    const long long before = m_store->GetItemCount();
    ASSERT_TRUE(m_store->CopyChildrens(deep, source, true));
    // Deep: three new records, a, sub and b.
    EXPECT_EQ(m_store->GetItemCount(), before + 3);
    Record copiedA = ChildFile(deep, -1);
    EXPECT_EQ(NameOf(copiedA), "a");
    // The copy ids differ, so these are new records rather than shared ones.
    EXPECT_NE(copiedA->GetCopyID(), ChildFile(source, -1)->GetCopyID()) << "new records";
    const long long copiedSub = FolderNamed(deep, "sub");
    ASSERT_GE(copiedSub, 0);
    EXPECT_EQ(NameOf(ChildFile(copiedSub, -1)), "b");

    // Into its own child: ends after one copy of each source folder.
    ASSERT_TRUE(m_store->CopyChildrens(sub, source, true));
    // source now holds a and b plus the copies of a and b inside sub: 4 files.
    EXPECT_EQ(m_store->GetChildFileCount(source, true), 4);
}

TEST_F(CDRDataManagerTest, CopiesShareBasicInformationPastElevenBits)
{
    const long long original = File(-1, kDRFileTypeFile, "shared", 10);
    std::vector<Record> copies;
    constexpr int kCopies = 3000;  // past the 2047 of eleven bits
    for (int i = 0; i < kCopies; ++i) {
        Record copy = NewRecord(kDRFileTypeFile);
        // SetCopyID makes the copy share the original's basic information through the store; only
        // the even-numbered copies are filed, 1500 in all.
        copy->SetCopyID(m_store.Get(), original);
        if (i % 2 == 0) m_store->Insert(-1, copy.Get());
        copies.push_back(copy);
    }
    const unsigned long long copyId = Get(original)->GetCopyID();
    EXPECT_EQ(copies.back()->GetCopyID(), copyId);
    copies.front()->SetFileSize(77);
    // A size set on one copy is read back through the original.
    EXPECT_EQ(Get(original)->GetFileSize(), 77u) << "one information, seen by all";

    // Released in shuffled order, on four threads at once.
    std::mt19937 random(3);
    // The shuffle is seeded, so its order is the same on every run.
    std::shuffle(copies.begin(), copies.end(), random);
    // With the original's node gone, only the copies keep the shared information alive.
    m_store->Remove(original);
    std::vector<std::thread> releasers;
    for (size_t t = 0; t < 4; ++t) {
        releasers.emplace_back([&copies, t] {
            // Thread t takes copies t, t + 4, t + 8 and so on, so each copy is released by exactly
            // one thread.
            for (size_t i = t; i < copies.size(); i += 4) {
                EXPECT_EQ(NameOf(copies[i]), "shared");
                copies[i].Reset();
            }
        });
    }
    for (std::thread& releaser : releasers) releaser.join();
    // Half the copies are still filed and share the information.
    Record filed = Get(m_store->GetItemCount() - 1);
    EXPECT_EQ(filed->GetCopyID(), copyId);
    EXPECT_EQ(NameOf(filed), "shared");

    Record stranger = NewRecord(kDRFileTypeFile, "own");
    stranger->SetCopyID(m_store.Get(), 999999);  // no such record: unchanged
    stranger->SetCopyID(m_device.Get(), 1);      // not a store: unchanged
    EXPECT_EQ(NameOf(stranger), "own");
}

TEST_F(CDRDataManagerTest, NotificationObjectIsHandedOver)
{
    Record object = NewRecord(kDRFileTypeFile);
    // The store takes over a reference without adding its own, so the test adds one first: a count
    // of 2 is the test's reference plus the store's.
    dynamic_cast<CDRFileInfo*>(object.Get())->AddRef();  // the store's reference
    m_store->SetNotifyCallBack(object.Get(), nullptr);
    EXPECT_EQ(dynamic_cast<CDRFileInfo*>(object.Get())->GetCount(), 2);
    Record replacement = NewRecord(kDRFileTypeFile);
    dynamic_cast<CDRFileInfo*>(replacement.Get())->AddRef();
    m_store->SetNotifyCallBack(replacement.Get(), nullptr);
    EXPECT_EQ(dynamic_cast<CDRFileInfo*>(object.Get())->GetCount(), 1) << "the old one was released";
    dynamic_cast<CDRFileInfo*>(replacement.Get())->AddRef();
    m_store->SetNotifyCallBack(replacement.Get(), nullptr);  // the same object handed over again
    // The count goes from 3 to 2: when handed the object it already holds, the store releases the
    // surplus reference.
    EXPECT_EQ(dynamic_cast<CDRFileInfo*>(replacement.Get())->GetCount(), 2) << "the store keeps one reference";
    m_store.Reset();
    EXPECT_EQ(dynamic_cast<CDRFileInfo*>(replacement.Get())->GetCount(), 1) << "released with the store";
}

TEST_F(CDRDataManagerTest, FilesAHundredThousandRecordsAndListsThemByPages)
{
    const long long root = File(-1, kDRFileTypeFileSystemRoot, "volume");
    constexpr int kFolders = 100;
    constexpr int kFilesPerFolder = 999;
    std::vector<long long> folders;
    // All 100 folders share the name dir; only their ids differ.
    for (int f = 0; f < kFolders; ++f) folders.push_back(File(root, kDRFileTypeFolder, "dir"));
    for (int f = 0; f < kFolders; ++f) {
        for (int i = 0; i < kFilesPerFolder; ++i) File(folders[f], kDRFileTypeFile, "file", i);
    }
    // 1 root + 100 folders + 99,900 files = 100,001 items.
    EXPECT_EQ(m_store->GetItemCount(), 1 + kFolders + kFolders * kFilesPerFolder);
    EXPECT_EQ(m_store->GetChildFileCount(root, true), kFolders * kFilesPerFolder);
    EXPECT_EQ(m_store->GetChildFolderCount(root, true), kFolders);
    // The files in a folder have sizes 0 to 998, which sum to 999 × 998 / 2 = 498,501 bytes.
    const long long sizePerFolder = kFilesPerFolder * (kFilesPerFolder - 1) / 2;
    EXPECT_EQ(m_store->GetChildFileSize(root, true), kFolders * sizePerFolder);

    // One folder, walked by position as the result views do.
    long long walked = 0;
    // Positions follow filing order, so the file at position k has size k.
    for (long long k = -1;; ++k) {
        Record child = ChildFile(folders[42], k);
        if (!child) break;
        EXPECT_EQ(child->GetFileSize(), static_cast<unsigned long long>(walked));
        ++walked;
    }
    EXPECT_EQ(walked, kFilesPerFolder);
}

TEST_F(CDRDataManagerTest, FilingOnOneThreadWhileAnotherLists)
{
    const long long folder = File(-1, kDRFileTypeFolder, "folder");
    // Replaces the fixture callback so that m_seen is not filled from another thread.
    m_store->SetNotifyCallBack(nullptr, [](IDRUnknown*, long long, ITEM_MODIFY_NOTIFY_MESSAGE) { return 0LL; });
    constexpr int kFiles = 3000;
    std::atomic<bool> done{false};
    std::thread filer([&] {
        for (int i = 0; i < kFiles; ++i) {
            // Every tenth record is carved and is therefore filed under a class folder instead of
            // folder: 3000 - 300 = 2700 stay in folder.
            File(folder, i % 10 == 0 ? kDRFileTypeCarved : kDRFileTypeFile, "f.jpg", i);
        }
        done = true;
    });
    long long listed = 0;
    std::vector<IDRUnknown*> page(64);
    // Keeps listing until the filer is done and no unlisted record is left; a null page with size
    // 0 returns that count.
    while (!done || m_store->GetFileList(nullptr, 0, kDataManagerNewFiles) > 0) {
        // These reads of the growing child list only run alongside the filer; their results are
        // not checked.
        m_store->GetChildFileCount(folder, false);
        ChildFile(folder, -1);
        std::fill(page.begin(), page.end(), nullptr);
        // Only a page whose call returns 0 is read.
        if (m_store->GetFileList(page.data(), page.size(), kDataManagerNewFiles) != 0) continue;
        for (IDRUnknown* entry : page) {
            if (!entry) continue;
            Record record = Record::Adopt(dynamic_cast<IDRFileInfo*>(entry));
            EXPECT_FALSE(NameOf(record).empty());
            ++listed;
        }
    }
    filer.join();
    // Every item is listed exactly once, including folder and any class folders made for the
    // carved files.
    EXPECT_EQ(listed, m_store->GetItemCount());
    EXPECT_EQ(m_store->GetChildFileCount(folder, false), kFiles - kFiles / 10);
}

TEST_F(CDRDataManagerTest, WrappersEndWhileTheStoreLetsGoOfTheirNodes)
{
    // Readers let go of their wrappers of a record at the moment the store
    // removes it: exactly one of them may free the node. The threads spin
    // rather than block, so the releases meet the removal.
    constexpr long long kRecords = 4000;
    constexpr int kReaders = 3;
    // The records get ids 0 to 3999 in order.
    for (long long i = 0; i < kRecords; ++i) File(-1, kDRFileTypeFile, "f");
    std::atomic<long long> go{-1};
    std::atomic<int> holding{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaders; ++t) {
        readers.emplace_back([&] {
            for (long long id = 0; id < kRecords; ++id) {
                Record wrapper = Get(id);
                // Each reader signals that it holds the wrapper for id, then spins until the main
                // thread lets that id go.
                holding.fetch_add(1);
                while (go.load() < id) std::this_thread::yield();
                wrapper.Reset();
            }
        });
    }
    for (long long id = 0; id < kRecords; ++id) {
        while (holding.load() < kReaders * (id + 1)) std::this_thread::yield();
        go.store(id);
        m_store->Remove(id);
    }
    for (std::thread& reader : readers) reader.join();
    // By the end, every record has been removed.
    EXPECT_FALSE(Get(kRecords - 1));
}

TEST_F(CDRDataManagerTest, LockDataMakesASeriesOfCallsAtomic)
{
    // While the data is locked, another thread's insert blocks, so after 50 ms nothing has been
    // filed.
    EXPECT_TRUE(m_store->LockData(true));
    std::atomic<bool> filed{false};
    std::thread filer([&] {
        File(-1, kDRFileTypeFile, "late");
        filed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(filed);
    EXPECT_EQ(m_store->GetItemCount(), 0);
    // Unlocking lets the blocked insert finish, which makes one item.
    EXPECT_FALSE(m_store->LockData(false));
    filer.join();
    EXPECT_EQ(m_store->GetItemCount(), 1);
}

TEST_F(CDRDataManagerTest, GetInterfaceAndTheTypeManager)
{
    IDRDataManager* self = m_store.Get();
    // Both the data-manager and the base interface names give back the object itself; an interface
    // it lacks gives null.
    EXPECT_EQ(self->GetInterface("IDRDataManagerInterface"), static_cast<void*>(self));
    EXPECT_EQ(self->GetInterface("IDRUnknownInterface"), static_cast<void*>(self));
    EXPECT_EQ(self->GetInterface("IDRFileSystemInterface"), nullptr);
    // Each call returns the same manager with its own reference, so both are adopted and released.
    IDRFileTypeMgr* first = m_store->GetFileTypeMgr();
    IDRFileTypeMgr* second = m_store->GetFileTypeMgr();
    EXPECT_EQ(first, second);
    CDRRefPtr<IDRFileTypeMgr>::Adopt(first).Reset();
    CDRRefPtr<IDRFileTypeMgr>::Adopt(second).Reset();
}

TEST(CDRDataManagerFileSystemTest, FilesReadThroughTheFileSystemOfTheirRoot)
{
    // 8192 sectors of 512 bytes, held in memory.
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(std::vector<uint8_t>(8192 * 512), 512);
    ASSERT_TRUE(device);
    IDRReference* deviceCount = dynamic_cast<IDRReference*>(device.Get());
    // The device's count is taken before the store exists, so the end of the test can check that
    // every reference the store took is given back.
    const int deviceRefs = deviceCount->GetCount();
    Store store = Store::Adopt(CreateDataManager(device.Get()));

    // A raw range from sector 2048: type 256, boot sector 2048, an empty piece.
    std::vector<uint8_t> custom(24, 0);
    custom[0] = 0x00;
    custom[1] = 0x01;
    custom[9] = 0x08;
    // 1048576 bytes is 2048 sectors of 512, which matches the sector count checked below.
    Record root = NewRecord(kDRFileTypeFileSystemRoot, "volume", 1048576);
    root->SetCustomData(custom.data(), static_cast<int>(custom.size()));
    const long long rootId = store->Insert(-1, root.Get());
    Record folder = NewRecord(kDRFileTypeFolder, "folder");
    const long long folderId = store->Insert(rootId, folder.Get());
    Record file = NewRecord(kDRFileTypeFile, "file", 1000);
    // The file starts at sector 2050, two sectors into the volume.
    file->SetFilePosition(2050);
    const long long fileId = store->Insert(folderId, file.Get());

    CDRRefPtr<IDRFileSystem> first = CDRRefPtr<IDRFileSystem>::Adopt(store->GetFileSystem(fileId));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetStartSector(), 2048u);
    EXPECT_EQ(first->GetCountSector(), 2048u);
    CDRRefPtr<IDRFileSystem> second = CDRRefPtr<IDRFileSystem>::Adopt(store->GetFileSystem(folderId));
    EXPECT_EQ(second.Get(), first.Get()) << "one file system per root, handed out again";
    // Offset 600 is one full 512-byte sector in, so 2050 + 1 = 2051, and the cluster 3 matches
    // 2051 - 2048. Offset 5000 lies past the 1000-byte file, so it gives -1.
    EXPECT_EQ(store->GetSectorFromOffset(fileId, 600), 2051);
    EXPECT_EQ(store->GetCluserFromOffset(fileId, 600), 3);
    EXPECT_EQ(store->GetSectorFromOffset(fileId, 5000), -1);

    first.Reset();
    second.Reset();
    store.Reset();
    EXPECT_EQ(deviceCount->GetCount(), deviceRefs) << "the kept file system went with the store";
}

TEST_F(CDRDataManagerTest, AFileLargerThanItsVolumeIsNotFiled)
{
    constexpr unsigned long long kVolumeBytes = 64 * 512;
    // The volume is 32768 bytes.
    const long long volume = File(kDataManagerTopLevel, kDRFileTypeFileSystemRoot, "volume", kVolumeBytes);
    const long long folder = File(volume, kDRFileTypeFolder, "folder");
    struct tagCase {
        const char* why;
        long long parent;
        int type;
        unsigned long long sizeBytes;
        bool filed;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"a file as large as its volume", folder, kDRFileTypeFile, kVolumeBytes, true},
        {"a file one byte larger (a stray directory entry)", folder, kDRFileTypeFile, kVolumeBytes + 1, false},
        {"a size no volume here holds, straight in the volume", volume, kDRFileTypeFile, 3180000000ull, false},
        {"a folder keeps whatever its chain says", folder, kDRFileTypeFolder, kVolumeBytes * 2, true},
        {"a file in no volume has no bound to meet", kDataManagerTopLevel, kDRFileTypeFile, 3180000000ull, true},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // A negative id means the entry was refused.
        EXPECT_EQ(File(c.parent, c.type, "entry.bin", c.sizeBytes) >= 0, c.filed);
    }
    // Only files that fit count toward the volume's recursive total.
    EXPECT_LE(static_cast<unsigned long long>(m_store->GetChildFileSize(volume, true)), kVolumeBytes)
        << "the totals hold only what can lie in the volume";
}

}  // namespace
}  // namespace NORV
