/*
 * Keeps a tree control's items in memory so tests can inspect what the engine put into it. Handles
 * passed through the interface are raw Item pointers cast to void*. m_items owns every Item ever
 * inserted, while m_top and each children vector only link them, so unlinking or clearing never
 * frees an Item and old handles stay valid. Insertion records text, icons, category and engine
 * data; navigation and the Find/Subtree helpers walk the linked vectors. Counters, selection and
 * root are plain fields the engine and tests set directly.
 */
#include "RecordingTreeCtrl.h"

#include <algorithm>
#include <cstring>

#include "ProductAdapter/DRTreeListRecords.h"

namespace {

// An insert whose parent handle equals this marker goes to m_top; any other parent handle is taken
// as an Item.
void* const kRootMarker = kTreeRootHandle;

}  // namespace

// Matches one text per level, taking the first item with that text at each level; an empty texts
// list yields null.
CRecordingTreeCtrl::Item* CRecordingTreeCtrl::Find(const std::vector<std::string>& texts) const
{
    const std::vector<Item*>* level = &m_top;
    Item* found = nullptr;
    for (const std::string& text : texts) {
        const auto it = std::find_if(level->begin(), level->end(), [&](Item* item) { return item->text == text; });
        if (it == level->end()) return nullptr;
        found = *it;
        level = &found->children;
    }
    return found;
}

std::vector<std::string> CRecordingTreeCtrl::TextsOf(const std::vector<Item*>& items)
{
    std::vector<std::string> texts;
    for (Item* item : items) texts.push_back(item->text);
    return texts;
}

// Uses an explicit stack and pushes children in reverse so the first child is popped first, giving
// pre-order: with top items A(B, C) and D the result is A, B, C, D. The start item itself is not
// included.
std::vector<CRecordingTreeCtrl::Item*> CRecordingTreeCtrl::Subtree(Item* item) const
{
    std::vector<Item*> out;
    const std::vector<Item*>& first = item ? item->children : m_top;
    std::vector<Item*> pending(first.rbegin(), first.rend());
    while (!pending.empty()) {
        Item* next = pending.back();
        pending.pop_back();
        out.push_back(next);
        pending.insert(pending.end(), next->children.rbegin(), next->children.rend());
    }
    return out;
}

bool CRecordingTreeCtrl::ItemHasChildren(void* item) { return item && !AsItem(item)->children.empty(); }

void* CRecordingTreeCtrl::GetItemData(void* item) { return item ? AsItem(item)->data : nullptr; }

int CRecordingTreeCtrl::SetItemData(void* item, void* data)
{
    if (!item) return 0;
    AsItem(item)->data = data;
    return 1;
}

void* CRecordingTreeCtrl::InsertItem(tagTREEINSERTSTRUCT* insert)
{
    if (!insert) return nullptr;
    // Every non-null call is counted, including refused ones, so FailInsertsFrom(2) lets calls 0
    // and 1 succeed and refuses 2 and later.
    const int index = m_inserts++;
    if (m_failFrom >= 0 && index >= m_failFrom) return nullptr;
    Item* parent = insert->hParent == kRootMarker ? nullptr : AsItem(insert->hParent);
    // A parent handle that is neither the root marker nor a non-null item is refused.
    if (!parent && insert->hParent != kRootMarker) return nullptr;
    auto item = std::make_unique<Item>();
    item->text = insert->pszText ? insert->pszText : "";
    item->data = insert->lParam;
    item->parent = parent;
    item->image = insert->iImage;
    item->selectedImage = insert->iSelectedImage;
    item->category = insert->iCategory;
    Item* raw = item.get();
    (parent ? parent->children : m_top).push_back(raw);
    m_items.push_back(std::move(item));
    // m_root stays the first item ever inserted until DeleteAllItems resets it.
    if (!m_root) m_root = raw;
    ++m_count;
    return raw;
}

std::vector<CRecordingTreeCtrl::Item*>& CRecordingTreeCtrl::SiblingsOf(Item* item)
{
    return item->parent ? item->parent->children : m_top;
}

int CRecordingTreeCtrl::DeleteItem(void* item)
{
    // Top-level items stay, as in the interface's model.
    if (!item || !AsItem(item)->parent) return 0;
    Item* gone = AsItem(item);
    std::vector<Item*>& siblings = SiblingsOf(gone);
    siblings.erase(std::find(siblings.begin(), siblings.end(), gone));
    // Items below are only marked, not unlinked, so they remain reachable through the deleted
    // item's children.
    for (Item* below : Subtree(gone)) below->deleted = true;
    gone->deleted = true;
    // Clearing data makes GetItemData on the stale handle return null.
    gone->data = nullptr;
    --m_count;
    return 1;
}

int CRecordingTreeCtrl::RemoveChildItems(void* item)
{
    if (!item) return 0;
    // The children remain owned by m_items, so their handles stay valid after this.
    AsItem(item)->children.clear();
    return 1;
}

// Hands back the child at row and its data without unlinking it; a row outside 0..size-1 gives
// null and leaves data untouched.
void* CRecordingTreeCtrl::TakeChildItem(void* item, int row, void*& data)
{
    if (!item || row < 0 || static_cast<size_t>(row) >= AsItem(item)->children.size()) return nullptr;
    Item* child = AsItem(item)->children[static_cast<size_t>(row)];
    data = child->data;
    return child;
}

int CRecordingTreeCtrl::DeleteAllItems()
{
    // m_items is kept, so handles from before stay valid; m_inserts and the fail threshold are not
    // reset.
    m_top.clear();
    m_root = nullptr;
    m_selected = nullptr;
    m_files = m_folders = 0;
    m_size = 0;
    m_count = 0;
    return 1;
}

int CRecordingTreeCtrl::SetItemText(void* item, char* text)
{
    if (!item) return 0;
    AsItem(item)->text = text ? text : "";
    return 1;
}

int CRecordingTreeCtrl::GetCheck(void* item) { return item ? AsItem(item)->check : 0; }

int CRecordingTreeCtrl::SetCheck(void* item, E_ITEM_CHECK_STATE state)
{
    if (!item) return 0;
    AsItem(item)->check = state;
    return 1;
}

void* CRecordingTreeCtrl::GetNextItem(void* item, unsigned int code)
{
    // Code 4 gives the first child; any other code gives the next sibling.
    return code == 4 ? GetChildItem(item) : GetNextSiblingItem(item);
}

void* CRecordingTreeCtrl::GetChildItem(void* item)
{
    return item && !AsItem(item)->children.empty() ? AsItem(item)->children.front() : nullptr;
}

void* CRecordingTreeCtrl::GetNextSiblingItem(void* item)
{
    // Top-level items have no parent and therefore report no next sibling.
    if (!item || !AsItem(item)->parent) return nullptr;
    std::vector<Item*>& siblings = SiblingsOf(AsItem(item));
    auto it = std::find(siblings.begin(), siblings.end(), AsItem(item));
    return it == siblings.end() || ++it == siblings.end() ? nullptr : *it;
}

void* CRecordingTreeCtrl::GetParentItem(void* item) { return item ? AsItem(item)->parent : nullptr; }

int CRecordingTreeCtrl::GetItemText(void* item, char* buffer, int size)
{
    if (!item || !buffer) return 0;
    const std::string& text = AsItem(item)->text;
    // A negative size counts as zero, so then only an empty text fits.
    if (text.size() > static_cast<size_t>(std::max(size, 0))) return 0;
    std::memcpy(buffer, text.data(), text.size());
    return 1;
}
