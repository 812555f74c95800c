// The one list model of the interface: the files and folders of a result
// view and the drive lists, filled by the engine through IListCtrl while a
// page shows it through the Qt side. The row list is guarded by a lock, so a
// page may read rows while an engine task appends them.
#pragma once

#include <QAbstractListModel>
#include <QFileIconProvider>
#include <QPixmap>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "ListItem.h"
#include "ProductAdapter/IListCtrl.h"
#include "ResultColumns.h"

class CGetFileIcon;
struct tagCALLFUNCTIONPARA;
struct tagSTD_FILEINFO;
struct tagTreeListInfo;

class QListModelCommon : public QAbstractListModel, public IListCtrl {
    Q_OBJECT
public:
    // Roles of data(); each describes the whole row. The columns' texts come
    // first, one role each in column order, then the check and the picture.
    enum eRole : int {
        kRoleName = kFirstColumnRole + kResultColumnName,
        kRoleType = kFirstColumnRole + kResultColumnType,
        kRoleSize = kFirstColumnRole + kResultColumnSize,
        kRoleDate = kFirstColumnRole + kResultColumnDate,
        kRolePath = kFirstColumnRole + kResultColumnPath,
        kRoleCheck = kFirstColumnRole + kResultColumns,
        kRolePicture,
    };
    // Kilobytes of the process-wide pixmap cache that holds the thumbnails.
    static constexpr int kPixmapCacheKb = 204800;

    explicit QListModelCommon(QObject* parent = nullptr);
    // Deletes the rows; the engine's records stay the engine's.
    ~QListModelCommon() override;

    bool m_bSortPath = false;
    int m_nSelectItem = -1;
    // The selection word and views a thumbnail read hands the engine; held
    // apart, so that a page that includes this header needs no engine record.
    const std::unique_ptr<tagCALLFUNCTIONPARA> m_CallPara;
    const std::unique_ptr<tagTreeListInfo> m_TreeListInfo;
    bool m_bTableMode = true;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // Writes the state into the record's bits and draws it; 1 for a row with
    // a record, else 0.
    virtual int SetCheckEx(int row, E_ITEM_CHECK_STATE state);
    // Stops the thumbnail read and waits for it: the reader resolves its row
    // through this list, so pages call it before they empty the list.
    void StopReads();

    unsigned int GetFileItems() override;
    void SetFileItems(unsigned int count) override;
    unsigned int GetFolderItems() override;
    void SetFolderItems(unsigned int count) override;
    unsigned long long GetAllFileSize() override;
    void SetAllFileSize(unsigned long long bytes) override;
    int GetItemCount() override;
    void SetItemCount(int count) override;
    int SetItemData(int row, void* data) override;
    void* GetItemData(int row) override;
    int GetSelectedCount() override;
    int GetNextItem(int row, int flags) override;
    int GetCheck(int row) override;
    int SetCheck(int row, E_ITEM_CHECK_STATE state) override;
    int InsertItem(const tagLISTITEM* item) override;
    int InsertItem(int row, char* text) override;
    int GetItemText(int row, int column, char* buffer, int size) override;
    int SetItemText(int row, int column, char* text) override;
    int DeleteItem(int row) override;
    int DeleteAllItems() override;
    int GetCountPerPage() override;
    void Sort(int column, int order, int kind) override;
    int GetSelectedItem() override;
    // Whether the row stands for a file, not a folder, a drive or another place
    // the trees hold; false for a row without a file record or beyond the list.
    bool IsFileRow(int row);
    // The row the engine reads as the chosen drive; -1 for none.
    void SetSelectedItem(int row) { m_nSelectItem = row; }

public slots:
    void slotUpdateIndexIcon(const QModelIndex& index);

private:
    // The row, or null; callers hold m_rowsLock.
    ListItem* Row(int row) const;
    // The row's file details, or a cleared record that reads as a non-file.
    static tagSTD_FILEINFO FileInfoOf(const ListItem& row);
    // The same into info, which may hold another row's details.
    static void ReadFileInfo(const ListItem& row, tagSTD_FILEINFO& info);
    // Asks memory for the rows a pass over m_rows reaches soon; the caller holds m_rowsLock.
    void PrefetchRowsAhead(size_t place) const;
    static QString fileNameFromPtr(const ListItem& row);
    // The name in the row's file details, read once by FileInfoOf.
    static QString FileNameOf(const ListItem& row, const tagSTD_FILEINFO& info);
    QPixmap getPixmap(const ListItem& row, const QSize& size) const;
    QPixmap SystemPixmap(int kind, const QSize& size) const;
    QPixmap FileTypePixmap(const ListItem& row, const QSize& size) const;
    QVariant RowPicture(const QModelIndex& index, const ListItem& row) const;

    bool m_sorting = false;
    // Written by engine tasks, read by the pages.
    std::atomic<unsigned long long> m_allFileSize{0};
    std::atomic<unsigned int> m_fileItems{0};
    std::atomic<unsigned int> m_folderItems{0};
    mutable std::recursive_mutex m_rowsLock;
    std::vector<std::unique_ptr<ListItem>> m_rows;
    std::unique_ptr<CGetFileIcon> m_icons;
    QFileIconProvider m_systemIcons;
};
