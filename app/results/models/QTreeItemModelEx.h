// One result tree (path, deleted files or file types), built by the engine
// through ITreeCtrl and browsed through the Qt side. Items are the engine's
// handles; each carries the engine's node record in role 257 and the check
// state drawn for the user. An engine thread fills a tree only while nothing
// of the interface is connected to it (pages hand the trees to views once
// the rebuild or the import has ended), so its signals reach no one.
#pragma once

#include <QIcon>
#include <QStandardItemModel>

#include <atomic>

#include "ProductAdapter/ITreeCtrl.h"

class QTreeItemModelEx : public QStandardItemModel, public ITreeCtrl {
    Q_OBJECT
public:
    static constexpr int kRecordRole = Qt::UserRole + 1;

    QTreeItemModelEx(E_TREE_TYPE type, bool removable, QObject* parent = nullptr);

    // Items drawn checked or partly checked, kept by SetCheck.
    unsigned long long m_ullCheckedItems = 0;
    // The folder whose children are being listed; the result browser sets it.
    void* m_pSelectedItem = nullptr;
    const bool m_bRemovable;

    // Writes the state into the node record only; 1, or 0 for a null item
    // or a record the tree kind cannot read.
    int SetCheckEx(void* item, E_ITEM_CHECK_STATE state);

    unsigned int GetFileItems() override;
    void SetFileItems(unsigned int count) override;
    unsigned int GetFolderItems() override;
    void SetFolderItems(unsigned int count) override;
    unsigned long long GetAllFileSize() override;
    void SetAllFileSize(unsigned long long bytes) override;
    int GetCount() override;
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
    void* GetPrevSiblingItem(void* item) override;
    void* GetParentItem(void* item) override;
    void* GetFirstVisibleItem() override;
    void* GetNextVisibleItem(void* item) override;
    void* GetPrevVisibleItem(void* item) override;
    void* GetLastVisibleItem() override;
    void* GetSelectedItem() override;
    void* GetDropHilightItem() override;
    void* GetRootItem() override;
    int GetVisibleCount() override;
    void SetTreeType(E_TREE_TYPE type) override;
    E_TREE_TYPE GetTreeType() override;
    int GetItemText(void* item, char* buffer, int size) override;

private:
    // Category pictures (icon categories 1 to 7) and system icons by kind.
    void LoadFileTypeIcon();
    QIcon PictureOf(const tagTREEINSERTSTRUCT& insert) const;
    static QStandardItem* ItemOf(void* item) { return static_cast<QStandardItem*>(item); }
    // The drawn state, 0 while none was drawn.
    static int DrawnCheck(const QStandardItem& item);

    std::atomic<int> m_treeType;
    int m_itemCount = 0;
    void* m_rootItem = nullptr;
    std::atomic<unsigned long long> m_allFileSize{0};
    std::atomic<unsigned int> m_fileItems{0};
    std::atomic<unsigned int> m_folderItems{0};
    // Built on the interface thread: the engine inserts from its own.
    QIcon m_image, m_document, m_video, m_audio, m_other, m_archive;
    QIcon m_folder, m_drive, m_recycleBin, m_desktop;
    QIcon m_externalDisk;
};
