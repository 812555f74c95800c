// A fixture whose result models are filled by a deleted-files scan of the
// FAT32 partition of a disk image, through a scan driver of the case's own
// that the plain facade functions reach while the case runs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ProductAdapter/DRFacadeAdapterHook.h"
#include "ProductAdapter/DRSelection.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ScanDriverTestBed.h"
#include "SlotOverride.h"
#include "TestFolder.h"

// The plain facade functions reach the driver while this lasts; the models
// are made after it, as the pages are made after the driver.
struct tagScanAdapterLookup {
    explicit tagScanAdapterLookup(CDataRecoveryScanDriver* driver);
    ~tagScanAdapterLookup();
    CSlotOverride<NORV::DRFacadeAdapterLookup> slot;
};

class CScannedModelsTest : public ::testing::Test {
protected:
    // The disk image in folder, when the suite could make it.
    CScannedModelsTest(CTestFolder* folder, const std::string& disk, bool made);

    // Fails the case unless the disk was made and its FAT32 partition scanned.
    void SetUp() override;
    void TearDown() override;

    tagTreeListInfo Views();
    // Scans the disk's FAT32 partition into the trees; whether the scan ended.
    bool Scan();

    const bool m_made;
    std::unique_ptr<CDataRecoveryScanDriver> m_driver;
    tagScanAdapterLookup m_lookup{m_driver.get()};
    QListModelCommon m_drives;
    QListModelCommon m_list;
    QTreeItemModelEx m_pathTree{kTreePath, false};
    QTreeItemModelEx m_typeTree{kTreeFileType, false};
    QTreeItemModelEx m_deletedTree{kTreeDeleted, false};
};
