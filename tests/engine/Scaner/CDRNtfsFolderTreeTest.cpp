// Filing MFT slots into the data manager: parents first, lost parents into
// unnamed folders, and parent links that loop or run deep still end.
#include "Scaner/CDRNtfsFolderTree.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "FileInfo/IDRFileInfo.h"
#include "MemoryDevice.h"
#include "NtfsScanRun.h"
#include "Scaner/CDRNtfsRecordTable.h"

namespace NORV {
namespace {

constexpr uint32_t kNoParent = 0xFFFFFF;  // past every table here

// One slot of a test table. Type 0 leaves the slot empty, and parent is a record number.
struct tagSlot {
    int type;
    const char* name;
    uint32_t parent;
};

CDRRefPtr<IDRFileInfo> MakeRecord(int type, const std::string& name)
{
    // Every record gets position 100. The placeholder test overrides this with 0 for its own
    // record.
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(type));
    record->SetFileType(type);
    record->SetFileName(name.c_str(), static_cast<int>(name.size()));
    record->SetFilePosition(100);
    return record;
}

class CTreeBench {
public:
    // The 4096 zero bytes only give the data manager a device. The tree's factory makes the root
    // record, named "Vol".
    explicit CTreeBench(uint64_t slots)
        : m_device(MakeMemoryDevice(std::vector<uint8_t>(4096, 0))),
          m_dataManager(CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(m_device.Get()))),
          m_tree(m_dataManager.Get(), m_table, [] { return MakeRecord(kDRFileTypeFileSystemRoot, "Vol"); })
    {
        // With a limit of slots, the highest index is slots - 1, so each slot can be filled.
        m_table.SetLimit(slots);
        m_table.SetMaxIndex(slots - 1);
    }

    // Slot i holds record number i unless the slot is empty (type 0).
    void Fill(const std::vector<tagSlot>& slots)
    {
        // Build must come before the Set calls. The table test shows it succeeds only once per
        // table.
        ASSERT_TRUE(m_table.Build());
        for (size_t i = 0; i < slots.size(); ++i) {
            if (slots[i].type == 0) continue;
            m_table.SetRecord(i, MakeRecord(slots[i].type, slots[i].name));
            // Record number, slot and number-to-slot lookup are all i, so a parent number names
            // the slot that holds it.
            m_table.SetNumberOf(i, static_cast<uint32_t>(i));
            m_table.SetParentOf(i, slots[i].parent);
            m_table.SetIndexOfNumber(i, static_cast<uint32_t>(i));
        }
    }

    std::map<std::string, tagScannedItem> Rebuild()
    {
        // EnsureRoot comes first so RebuildFolders has a root item to file under. The result is
        // every item below that root, keyed by path.
        CDRRefPtr<CDRTaskCtrl> task = CDRRefPtr<CDRTaskCtrl>::Adopt(new CIdleScanTask);
        m_tree.EnsureRoot();
        m_tree.RebuildFolders(task.Get());
        return ItemsBelow(*m_dataManager, static_cast<long long>(m_tree.RootId()));
    }

    CDRNtfsRecordTable& Table() { return m_table; }
    CDRNtfsFolderTree& Tree() { return m_tree; }
    IDRDataManager& DataManager() { return *m_dataManager; }

private:
    CDRRefPtr<IDRDevice> m_device;
    CDRRefPtr<IDRDataManager> m_dataManager;
    CDRNtfsRecordTable m_table;
    CDRNtfsFolderTree m_tree;
};

// Map keys come sorted, so the expected path lists are written in that order.
std::vector<std::string> PathsOf(const std::map<std::string, tagScannedItem>& items)
{
    std::vector<std::string> paths;
    for (const auto& item : items) paths.push_back(item.first);
    return paths;
}

constexpr int F = kDRFileTypeFile;
constexpr int D = kDRFileTypeFolder;

TEST(CDRNtfsFolderTree, FilesEachSlotUnderItsParent)
{
    struct Case {
        const char* why;
        std::vector<tagSlot> slots;  // slot 5 is the root directory
        std::vector<std::string> paths;
    };
    // The root directory's parent is itself, slot 5.
    const tagSlot root = {D, ".", 5};
    const tagSlot none = {0, "", 0};
    // Unnamed folders have an empty name: "/" holds a and b (parent 2), and "/ #2" holds c (parent
    // 3), the second unnamed folder taking " #2".
    const Case kCases[] = {
        {"a child before its parent files the parent first",
         {none, none, none, none, none, root, {F, "f", 7}, {D, "d", 5}},
         {"/d", "/d/f"}},
        {"the root directory is the root item", {none, none, none, none, none, root, {F, "f", 5}}, {"/f"}},
        {"files of one lost parent share its unnamed folder",
         {none, none, none, none, none, root, {F, "a", 2}, {F, "b", 2}, {F, "c", 3}},
         {"/", "/ #2", "/ #2/c", "//a", "//b"}},
        {"a parent past the table puts a file under the root",
         {none, none, none, none, none, root, {F, "f", kNoParent}},
         {"/f"}},
        {"a folder that is its own parent goes under the root",
         {none, none, none, none, none, root, {D, "self", 6}},
         {"/self"}},
        {"a file whose parent number holds a file is lost",
         {none, none, none, none, none, root, {F, "file", 5}, {F, "child", 6}},
         {"/", "//child", "/file"}},
        {"two folders parented on each other end",
         {none, none, none, none, none, root, {D, "a", 7}, {D, "b", 6}, {F, "f", 6}},
         {"/b", "/b/a", "/b/a/f"}},
        {"three folders in a parent cycle end",
         {none, none, none, none, none, root, {D, "x", 8}, {D, "y", 6}, {D, "z", 7}},
         {"/y", "/y/z", "/y/z/x"}},
        {"a cycle met after a lost parent goes into its unnamed folder",
         {none, none, none, none, none, root, {D, "lost", 2}, {D, "p", 8}, {D, "q", 7}},
         {"/", "//lost", "//q", "//q/p"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // One slot more than filled, so the top index is the first unused slot.
        CTreeBench bench(c.slots.size() + 1);
        bench.Fill(c.slots);
        EXPECT_EQ(PathsOf(bench.Rebuild()), c.paths);
    }
}

TEST(CDRNtfsFolderTree, ADeepChainOfFoldersIsFiledWithoutRecursion)
{
    // Each folder's parent is the next slot: filing the first walks the whole
    // chain before anything is filed. A recursive walk would need 200,000 frames.
    constexpr uint32_t kDepth = 200000;
    constexpr uint32_t kFirst = 16;
    // 16 + 200,000 + 1 = 200,017 slots.
    CTreeBench bench(kFirst + kDepth + 1);
    std::vector<tagSlot> slots(kFirst, tagSlot{0, "", 0});
    slots[5] = {D, ".", 5};
    for (uint32_t k = 0; k < kDepth; ++k) {
        // Slot kFirst + k points at kFirst + k + 1. The last link, slot 200,015, points at the
        // root directory.
        const uint32_t parent = k + 1 < kDepth ? kFirst + k + 1 : 5;
        slots.push_back({D, "d", parent});
    }
    bench.Fill(slots);
    CDRRefPtr<CDRTaskCtrl> task = CDRRefPtr<CDRTaskCtrl>::Adopt(new CIdleScanTask);
    bench.Tree().EnsureRoot();
    bench.Tree().RebuildFolders(task.Get());
    // The deepest filed folder sits kDepth levels below the root item.
    unsigned long long depth = 0;
    // Slot 16 is the first link and so the deepest folder.
    long long id = static_cast<long long>(bench.Table().FolderDataId(kFirst));
    ASSERT_GE(id, 0);
    // The depth bound ends the walk if the parent IDs ever loop.
    while (id != static_cast<long long>(bench.Tree().RootId()) && depth <= kDepth) {
        CDRRefPtr<IDRFileInfo> at = CDRRefPtr<IDRFileInfo>::Adopt(bench.DataManager().GetFileInfo(id));
        ASSERT_TRUE(at);
        id = static_cast<long long>(at->GetParentID());
        ++depth;
    }
    // 200,000 steps from slot 16 up to the root item.
    EXPECT_EQ(depth, kDepth);
}

TEST(CDRNtfsFolderTree, APlaceholderTakesTheRealFolderIn)
{
    CTreeBench bench(10);
    bench.Fill({{0, "", 0}, {0, "", 0}, {0, "", 0}, {0, "", 0}, {0, "", 0}, {D, ".", 5}, {D, "real", 5}});
    // The root item's id, used as the placeholder's parent.
    const long long root = static_cast<long long>(bench.Tree().EnsureRoot());
    // Carved children of folder 6 arrived first, inside its placeholder.
    CDRRefPtr<IDRFileInfo> placeholder = MakeRecord(D, "Dir 6");
    placeholder->SetFilePosition(0);
    placeholder->SetIsUnknownName(1);
    const long long placeholderId = bench.DataManager().Insert(root, placeholder.Get());
    ASSERT_GE(placeholderId, 0);
    // Maps folder 6 to the placeholder's item, as if it had already been filed.
    bench.Table().SetFolderDataId(6, static_cast<uint64_t>(placeholderId));
    CDRRefPtr<IDRFileInfo> child = MakeRecord(F, "early");
    ASSERT_GE(bench.DataManager().Insert(placeholderId, child.Get()), 0);
    const std::map<std::string, tagScannedItem> items = bench.Rebuild();
    // The placeholder's "Dir 6" name is gone: the real folder took over its item, together with
    // "early".
    EXPECT_EQ(PathsOf(items), (std::vector<std::string>{"/real", "/real/early"}));
    // Same id, so the item was reused rather than replaced.
    EXPECT_EQ(items.at("/real").id, placeholderId);
    EXPECT_FALSE(items.at("/real").unknownName);
}

TEST(CDRNtfsFolderTree, TheRootItemGoesAtTheTopOfAnEmptyStoreElseUnderTheDevice)
{
    struct Case {
        const char* why;
        bool storeHoldsTheDevice;
        long long parent;
        std::vector<std::string> children;
    };
    // A kDataManagerTopLevel parent means the root sits at the top of the store.
    const Case kCases[] = {
        {"an empty store", false, kDataManagerTopLevel, {}},
        {"a store holding the device's item", true, 0, {"/DeskTop", "/RecycleBin"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CTreeBench bench(8);
        if (c.storeHoldsTheDevice) {
            CDRRefPtr<IDRFileInfo> device = MakeRecord(kDRFileTypeDevice, "disk");
            // The device item must get id 0, which the second case expects as the root's parent.
            ASSERT_EQ(bench.DataManager().Insert(kDataManagerTopLevel, device.Get()), 0);
        }
        const uint64_t root = bench.Tree().EnsureRoot();
        ASSERT_NE(root, CDRNtfsFolderTree::kNoId);
        EXPECT_EQ(bench.Tree().EnsureRoot(), root) << "made once";
        CDRRefPtr<IDRFileInfo> record = bench.Tree().RootRecord();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->GetFileType(), static_cast<uint64_t>(kDRFileTypeFileSystemRoot));
        EXPECT_EQ(static_cast<long long>(record->GetParentID()), c.parent);
        // With an empty store the root has no children. With the device item present, "/DeskTop"
        // and "/RecycleBin" appear below it.
        EXPECT_EQ(PathsOf(ItemsBelow(bench.DataManager(), static_cast<long long>(root))), c.children);
    }
}

TEST(CDRNtfsRecordTable, TheSlotCountStaysWithinItsLimit)
{
    CDRNtfsRecordTable table;
    table.SetLimit(1000);
    // The first call raises the top index to 10.
    EXPECT_EQ(table.SetMaxIndex(10), 10u);
    EXPECT_EQ(table.SetMaxIndex(5), 10u) << "never lowered";
    // The limit of 1000 caps the index at 999.
    EXPECT_EQ(table.SetMaxIndex(1ull << 40), 999u) << "a hostile size stops at the limit";
    EXPECT_EQ(table.SetMaxIndex(500), 999u);
    table.Freeze(true);
    // Frozen, the call still reports 999.
    EXPECT_EQ(table.SetMaxIndex(999), 999u);
    table.Freeze(false);
    ASSERT_TRUE(table.Build());
    // Build makes limit slots: 1000, indexes 0 to 999.
    EXPECT_EQ(table.Count(), 1000u);
    EXPECT_EQ(table.SetMaxIndex(2000), 999u) << "built slots do not grow";
    table.SetFolderDataId(5, 42);
    // 5000 is past the 1000 slots.
    table.SetFolderDataId(5000, 43);
    EXPECT_EQ(table.FolderDataId(5), 42u);
    EXPECT_EQ(table.FolderDataId(5000), 43u) << "numbers past the slots live in the map";
    // Free drops the slots: slot 5's id is lost, the map entry for 5000 stays, and Build is
    // refused from then on.
    table.Free();
    EXPECT_FALSE(table.Build()) << "slots are built once";
    EXPECT_EQ(table.FolderDataId(5), CDRNtfsRecordTable::kNoId);
    EXPECT_EQ(table.FolderDataId(5000), 43u);
}

}  // namespace
}  // namespace NORV
