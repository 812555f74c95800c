/*
 * Backs a result tree with a QStandardItemModel that the engine drives through ITreeCtrl. Each
 * engine handle is a QStandardItem pointer cast to void*, and each item carries the engine's node
 * record under kRecordRole. InsertItem places items and picks their pictures from icons loaded
 * once in the constructor. The removal calls take items away again and keep the item count and the
 * root and selected pointers in step. A check lives in two places: the check bits of the record's
 * word, read through GetTreePara, and the state drawn on the item. SetCheck, SetCheckEx and the
 * sync code move one toward the other.
 */
#include "QTreeItemModelEx.h"

#include <QCoreApplication>
#include <QFileIconProvider>
#include <QPixmap>

#include <algorithm>

#include "EngineText.h"
#include "FilePictures.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "ResultTrees.h"
#include "ShownCheck.h"

// The pages' names of the trees and check states are the engine's values.
static_assert(kPathTree == kTreePath && kDeletedTree == kTreeDeleted && kFileTypeTree == kTreeFileType);
static_assert(kUnchecked == kItemUnchecked && kChecked == kItemChecked);

namespace {

// Item kinds FileInfoFdt2Std reports for a path-tree record; any other kind draws as a folder.
constexpr int kKindDesktop = 1;
constexpr int kKindRecycleBin = 2;
constexpr int kKindDrive = 4;
// The code GetNextItem reads as a request for the first child; every other code gives the next
// sibling.
constexpr unsigned int kCodeFirstChild = 4;
const QSize kSystemIconSize(38, 40);

// Reads the picture from the Resources folder beside the executable; a missing or unreadable file
// gives a null icon, which PictureOf replaces by m_other.
QIcon ResourceIcon(const char* file)
{
    const QPixmap picture(QCoreApplication::applicationDirPath() + QStringLiteral("/Resources/") +
                          QString::fromUtf8(file));
    return picture.isNull() ? QIcon() : QIcon(picture);
}

// Renders the platform icon once at 38 by 40 pixels, so every item shares one fixed pixmap; an
// icon the theme lacks gives a null icon.
QIcon SystemIcon(const QFileIconProvider& provider, QFileIconProvider::IconType type)
{
    const QPixmap picture = provider.icon(type).pixmap(kSystemIconSize);
    return picture.isNull() ? QIcon() : QIcon(picture);
}

}  // namespace

QTreeItemModelEx::QTreeItemModelEx(E_TREE_TYPE type, bool removable, QObject* parent)
    : QStandardItemModel(parent), m_bRemovable(removable), m_treeType(type)
{
    // The engine fills the tree from its own threads while no view, proxy or
    // dialog is connected to it. The base connects the model to itself (to
    // relay dataChanged as itemChanged), which Qt would queue to the thread
    // the model lives on, and drop: its role vector cannot be queued. Nothing
    // listens to itemChanged.
    disconnect(this, &QStandardItemModel::dataChanged, this, nullptr);
    LoadFileTypeIcon();
    NORV::SetClearQtIconFunc(CallBackClearQtIcon, false);
}

void QTreeItemModelEx::LoadFileTypeIcon()
{
    m_image = ResourceIcon("classify_icon_image.png");
    m_document = ResourceIcon("classify_icon_document.png");
    m_video = ResourceIcon("classify_icon_video.png");
    m_audio = ResourceIcon("classify_icon_frequency.png");
    m_other = ResourceIcon("classify_icon_other.png");
    m_archive = ResourceIcon("classify_icon_compressedfiles.png");
    m_externalDisk = ResourceIcon("icon_External disk_sel.png");
    const QFileIconProvider provider;
    m_folder = SystemIcon(provider, QFileIconProvider::Folder);
    m_drive = SystemIcon(provider, QFileIconProvider::Drive);
    m_recycleBin = SystemIcon(provider, QFileIconProvider::Trashcan);
    m_desktop = SystemIcon(provider, QFileIconProvider::Desktop);
}

// Picks the picture from the insert's icon category, else from the file kind of a path-tree
// record, and falls back to m_other when the choice is null. For example, kClassIconVideos gives
// m_video, a path-tree record of kind 4 gives m_drive, and a deleted-tree record without a
// category gives m_folder.
QIcon QTreeItemModelEx::PictureOf(const tagTREEINSERTSTRUCT& insert) const
{
    QIcon icon;
    switch (insert.iCategory) {
    case kClassIconPictures: icon = m_image; break;
    case kClassIconDocuments: icon = m_document; break;
    case kClassIconVideos: icon = m_video; break;
    case kClassIconAudios: icon = m_audio; break;
    case kClassIconArchives: icon = m_archive; break;
    case kClassIconOther: icon = m_other; break;
    default: {
        // Only path-tree records name a file whose kind tells the picture.
        tagSTD_FILEINFO info;
        // Preset to -1 so that, when no record is read, the kind matches no case and the item
        // draws as a folder.
        info.itemKind = -1;
        if (m_treeType == kTreePath && insert.lParam)
            NORV::FileInfoFdt2Std(
                &info, static_cast<unsigned long long>(static_cast<const tagPATH_ITEM_DATA*>(insert.lParam)->fileId));
        if (info.itemKind == kKindDesktop)
            icon = m_desktop;
        else if (info.itemKind == kKindRecycleBin)
            icon = m_recycleBin;
        else if (info.itemKind == kKindDrive)
            icon = m_drive;
        else
            icon = m_folder;
    }
    }
    return icon.isNull() ? m_other : icon;
}

// An item never given a check role holds an invalid QVariant, whose toInt is 0, the unchecked
// value.
int QTreeItemModelEx::DrawnCheck(const QStandardItem& item) { return item.data(Qt::CheckStateRole).toInt(); }

unsigned int QTreeItemModelEx::GetFileItems() { return m_fileItems; }
void QTreeItemModelEx::SetFileItems(unsigned int count) { m_fileItems = count; }
unsigned int QTreeItemModelEx::GetFolderItems() { return m_folderItems; }
void QTreeItemModelEx::SetFolderItems(unsigned int count) { m_folderItems = count; }
unsigned long long QTreeItemModelEx::GetAllFileSize() { return m_allFileSize; }
void QTreeItemModelEx::SetAllFileSize(unsigned long long bytes) { m_allFileSize = bytes; }
// Counts InsertItem calls less successful DeleteItem calls; RemoveChildItems and TakeChildItem
// leave it unchanged.
int QTreeItemModelEx::GetCount() { return m_itemCount; }

bool QTreeItemModelEx::ItemHasChildren(void* item) { return item && ItemOf(item)->hasChildren(); }

// Null for a null item, and also for an item whose record DeleteItem has cleared.
void* QTreeItemModelEx::GetItemData(void* item)
{
    return item ? ItemOf(item)->data(kRecordRole).value<void*>() : nullptr;
}

int QTreeItemModelEx::SetItemData(void* item, void* data)
{
    if (!item) return 0;
    ItemOf(item)->setData(QVariant::fromValue(data), kRecordRole);
    return 1;
}

// With hParent kTreeRootHandle the item goes on the top level. A null hInsertAfter or
// kTreeInsertLast appends it; any other handle places it just after that sibling, clamped to the
// end. For example, after the sibling at row 2 of a parent with three children, the item lands at
// row 3.
void* QTreeItemModelEx::InsertItem(tagTREEINSERTSTRUCT* insert)
{
    if (!insert) return nullptr;
    const bool atTop = insert->hParent == kTreeRootHandle;
    QStandardItem* parent = atTop ? invisibleRootItem() : ItemOf(insert->hParent);
    if (!parent) return nullptr;
    // Decided before the insert, since afterwards the top level is no longer empty.
    const bool firstAtTop = atTop && parent->rowCount() == 0;
    int position = parent->rowCount();
    if (insert->hInsertAfter && insert->hInsertAfter != kTreeInsertLast)
        position = std::min(ItemOf(insert->hInsertAfter)->row() + 1, parent->rowCount());
    // The first top-level item of a removable device shows the device.
    const QIcon icon = firstAtTop && m_bRemovable && !m_externalDisk.isNull() ? m_externalDisk : PictureOf(*insert);
    const QString text = FromEngineUtf8(insert->pszText);
    auto* item = new QStandardItem(icon, text);
    parent->insertRow(position, item);
    ++m_itemCount;
    SetItemData(item, insert->lParam);
    item->setData(text, Qt::DisplayRole);
    item->setData(icon, Qt::DecorationRole);
    // Lets a parent's drawn check follow its children's.
    item->setAutoTristate(true);
    // The first item inserted after a clear, or after the root was deleted, becomes the root,
    // whatever its parent.
    if (!m_rootItem) m_rootItem = item;
    return item;
}

// The selected and root pointers are cleared first when they name this item, so neither outlives
// it; deleting the root also clears the selection. A child is removed with its subtree and counted
// off, while a top-level item returns 0 and stays.
int QTreeItemModelEx::DeleteItem(void* item)
{
    if (!item) return 0;
    if (item == m_pSelectedItem) m_pSelectedItem = nullptr;
    if (item == m_rootItem) m_rootItem = m_pSelectedItem = nullptr;
    QStandardItem* node = ItemOf(item);
    if (!node->parent()) {
        // A top-level item stays, but its record is being freed by the
        // caller: nothing may reach it through the item any more.
        SetItemData(item, nullptr);
        return 0;
    }
    node->parent()->removeRow(node->row());
    --m_itemCount;
    return 1;
}

// Deletes every child item with its subtree; the record pointers those items held are not freed
// here, and m_itemCount is not changed.
int QTreeItemModelEx::RemoveChildItems(void* item)
{
    if (!item) return 0;
    ItemOf(item)->removeRows(0, ItemOf(item)->rowCount());
    return 1;
}

// Detaches the child without deleting it and returns its record through data; the caller then owns
// the returned item. When the row does not exist, data is left untouched.
void* QTreeItemModelEx::TakeChildItem(void* item, int row, void*& data)
{
    if (!item) return nullptr;
    QStandardItem* child = ItemOf(item)->child(row);
    if (!child) return nullptr;
    data = GetItemData(child);
    return ItemOf(item)->takeChild(row);
}

// clear() deletes every item, so every handle given out before is void; the counters and pointers
// are reset to match.
int QTreeItemModelEx::DeleteAllItems()
{
    clear();
    m_itemCount = 0;
    m_rootItem = nullptr;
    m_pSelectedItem = nullptr;
    m_allFileSize = 0;
    m_fileItems = 0;
    m_folderItems = 0;
    return 1;
}

int QTreeItemModelEx::SetItemText(void* item, char* text)
{
    if (!item) return 0;
    ItemOf(item)->setText(FromEngineUtf8(text));
    return 1;
}

// Reads the record's check bits, not the drawing; 0 for a null item or a record this tree kind
// cannot read.
int QTreeItemModelEx::GetCheck(void* item)
{
    uint64_t word = 0;
    if (!item || !NORV::GetTreePara(GetItemData(item), m_treeType, word)) return 0;
    return static_cast<int>(word & NORV::kCheckStateMask);
}

// The show-unchecked, show-checked and sync codes change only the drawing, and even they need a
// readable record. Any other state is written into the record, drawn, and counted. For example,
// drawn 0 and state kItemChecked (2): the check bits become 2, the item draws checked and
// m_ullCheckedItems rises by one; setting 2 again changes neither.
int QTreeItemModelEx::SetCheck(void* item, E_ITEM_CHECK_STATE state)
{
    uint64_t word = 0;
    if (!item || !NORV::GetTreePara(GetItemData(item), m_treeType, word)) return 0;
    QStandardItem* node = ItemOf(item);
    const int drawn = DrawnCheck(*node);
    const int recorded = static_cast<int>(word & NORV::kCheckStateMask);
    switch (state) {
    case kItemShowUnchecked: node->setCheckState(Qt::Unchecked); return 1;
    case kItemShowChecked: node->setCheckState(Qt::Checked); return 1;
    case kItemSyncShown: {
        const int synced = SyncedShownCheck(drawn, recorded);
        if (synced != drawn) node->setCheckState(static_cast<Qt::CheckState>(synced));
        return 1;
    }
    default: break;
    }
    // Only the check bits of state are kept, and only those bits of the word are replaced; its
    // other bits stay.
    const int wanted = static_cast<int>(state) & static_cast<int>(NORV::kCheckStateMask);
    NORV::SetTreePara(GetItemData(item), m_treeType, (word & ~NORV::kCheckStateMask) | static_cast<uint64_t>(wanted));
    if (wanted != drawn) node->setCheckState(static_cast<Qt::CheckState>(wanted));
    // The count moves only when the drawn state crosses between unchecked and any other state, and
    // it never drops below zero.
    if (drawn == kItemUnchecked && wanted != kItemUnchecked)
        ++m_ullCheckedItems;
    else if (drawn != kItemUnchecked && wanted == kItemUnchecked && m_ullCheckedItems > 0)
        --m_ullCheckedItems;
    return 1;
}

// Unlike SetCheck, nothing is drawn and m_ullCheckedItems is untouched; a later SetCheck with
// kItemSyncShown brings the drawing in line.
int QTreeItemModelEx::SetCheckEx(void* item, E_ITEM_CHECK_STATE state)
{
    uint64_t word = 0;
    if (!item || !NORV::GetTreePara(GetItemData(item), m_treeType, word)) return 0;
    const uint64_t bits = static_cast<uint64_t>(state) & NORV::kCheckStateMask;
    NORV::SetTreePara(GetItemData(item), m_treeType, (word & ~NORV::kCheckStateMask) | bits);
    return 1;
}

// For a top-level item parent() is null, so it has no next sibling here; past the last child,
// child() gives null.
void* QTreeItemModelEx::GetNextItem(void* item, unsigned int code)
{
    if (!item) return nullptr;
    if (code == kCodeFirstChild) return GetChildItem(item);
    QStandardItem* parent = ItemOf(item)->parent();
    return parent ? parent->child(ItemOf(item)->row() + 1) : nullptr;
}

void* QTreeItemModelEx::GetChildItem(void* item) { return item ? ItemOf(item)->child(0) : nullptr; }

// Passes code 1, which is not kCodeFirstChild, so the next sibling comes back.
void* QTreeItemModelEx::GetNextSiblingItem(void* item) { return GetNextItem(item, 1); }

void* QTreeItemModelEx::GetPrevSiblingItem(void*) { return nullptr; }

void* QTreeItemModelEx::GetParentItem(void* item) { return item ? ItemOf(item)->parent() : nullptr; }

// The model keeps no visible items, so these queries give null or 0 for any input.
void* QTreeItemModelEx::GetFirstVisibleItem() { return nullptr; }
void* QTreeItemModelEx::GetNextVisibleItem(void*) { return nullptr; }
void* QTreeItemModelEx::GetPrevVisibleItem(void*) { return nullptr; }
void* QTreeItemModelEx::GetLastVisibleItem() { return nullptr; }
void* QTreeItemModelEx::GetSelectedItem() { return m_pSelectedItem; }
void* QTreeItemModelEx::GetDropHilightItem() { return nullptr; }
void* QTreeItemModelEx::GetRootItem() { return m_rootItem; }
int QTreeItemModelEx::GetVisibleCount() { return 0; }
void QTreeItemModelEx::SetTreeType(E_TREE_TYPE type) { m_treeType = type; }
E_TREE_TYPE QTreeItemModelEx::GetTreeType() { return static_cast<E_TREE_TYPE>(m_treeType.load()); }

// 0 for a null item, otherwise CopyEngineText's result for the item's text.
int QTreeItemModelEx::GetItemText(void* item, char* buffer, int size)
{
    return item ? CopyEngineText(ItemOf(item)->text(), buffer, size) : 0;
}
