/*
 * Builds the three hook tables through which other parts reach the scanner; each Make function
 * only fills pointers and leaves installing to its caller. The lost-volume answers come from the
 * deep scan's node groups: whether a group holds a driver, and the OR of its volumes' cluster
 * sizes at a boot offset.
 */
#include "Scaner/DRScannerWiring.h"

#include "Scaner/CDRDeepScan.h"
#include "Scaner/CDRFilterParserThread.h"
#include "Scaner/IDRScannerMgr.h"

namespace NORV {

namespace {

void AddScanner(IDRScannerMgr* manager, IDRScanner* scanner)
{
    if (manager) manager->AddScanner(scanner);
}

void ReleaseScannerMgr(IDRScannerMgr* manager)
{
    IDRReference* counter = manager ? dynamic_cast<IDRReference*>(manager) : nullptr;
    if (counter) counter->Release();
}

IDRDeepScanFilter* CreateFilter(CDRDeepScan* scan) { return CreateFilterParserThread(scan); }

IDRFileNodeList* GroupFileNode(CDRDeepScan* scan, IDRFileNode* node)
{
    // Null when the scan has no filter or its filter is not a filter parser thread.
    CDRFilterParserThread* filter = scan ? dynamic_cast<CDRFilterParserThread*>(scan->GetFilter()) : nullptr;
    if (!filter) return nullptr;
    return filter->GroupFileNode(node, scan->GetLastBootOffset(), scan->GetCurrentRangeStart());
}

bool GroupHasDriver(IDRFileNodeList* group) { return group && group->IsFileSystemDrvExist(nullptr) != 0; }

unsigned long long GroupClusterSizesAt(IDRFileNodeList* group, unsigned long long bootOffset)
{
    // At most 16 file systems at the offset are looked at.
    constexpr int kMaxVolumes = 16;
    IDRFileSystem* found[kMaxVolumes] = {};
    const int count = group ? group->GetFileSystem(found, kMaxVolumes, bootOffset) : 0;
    unsigned long long sizes = 0;
    for (int i = 0; i < count; ++i) {
        CDRRefPtr<IDRFileSystem> volume = CDRRefPtr<IDRFileSystem>::Adopt(found[i]);
        // Sizes are OR-ed, not summed: volumes of 8 and 64 sectors per cluster give 72.
        if (volume) sizes |= static_cast<unsigned long long>(volume->GetSectorsPerCluser());
    }
    return sizes;
}

}  // namespace

tagScannerServices MakeScannerServices()
{
    tagScannerServices services;
    services.getScannerMgr = &GetScannerMgr;
    services.createScanner = &CreateScanner;
    services.addScanner = &AddScanner;
    services.releaseScannerMgr = &ReleaseScannerMgr;
    return services;
}

tagDeepScanHooks MakeDeepScanHooks()
{
    tagDeepScanHooks hooks;
    hooks.createFilter = &CreateFilter;
    hooks.groupFileNode = &GroupFileNode;
    return hooks;
}

tagLostVolumeGroupHooks MakeLostVolumeGroupHooks()
{
    tagLostVolumeGroupHooks hooks;
    hooks.hasDriver = &GroupHasDriver;
    hooks.clusterSizesAt = &GroupClusterSizesAt;
    return hooks;
}

}  // namespace NORV
