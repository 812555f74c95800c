/*
 * Drives one scan of a disk image through the process-wide scan driver and keeps its result
 * models. Scan chooses the mode, lists the drives, selects the image's row, sets up the three
 * trees and waits for the scan thread. FileIds then walks the path tree depth first, listing each
 * folder into m_list and keeping the ids of rows whose engine record is a file. Release lets the
 * rows, trees and drive list go, and is called before the next scan reuses these models.
 */
#include "ScannedViews.h"

#include <sys/stat.h>

#include <QStandardItem>
#include <QTest>

#include <cstdlib>

#include "ImageDriveRow.h"
#include "ListRowRecord.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ProductAdapter/DRSelection.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "ScanResultsRelease.h"

namespace {

// The item kind the engine gives a file.
constexpr int kKindFile = 6;

bool WaitForTaskEnd(E_THREAD_TYPE kind)
{
    // Polls every 5 ms and gives up after 3,600,000 ms of waits, about an hour. Only the waits are
    // counted, not the time spent asking the state. QTest::qWait keeps the event loop running
    // meanwhile.
    for (int waited = 0; waited < 3600000; waited += 5) {
        if (GetScanDrive()->GetTaskState(kind) == kThreadStateNotRunning) return true;
        QTest::qWait(5);
    }
    return false;
}

}  // namespace

tagTreeListInfo CScannedViews::Info() { return {&m_list, nullptr, &m_pathTree, &m_typeTree, &m_deletedTree}; }

bool CScannedViews::Scan(const char* image, E_CHOOSE_BUTTON_INDEX mode)
{
    struct stat file {};
    if (stat(image, &file) != 0) return false;
    setenv("TOLVAREC_DISK_IMAGES", image, 1);
    IDataRecoveryScanDriver* driver = GetScanDrive();
    driver->OnChooseButton(mode);
    if (driver->GetDrives(
            &m_drives, [](void*) { return true; }, nullptr) != 0)
        return false;
    // The image's own row, wherever it starts and whatever else is listed.
    m_drives.m_nSelectItem = ImageDriveRow(*CDataRecoveryScanDriver::Instance(), m_drives, image, mode == kChooseDeep);
    if (m_drives.m_nSelectItem < 0) return false;
    if (driver->UpdateFunctionStep(1, 2, &m_drives, nullptr, nullptr, nullptr, nullptr) != 1) return false;
    // The trees are set up before the start, since StartScan is handed them through Info().
    for (E_TREE_TYPE type : {kTreePath, kTreeFileType, kTreeDeleted}) NORV::InitTree(nullptr, type, Info());
    // A start the engine refused scanned nothing: no trees stand for it.
    if (!driver->StartScan(Info(), 0)) return false;
    return WaitForTaskEnd(kThreadScan);
}

bool CScannedViews::ListFolder(QStandardItem* folder)
{
    GetScanDrive()->DeleteAllListItems(&m_list, 0, kListTypeFiles);
    return GetScanDrive()->StartShowTreeChild(folder, kTreePath, Info(), 0) == 0 && WaitForTaskEnd(kThreadListing);
}

std::vector<unsigned long long> CScannedViews::FileIds()
{
    std::vector<unsigned long long> ids;
    std::vector<QStandardItem*> folders;
    for (int i = 0; i < m_pathTree.invisibleRootItem()->rowCount(); ++i)
        folders.push_back(m_pathTree.invisibleRootItem()->child(i));
    while (!folders.empty()) {
        QStandardItem* folder = folders.back();
        folders.pop_back();
        // A folder whose listing fails is skipped together with all its subfolders, because its
        // children are never pushed.
        if (!ListFolder(folder)) continue;
        for (int row = 0; row < m_list.GetItemCount(); ++row) {
            tagSTD_FILEINFO info;
            const unsigned long long id = RowRecordFileId(m_list.GetItemData(row));
            if (NORV::FileInfoFdt2Std(&info, id) == 0 && info.itemKind == kKindFile) ids.push_back(id);
        }
        // Children are pushed after the folder's own rows are read, so the walk goes depth first
        // from the back of the stack.
        for (int i = 0; i < folder->rowCount(); ++i) folders.push_back(folder->child(i));
    }
    // Clears the last folder's listing so the list is left empty.
    GetScanDrive()->DeleteAllListItems(&m_list, 0, kListTypeFiles);
    return ids;
}

void CScannedViews::Release()
{
    // As the scanning page lets them go when it is left.
    m_list.StopReads();
    // The list's reads are stopped before the models they fill are released.
    ReleaseScanResults(&m_drives, nullptr, &m_list, {&m_deletedTree, &m_typeTree, &m_pathTree});
    GetScanDrive()->DeleteAllListItems(&m_drives, 0, kListTypeFiles);
}
