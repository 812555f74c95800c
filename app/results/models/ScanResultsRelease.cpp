/*
 * Empties a scan's list and trees through the engine's driver and returns the freed heap to the
 * system; it also caps malloc's arenas before threads start.
 */
#include "ScanResultsRelease.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

void ReleaseScanResults(IListCtrl* firstList, IListCtrl* secondList, QListModelCommon* list,
                        std::initializer_list<QTreeItemModelEx*> trees)
{
    IDataRecoveryScanDriver* driver = GetScanDrive();
    driver->UpdateFunctionStep(2, 1, firstList, secondList, nullptr, nullptr, nullptr);
    if (list) driver->DeleteAllListItems(list, 0, kListTypeFiles);
    for (QTreeItemModelEx* tree : trees)
        if (tree) driver->DeleteAllTreeItem(tree);
#if defined(__GLIBC__)
    // Returns free heap memory to the system, keeping no extra padding at the top.
    malloc_trim(0);
#endif
}

void ShareHeapArenas()
{
#if defined(__GLIBC__)
    // Limits malloc to two arenas, whatever the number of threads.
    mallopt(M_ARENA_MAX, 2);
#endif
}
