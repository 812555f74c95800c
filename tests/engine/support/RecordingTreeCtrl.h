// A result tree as the user interface keeps it, recording what the engine
// puts into it: items with their text, icons and engine record, the
// counters, and the order of insertions. Top-level items have no parent and
// no siblings, as in the interface's model. Engine records are never freed
// here: the engine frees them (DeleteAllChildItem, DeleteTreeItem).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ProductAdapter/DRTreeListRecords.h"
#include "ProductAdapter/ITreeCtrl.h"

class CRecordingTreeCtrl : public ITreeCtrl {
public:
    struct Item {
        std::string text;
        void* data = nullptr;
        Item* parent = nullptr;
        std::vector<Item*> children;
        int image = 0;
        int selectedImage = 0;
        int category = 0;
        int check = 0;
        bool deleted = false;
    };

    explicit CRecordingTreeCtrl(E_TREE_TYPE type) : m_type(type) {}

    // Insertions fail from the n-th on (0: the next one); -1 never.
    void FailInsertsFrom(int n) { m_failFrom = n; }
    int Inserts() const { return m_inserts; }

    // The item reached from the top by texts, null when a step is missing.
    Item* Find(const std::vector<std::string>& texts) const;
    std::vector<Item*> TopItems() const { return m_top; }
    static std::vector<std::string> TextsOf(const std::vector<Item*>& items);
    // Every item below item (all items for null), depth first.
    std::vector<Item*> Subtree(Item* item = nullptr) const;

    unsigned int GetFileItems() override { return m_files; }
    void SetFileItems(unsigned int count) override { m_files = count; }
    unsigned int GetFolderItems() override { return m_folders; }
    void SetFolderItems(unsigned int count) override { m_folders = count; }
    unsigned long long GetAllFileSize() override { return m_size; }
    void SetAllFileSize(unsigned long long bytes) override { m_size = bytes; }
    int GetCount() override { return m_count; }
    bool ItemHasChildren(void* item) override;
    void* GetItemData(void* item) override;
    int SetItemData(void* item, void* data) override;
    void* InsertItem(tagTREEINSERTSTRUCT* insert) override;
    int DeleteItem(void* item) override;
    int RemoveChildItems(void* item) override;
    void* TakeChildItem(void* item, int row, void*& data) override;
    int DeleteAllItems() override;
    int SetItemText(void* item, char* text) override;
    int GetCheck(void* item) override;
    int SetCheck(void* item, E_ITEM_CHECK_STATE state) override;
    void* GetNextItem(void* item, unsigned int code) override;
    void* GetChildItem(void* item) override;
    void* GetNextSiblingItem(void* item) override;
    void* GetPrevSiblingItem(void*) override { return nullptr; }
    void* GetParentItem(void* item) override;
    void* GetFirstVisibleItem() override { return nullptr; }
    void* GetNextVisibleItem(void*) override { return nullptr; }
    void* GetPrevVisibleItem(void*) override { return nullptr; }
    void* GetLastVisibleItem() override { return nullptr; }
    void* GetSelectedItem() override { return m_selected; }
    // The folder the list shows, as the user's click makes it.
    void Select(Item* item) { m_selected = item; }
    void* GetDropHilightItem() override { return nullptr; }
    void* GetRootItem() override { return m_root; }
    int GetVisibleCount() override { return 0; }
    void SetTreeType(E_TREE_TYPE type) override { m_type = type; }
    E_TREE_TYPE GetTreeType() override { return m_type; }
    int GetItemText(void* item, char* buffer, int size) override;

private:
    static Item* AsItem(void* item) { return static_cast<Item*>(item); }
    std::vector<Item*>& SiblingsOf(Item* item);

    E_TREE_TYPE m_type;
    std::vector<std::unique_ptr<Item>> m_items;
    std::vector<Item*> m_top;
    Item* m_root = nullptr;
    Item* m_selected = nullptr;
    unsigned int m_files = 0;
    unsigned int m_folders = 0;
    unsigned long long m_size = 0;
    int m_count = 0;
    int m_inserts = 0;
    int m_failFrom = -1;
};
