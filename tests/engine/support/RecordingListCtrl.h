// A result list as the user interface keeps it, recording what the engine
// puts into it: rows with their five column texts, image, record and check
// state, and the counters. Row records are never freed here: the engine
// frees them (DeleteAllListItems).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "ProductAdapter/DRTreeListRecords.h"
#include "ProductAdapter/IListCtrl.h"

class CRecordingListCtrl : public IListCtrl {
public:
    struct Row {
        std::array<std::string, 5> columns;
        int image = 0;
        void* data = nullptr;
        int check = 0;
        int recordKind = 0;
        int indexGiven = 0;  // the row index the engine passed
    };

    const std::vector<Row>& Rows() const { return m_rows; }
    std::vector<std::string> Column(int column) const;

    unsigned int GetFileItems() override { return m_files; }
    void SetFileItems(unsigned int count) override { m_files = count; }
    unsigned int GetFolderItems() override { return m_folders; }
    void SetFolderItems(unsigned int count) override { m_folders = count; }
    unsigned long long GetAllFileSize() override { return m_size; }
    void SetAllFileSize(unsigned long long bytes) override { m_size = bytes; }
    int GetItemCount() override { return static_cast<int>(m_rows.size()); }
    void SetItemCount(int) override {}
    int SetItemData(int row, void* data) override;
    void* GetItemData(int row) override;
    int GetSelectedCount() override { return m_selected != -1 ? 1 : 0; }
    int GetNextItem(int row, int) override { return row + 1; }
    int GetCheck(int row) override;
    int SetCheck(int row, E_ITEM_CHECK_STATE state) override;
    int InsertItem(const tagLISTITEM* item) override;
    int InsertItem(int row, char*) override { return row; }
    int GetItemText(int row, int column, char* buffer, int size) override;
    int SetItemText(int row, int column, char* text) override;
    int DeleteItem(int row) override;
    int DeleteAllItems() override;
    int GetCountPerPage() override { return 0; }
    void Sort(int, int, int) override {}
    int GetSelectedItem() override { return m_selected; }
    void SetSelectedItem(int row) { m_selected = row; }

private:
    bool Has(int row) const { return row >= 0 && static_cast<size_t>(row) < m_rows.size(); }

    std::vector<Row> m_rows;
    unsigned int m_files = 0;
    unsigned int m_folders = 0;
    unsigned long long m_size = 0;
    int m_selected = -1;
};
