// The result models of one scan of a disk image, driven through the
// process-wide scan driver as the pages drive it: the drive list of the
// mode, the image's row, the scan until its trees are rebuilt, folder
// listings, and the release of it all before the next scan.
#pragma once

#include <vector>

#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

class CScannedViews {
public:
    CScannedViews() = default;
    CScannedViews(const CScannedViews&) = delete;
    CScannedViews& operator=(const CScannedViews&) = delete;

    // A deep scan takes the whole disk, the other modes the volume at
    // sector 2048; false when no such row is listed, the start is refused or
    // the scan does not end.
    bool Scan(const char* image, E_CHOOSE_BUTTON_INDEX mode);
    QTreeItemModelEx& PathTree() { return m_pathTree; }
    QListModelCommon& List() { return m_list; }
    // Lists a folder of the path tree into the list; false when the listing
    // cannot start or does not end.
    bool ListFolder(QStandardItem* folder);
    // The file identifiers of the files listed in every folder of the path tree.
    std::vector<unsigned long long> FileIds();
    // Lets the scan's rows, trees and drive go.
    void Release();

private:
    tagTreeListInfo Info();

    QListModelCommon m_drives;
    QListModelCommon m_list;
    QTreeItemModelEx m_pathTree{kTreePath, false};
    QTreeItemModelEx m_typeTree{kTreeFileType, false};
    QTreeItemModelEx m_deletedTree{kTreeDeleted, false};
};
