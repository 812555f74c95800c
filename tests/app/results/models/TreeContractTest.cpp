// The tree model as the engine uses it, over hand-built path-tree records.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QIcon>

#include <deque>
#include <thread>

#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QTreeItemModelEx.h"

namespace {

// Each Insert call appends a fresh record to m_records and passes its address as the item's
// lParam. A std::deque keeps earlier elements at their addresses when it grows at the end, so
// pointers handed to the model stay valid, and m_records[i] is the record of the i-th inserted
// item.
class TreeContractTest : public ::testing::Test {
protected:
    void* Insert(QTreeItemModelEx& tree, void* parent, const char* text, int category = 0)
    {
        m_records.emplace_back();
        tagTREEINSERTSTRUCT insert;
        insert.hParent = parent;
        insert.hInsertAfter = kTreeInsertLast;
        insert.mask = kTreeInsertMask;
        insert.pszText = const_cast<char*>(text);
        insert.lParam = &m_records.back();
        insert.iCategory = category;
        return tree.InsertItem(&insert);
    }
    // Reads the check state the model shows for an item as an int, following Qt::CheckState: 0
    // unchecked, 1 partly checked, 2 checked.
    static int Drawn(void* item) { return static_cast<QStandardItem*>(item)->data(Qt::CheckStateRole).toInt(); }

    std::deque<tagPATH_ITEM_DATA> m_records;
    QTreeItemModelEx m_tree{kTreePath, false};
};

TEST_F(TreeContractTest, CheckStatesKeepTheCheckedItemsCounter)
{
    void* top = Insert(m_tree, kTreeRootHandle, "volume");
    void* folder = Insert(m_tree, top, "folder");
    struct Step {
        E_ITEM_CHECK_STATE state;
        unsigned long long counted;
        int drawn;
    };
    // Traced: checking the folder raises the counter to 1 and draws 2. Partly checking keeps the
    // counter at 1 and draws 1. Unchecking brings both back to 0. So a partly checked item still
    // counts as checked.
    const Step kSteps[] = {
        {kItemUnchecked, 0, 0}, {kItemChecked, 1, 2}, {kItemPartlyChecked, 1, 1}, {kItemUnchecked, 0, 0}};
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.state);
        EXPECT_EQ(m_tree.SetCheck(folder, s.state), 1);
        EXPECT_EQ(m_tree.m_ullCheckedItems, s.counted);
        EXPECT_EQ(m_tree.GetCheck(folder), s.state);
        EXPECT_EQ(Drawn(folder), s.drawn);
    }
    EXPECT_EQ(m_tree.SetCheck(folder, kItemShowChecked), 1);
    EXPECT_EQ(Drawn(folder), 2) << "4 draws";
    EXPECT_EQ(m_tree.GetCheck(folder), 0) << "4 leaves the record";
    EXPECT_EQ(m_tree.m_ullCheckedItems, 0u);
    EXPECT_EQ(m_tree.SetCheck(folder, kItemSyncShown), 1);
    EXPECT_EQ(Drawn(folder), 0) << "3 brings the drawing back to the record";
    // The counter is not checked after SetCheckEx, only the stored record and the drawn state.
    EXPECT_EQ(m_tree.SetCheckEx(folder, kItemChecked), 1);
    EXPECT_EQ(m_tree.GetCheck(folder), 2);
    EXPECT_EQ(Drawn(folder), 0) << "SetCheckEx writes the record only";
    // A null item is refused with 0 rather than dereferenced.
    EXPECT_EQ(m_tree.SetCheck(nullptr, kItemChecked), 0);
    // After this, both reading and setting a check give 0 for the same folder that worked above.
    m_tree.SetTreeType(static_cast<E_TREE_TYPE>(7));
    EXPECT_EQ(m_tree.GetCheck(folder), 0) << "no such tree kind";
    EXPECT_EQ(m_tree.SetCheck(folder, kItemChecked), 0);
}

TEST_F(TreeContractTest, TopLevelItemsStayAndDropTheirRecords)
{
    void* top = Insert(m_tree, kTreeRootHandle, "volume");
    void* second = Insert(m_tree, kTreeRootHandle, "other");
    void* child = Insert(m_tree, top, "child");
    // The child is made the selection so that deleting it shows the selection being cleared.
    m_tree.m_pSelectedItem = child;
    EXPECT_EQ(m_tree.GetCount(), 3);
    EXPECT_EQ(m_tree.GetRootItem(), top);
    EXPECT_EQ(m_tree.GetParentItem(top), nullptr);
    EXPECT_EQ(m_tree.GetNextSiblingItem(top), nullptr) << "top-level items have no parent item";
    // Deleting a top-level row answers 0 and keeps the row in the count, while its record pointer
    // is cleared.
    EXPECT_EQ(m_tree.DeleteItem(second), 0);
    EXPECT_EQ(m_tree.GetCount(), 3);
    EXPECT_EQ(m_tree.GetItemData(second), nullptr) << "the caller frees the record it deletes";
    EXPECT_EQ(m_tree.DeleteItem(child), 1);
    EXPECT_EQ(m_tree.GetCount(), 2);
    EXPECT_EQ(m_tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(m_tree.DeleteItem(top), 0);
    EXPECT_EQ(m_tree.GetRootItem(), nullptr);
}

TEST_F(TreeContractTest, WalkAndTakeChild)
{
    void* top = Insert(m_tree, kTreeRootHandle, "volume");
    void* a = Insert(m_tree, top, "a");
    void* b = Insert(m_tree, top, "b");
    // As these expectations require, code 4 gives the first child and code 2 the next sibling of
    // the item.
    EXPECT_EQ(m_tree.GetNextItem(top, 4), a);
    EXPECT_EQ(m_tree.GetNextItem(a, 2), b);
    EXPECT_EQ(m_tree.GetNextItem(a, 4), nullptr) << "a leaf has no first child";
    EXPECT_EQ(m_tree.GetNextSiblingItem(b), nullptr);
    // Every visible-item query answers null and the visible count is 0.
    for (void* none : {m_tree.GetPrevSiblingItem(b), m_tree.GetFirstVisibleItem(), m_tree.GetNextVisibleItem(a),
                       m_tree.GetPrevVisibleItem(a), m_tree.GetLastVisibleItem(), m_tree.GetDropHilightItem()})
        EXPECT_EQ(none, nullptr);
    EXPECT_EQ(m_tree.GetVisibleCount(), 0);
    void* data = nullptr;
    // Row 1 under top is "b", the third inserted item, so its record is m_records[2]. The item
    // leaves its row and now belongs to the caller.
    QStandardItem* taken = static_cast<QStandardItem*>(m_tree.TakeChildItem(top, 1, data));
    ASSERT_EQ(taken, b);
    EXPECT_EQ(data, &m_records[2]);
    EXPECT_EQ(m_tree.GetCount(), 3);
    EXPECT_EQ(static_cast<QStandardItem*>(top)->rowCount(), 2) << "the row stays, empty";
    delete taken;
    // A row past the last child gives null, and data is not checked afterwards.
    EXPECT_EQ(m_tree.TakeChildItem(top, 5, data), nullptr);
    char text[8] = {};
    // The length passed counts only the text's characters. Size 1 is enough for "a", and 5 is too
    // small for the six letters of "volume".
    EXPECT_EQ(m_tree.GetItemText(a, text, 1), 1);
    EXPECT_EQ(text[0], 'a');
    EXPECT_EQ(m_tree.GetItemText(top, text, 5), 0) << "\"volume\" needs 6 bytes";
    EXPECT_EQ(m_tree.RemoveChildItems(top), 1);
    EXPECT_FALSE(m_tree.ItemHasChildren(top));
    // DeleteAllItems resets the file-item count to zero but leaves the checked-items counter at
    // whatever it held.
    m_tree.SetFileItems(4);
    m_tree.m_ullCheckedItems = 2;
    EXPECT_EQ(m_tree.DeleteAllItems(), 1);
    EXPECT_EQ(m_tree.GetFileItems(), 0u);
    EXPECT_EQ(m_tree.GetCount(), 0);
    EXPECT_EQ(m_tree.m_ullCheckedItems, 2u);
}

TEST_F(TreeContractTest, CategoryPicturesAndTheRemovablePictureOnTheFirstTopItemOnly)
{
    QTreeItemModelEx removable(kTreeFileType, true);
    // Renders the item's icon at 32×32 so that it can be compared pixel by pixel with the resource
    // images.
    auto iconOf = [](void* item) { return static_cast<QStandardItem*>(item)->icon().pixmap(32, 32).toImage(); };
    const QImage external(QCoreApplication::applicationDirPath() + "/Resources/icon_External disk_sel.png");
    const QImage image(QCoreApplication::applicationDirPath() + "/Resources/classify_icon_image.png");
    // Without this check, a missing resource would give a null image, and the comparisons would no
    // longer test the right picture.
    ASSERT_FALSE(external.isNull());
    void* first = Insert(removable, kTreeRootHandle, "disk", kClassIconPictures);
    void* second = Insert(removable, kTreeRootHandle, "second", kClassIconPictures);
    void* mails = Insert(removable, first, "mails", kClassIconMails);
    // The expected image is converted to the rendered image's pixel format, so only the pixels are
    // compared.
    EXPECT_EQ(iconOf(first), external.convertToFormat(iconOf(first).format()));
    EXPECT_EQ(iconOf(second), image.convertToFormat(iconOf(second).format()));
    QTreeItemModelEx fixed(kTreeFileType, false);
    void* notRemovable = Insert(fixed, kTreeRootHandle, "disk", kClassIconPictures);
    EXPECT_EQ(iconOf(notRemovable), image.convertToFormat(iconOf(notRemovable).format()));
    EXPECT_FALSE(static_cast<QStandardItem*>(mails)->icon().isNull()) << "by kind, else the other picture";
}

// The engine fills a tree from its own thread while nothing of the interface
// is connected to it: the model itself must not be either, or each change
// is queued to the interface thread, where its role vector cannot go (the
// dropped-signal check of the test programs fails the case).
TEST_F(TreeContractTest, AnEngineThreadFillsTheTreeWithoutQueuingItsChanges)
{
    // Written on the engine thread. The join below makes that write visible to this thread before
    // top is read.
    void* top = nullptr;
    std::thread engine([&] {
        top = Insert(m_tree, kTreeRootHandle, "volume");
        Insert(m_tree, top, "folder");
        char text[] = "renamed";
        m_tree.SetItemText(top, text);
    });
    engine.join();
    // Delivers anything posted to this thread before the checks, so changes that were queued would
    // surface here.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_tree.GetCount(), 2);
    EXPECT_EQ(m_tree.rowCount(), 1);
    EXPECT_EQ(m_tree.item(0)->text().toStdString(), "renamed");
}

}  // namespace
