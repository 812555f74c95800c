// The desktop folder of every scanned volume: the contents of each user's
// "Desktop" folder, from the live "Users" folder and from the recycle bin,
// copied below the volume's own desktop folder.
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"

namespace NORV {

namespace {

// Matched by exact byte equality against the record's UTF-8 name, so a folder spelled in another
// case is not taken for the users folder.
constexpr const char* kUsersFolder = "Users";
constexpr const char* kDesktopFolder = "Desktop";

using Record = CDRRefPtr<IDRFileInfo>;

// Null for an item that carries no path data. Callers treat that in different ways: some stop with
// -1 or nullptr, and the copy walk skips the item.
tagPATH_ITEM_DATA* PathData(ITreeCtrl* tree, void* item)
{
    return static_cast<tagPATH_ITEM_DATA*>(tree->GetItemData(item));
}

// A synthetic folder is known by its type; the label may be translated
// after the scan gave the record its name.
bool IsNamedOrTyped(IDRFileInfo* record, const std::string& label, unsigned long long type)
{
    return record->GetFileType() == type || (!label.empty() && RecordNameUtf8(record) == label);
}

}  // namespace

// Looks up the record by the item's file id and adopts the reference GetFileInfo hands back. The
// result is empty when the item has no data or no record exists for the id.
Record CDRProductAdapter::RecordOfItem(ITreeCtrl* tree, void* item)
{
    tagPATH_ITEM_DATA* data = PathData(tree, item);
    return data ? Record::Adopt(GetFileInfo(static_cast<unsigned long long>(data->fileId))) : Record();
}

// The volume's first child is taken as its desktop folder. Its following siblings are then
// searched for the recycle bin and the live users folder, each handled at most once. Returns -1
// for null arguments, missing item data or a first child that is neither typed nor labelled
// desktop, and 0 otherwise, including for a volume with no children.
int CDRProductAdapter::AddRootDeskTopTreeItems(ITreeCtrl* tree, void* volume)
{
    if (!tree || !volume) return -1;
    void* desktop = tree->GetChildItem(volume);
    if (!desktop) return 0;
    if (!PathData(tree, desktop)) return -1;
    // A first child without a record skips this check and is still used as the copy target.
    if (const Record record = RecordOfItem(tree, desktop)) {
        if (!IsNamedOrTyped(record.Get(), GetNodeLabel(kLabelDesktop), kDRFileTypeDesktop)) return -1;
    }
    // Fetched once here, not on every sibling the loop visits.
    const std::string recycleBin = GetNodeLabel(kLabelRecycleBin);
    bool recycleDone = false;
    bool usersDone = false;
    // The loop ends early once both the bin and the users folder have been handled.
    for (void* child = tree->GetNextSiblingItem(desktop); child && !(recycleDone && usersDone);
         child = tree->GetNextSiblingItem(child)) {
        // A sibling without path data aborts the whole walk, even after some desktops have already
        // been copied.
        if (!PathData(tree, child)) return -1;
        const Record record = RecordOfItem(tree, child);
        if (!record) continue;
        if (!recycleDone && IsNamedOrTyped(record.Get(), recycleBin, kDRFileTypeRecycleBin)) {
            recycleDone = true;
            // Every child of the bin named exactly like the users folder is copied, not only the
            // first one.
            for (void* inside = tree->GetChildItem(child); inside; inside = tree->GetNextSiblingItem(inside)) {
                const Record insideRecord = RecordOfItem(tree, inside);
                if (insideRecord && RecordNameUtf8(insideRecord.Get()) == kUsersFolder)
                    AddUserDeskTopTreeItems(tree, inside, desktop);
            }
        } else if (!usersDone && RecordNameUtf8(record.Get()) == kUsersFolder) {
            // Only the first live users folder is copied; later siblings with the same name are
            // passed over.
            usersDone = true;
            AddUserDeskTopTreeItems(tree, child, desktop);
        }
    }
    return 0;
}

// Each child of the users folder is treated as a user folder. When a user has no desktop child,
// the null item makes CopyTreeChildDesktop return at once. Returns 0 whatever was copied.
int CDRProductAdapter::AddUserDeskTopTreeItems(ITreeCtrl* tree, void* users, void* desktop)
{
    if (!tree || !users || !desktop) return -1;
    for (void* user = tree->GetChildItem(users); user; user = tree->GetNextSiblingItem(user))
        CopyTreeChildDesktop(GetDeskTopItem(tree, user), desktop, tree);
    return 0;
}

// Gives the first child named exactly like the desktop folder. The search stops with nullptr at
// the first child lacking path data, even if a later sibling matches.
void* CDRProductAdapter::GetDeskTopItem(ITreeCtrl* tree, void* folder)
{
    if (!tree || !folder) return nullptr;
    for (void* child = tree->GetChildItem(folder); child; child = tree->GetNextSiblingItem(child)) {
        if (!PathData(tree, child)) return nullptr;
        const Record record = RecordOfItem(tree, child);
        if (record && RecordNameUtf8(record.Get()) == kDesktopFolder) return child;
    }
    return nullptr;
}

void CDRProductAdapter::CopyTreeChildDesktop(void* source, void* target, ITreeCtrl* tree)
{
    if (!source || !target || !tree || !PathData(tree, source)) return;
    // Depth first with an explicit stack of (source, copy, next child); the
    // copies go below target, outside the walked subtree, so the walk ends.
    struct tagPair {
        void* source;
        void* copy;
        void* nextChild;
    };
    // Links every file listed in from's data into the copy `to`, then gives a frame whose cursor
    // is from's first child. Example: a desktop holding file f and folder A with subfolder B gets
    // f linked into target, then A copied under target and B under A's copy.
    auto enter = [&](void* from, void* to) {
        for (tagFILE_LINK* link = PathData(tree, from)->files; link; link = link->next) {
            const Record file = Record::Adopt(GetFileInfo(static_cast<unsigned long long>(link->fileId)));
            if (file) InsertTreeItemDesktop(to, file.Get(), tree);
        }
        // A null cursor makes the loop pop this frame on its next turn.
        return tagPair{from, to, tree->ItemHasChildren(from) ? tree->GetChildItem(from) : nullptr};
    };
    // from's data is not null here: the source was checked on entry and each child is checked
    // before it is entered.
    std::vector<tagPair> stack{enter(source, target)};
    while (!stack.empty()) {
        void* child = stack.back().nextChild;
        if (!child) {
            stack.pop_back();
            continue;
        }
        // The cursor moves on before the child is handled, so a child skipped by the continues
        // below is never visited again.
        stack.back().nextChild = tree->GetNextSiblingItem(child);
        if (!PathData(tree, child)) continue;
        const Record record = RecordOfItem(tree, child);
        if (!record) continue;
        // Null when the insert is refused, and then that child's whole subtree is left out.
        void* copy = InsertTreeItemDesktop(stack.back().copy, record.Get(), tree);
        if (copy) stack.push_back(enter(child, copy));
    }
}

void* CDRProductAdapter::InsertTreeItemDesktop(void* parent, IDRFileInfo* record, ITreeCtrl* tree)
{
    // Without a tree given, the adapter's own path tree is used.
    if (!tree) tree = m_pPathTree;
    if (!parent || !tree || !record) return nullptr;
    // Every file here is listed where it lies too: the copies are views, counted there.
    if (record->IsFolder() == 1) return InsertFolderItem(parent, record, tree, true);
    // A file cannot hang directly below the root.
    if (parent == kTreeRootHandle) return nullptr;
    tagPATH_ITEM_DATA* data = PathData(tree, parent);
    if (!data || !RecordOfItem(tree, parent)) return nullptr;
    // A refused check bit ends the call before anything is allocated.
    if (!AddFileCheckBit(data->checkWord, data->checkBits)) return nullptr;
    auto* link = new tagFILE_LINK();
    link->fileId = static_cast<int64_t>(record->GetFileID());
    // Prepended, so the list runs newest first.
    link->next = data->files;
    data->files = link;
    ++data->viewFiles;
    // A file deleted itself or in its origin is also entered through InsertDeletedTreeItem under
    // the same parent.
    if (record->GetIsFileDeleted() != 0 || record->GetIsOriginDeleted() != 0)
        InsertDeletedTreeItem(parent, record, tree, true);
    return link;
}

}  // namespace NORV
