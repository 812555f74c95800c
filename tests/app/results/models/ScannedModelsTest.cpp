/*
 * Builds a scan driver over the suite's disk image and, for as long as each fixture lives, makes
 * the facade's adapter lookup answer with that driver's adapter. Then it runs a deleted-files scan
 * of the image's FAT32 partition into the fixture's list and tree models. m_lookup is declared
 * after m_driver, so it is built from a driver that already exists. SetUp fails the case unless
 * the image was made and the scan ended. TearDown stops reads and empties every model through the
 * same driver, and it does so while that driver still exists.
 */
#include "ScannedModelsTest.h"

#include <cstring>

#include "ProductAdapter/DRTreeListRecords.h"
#include "WorkflowVocabulary.h"

using namespace NORV;

namespace {

// Read by ScanAdapter through the overridden lookup; set while a tagScanAdapterLookup lives and
// cleared when it ends.
IDRProductAdapter* g_adapter = nullptr;
IDRProductAdapter* ScanAdapter() { return g_adapter; }

}  // namespace

tagScanAdapterLookup::tagScanAdapterLookup(CDataRecoveryScanDriver* driver)
    : slot(&GetFacadeAdapterLookup, &SetFacadeAdapterLookup, &ScanAdapter)
{
    // A fixture whose image could not be made has no driver, so the lookup answers null.
    g_adapter = driver ? driver->GetAdapter() : nullptr;
}

tagScanAdapterLookup::~tagScanAdapterLookup() { g_adapter = nullptr; }

CScannedModelsTest::CScannedModelsTest(CTestFolder* folder, const std::string& disk, bool made)
    : m_made(made), m_driver(made ? MakeImageDriver(*folder, {disk}) : nullptr)
{
}

void CScannedModelsTest::SetUp()
{
    ASSERT_TRUE(m_made) << "the image tools failed";
    ASSERT_TRUE(Scan());
}

void CScannedModelsTest::TearDown()
{
    // Without a driver nothing was scanned or listed, so there is nothing to free.
    if (!m_driver) return;
    // Reads are stopped before the rows whose records they use are deleted.
    m_list.StopReads();
    m_driver->DeleteAllListItems(&m_list, 0, kListTypeFiles);
    m_driver->DeleteAllListItems(&m_drives, 0, kListTypeFiles);
    for (QTreeItemModelEx* tree : {&m_pathTree, &m_typeTree, &m_deletedTree}) m_driver->DeleteAllTreeItem(tree);
    // Steps back from 2 to 1 over the drive list, the reverse of Scan's step from 1 to 2.
    m_driver->UpdateFunctionStep(2, 1, &m_drives, nullptr, nullptr, nullptr, nullptr);
}

tagTreeListInfo CScannedModelsTest::Views()
{
    tagTreeListInfo views;
    views.pList = &m_list;
    views.pPathTree = &m_pathTree;
    views.pFileTypeTree = &m_typeTree;
    views.pDeletedTree = &m_deletedTree;
    return views;
}

bool CScannedModelsTest::Scan()
{
    m_driver->OnChooseButton(kChooseDeleted);
    const auto anyDrive = [](void*) { return true; };
    if (m_driver->GetDrives(&m_drives, anyDrive, nullptr) != 0) return false;
    char text[520] = {};
    for (int row = 0; row < m_drives.GetItemCount(); ++row) {
        // Cleared on each row so that a shorter name leaves no tail from the one before.
        std::memset(text, 0, sizeof(text));
        m_drives.GetItemText(row, 0, text, 512);
        // rfind at position 0 is a prefix test; when several rows match, the last one stays
        // selected.
        if (std::string(text).rfind("(FAT32)", 0) == 0) m_drives.m_nSelectItem = row;
    }
    // Still negative when no drive's text begins with "(FAT32)".
    if (m_drives.m_nSelectItem < 0) return false;
    if (m_driver->UpdateFunctionStep(1, 2, &m_drives, nullptr, nullptr, nullptr, nullptr) != 1) return false;
    // The three trees are prepared before the scan that fills them.
    for (E_TREE_TYPE type : {kTreePath, kTreeFileType, kTreeDeleted}) InitTree(nullptr, type, Views());
    m_driver->StartScan(Views(), 0);
    return WaitForTaskEnd(*m_driver, kThreadScan);
}
