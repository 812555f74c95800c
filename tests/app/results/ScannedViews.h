// The views a results page scans into, over the process's scan driver: the
// drive list, the file list and the three trees, with the steps the tests
// take through them (choose an image's drive, scan it, tick the path tree,
// find a file's record) and the letting go of what they hold.
#pragma once

#include <QStandardItem>

#include <functional>
#include <string>
#include <vector>

#include "ListRowRecord.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ScanDriverTestBed.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

class CScannedViews {
protected:
    tagTreeListInfo Views()
    {
        tagTreeListInfo views;
        views.pList = &m_list;
        views.pPathTree = &m_pathTree;
        views.pFileTypeTree = &m_typeTree;
        views.pDeletedTree = &m_deletedTree;
        return views;
    }

    // Chooses, for a scan of the mode into the views (deleted files unless
    // told), the last drive row that `own` takes; false when none does.
    bool ChooseDrive(const std::function<bool(int row)>& own, E_CHOOSE_BUTTON_INDEX choose = kChooseDeleted)
    {
        IDataRecoveryScanDriver* driver = GetScanDrive();
        driver->OnChooseButton(choose);
        if (driver->GetDrives(
                &m_drives, [](void*) { return true; }, nullptr) != 0)
            return false;
        for (int row = 0; row < m_drives.GetItemCount(); ++row)
            if (own(row)) m_drives.m_nSelectItem = row;
        if (m_drives.m_nSelectItem < 0) return false;
        if (driver->UpdateFunctionStep(1, 2, &m_drives, nullptr, nullptr, nullptr, nullptr) != 1) return false;
        for (E_TREE_TYPE type : {kTreePath, kTreeFileType, kTreeDeleted}) NORV::InitTree(nullptr, type, Views());
        m_scanned = true;
        return true;
    }

    // Scans the chosen drive and waits for its trees.
    bool ScanChosenDrive()
    {
        IDataRecoveryScanDriver* driver = GetScanDrive();
        driver->StartScan(Views(), 0);
        return WaitForTaskEnd(*driver, kThreadScan);
    }

    // Lets go of the scan's views and drive.
    void Forget()
    {
        if (!m_scanned) return;
        m_scanned = false;
        IDataRecoveryScanDriver* driver = GetScanDrive();
        m_list.StopReads();
        driver->DeleteAllListItems(&m_list, 0, kListTypeFiles);
        driver->DeleteAllListItems(&m_drives, 0, kListTypeFiles);
        for (QTreeItemModelEx* tree : {&m_pathTree, &m_typeTree, &m_deletedTree}) driver->DeleteAllTreeItem(tree);
        driver->UpdateFunctionStep(2, 1, &m_drives, nullptr, nullptr, nullptr, nullptr);
    }

    // Visits every item of the path tree until visit answers true.
    bool AnyPathItem(const std::function<bool(QStandardItem*)>& visit)
    {
        std::vector<QStandardItem*> stack = {m_pathTree.invisibleRootItem()};
        while (!stack.empty()) {
            QStandardItem* parent = stack.back();
            stack.pop_back();
            for (int i = 0; i < parent->rowCount(); ++i) {
                stack.push_back(parent->child(i));
                if (visit(parent->child(i))) return true;
            }
        }
        return false;
    }

    // Ticks every item of the path tree and every file of its folders, as
    // the tree's check boxes do.
    void TickPathTree()
    {
        AnyPathItem([this](QStandardItem* item) {
            m_pathTree.SetCheck(item, kItemChecked);
            void* data = m_pathTree.GetItemData(item);
            uint64_t word = 0;
            if (!data || !NORV::GetTreePara(data, kTreePath, word)) return false;
            auto* bits = static_cast<uint8_t*>(NORV::GetCheckState(data, kTreePath));
            for (uint32_t b = 0; bits && b < NORV::CheckWordCount(word); ++b)
                bits[b / 8] |= static_cast<uint8_t>(1u << (b % 8));
            return false;
        });
    }

    // The detail record of a file the scan found, from the folder listing
    // that holds it.
    bool RecordOf(const std::string& name, tagSTD_FILEINFO& record)
    {
        IDataRecoveryScanDriver* driver = GetScanDrive();
        return AnyPathItem([&](QStandardItem* item) {
            driver->DeleteAllListItems(&m_list, 0, kListTypeFiles);
            if (driver->StartShowTreeChild(item, kTreePath, Views(), 0) != 0 ||
                !WaitForTaskEnd(*driver, kThreadListing))
                return false;
            for (int row = 0; row < m_list.GetItemCount(); ++row) {
                if (m_list.data(m_list.index(row), QListModelCommon::kRoleName).toString().toStdString() != name)
                    continue;
                NORV::FileInfoFdt2Std(&record, RowRecordFileId(m_list.GetItemData(row)));
                return true;
            }
            return false;
        });
    }

    bool m_scanned = false;
    QListModelCommon m_drives;
    QListModelCommon m_list;
    QTreeItemModelEx m_pathTree{kTreePath, false};
    QTreeItemModelEx m_typeTree{kTreeFileType, false};
    QTreeItemModelEx m_deletedTree{kTreeDeleted, false};
};
