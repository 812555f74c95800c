// The engine's wiring: the test program's main installs it as the scan
// driver does. A slot left empty would switch a part off without a word.
#include "productadaptermac/DREngineWiring.h"

#include <gtest/gtest.h>

#include "Device/CDRDevice.h"
#include "DeviceManager/DRScannerServices.h"
#include "ProductAdapter/DRAdapterScannerServices.h"
#include "ProductAdapter/DRAdapterTaskKinds.h"
#include "ProductAdapter/DRFacadeAdapterHook.h"
#include "ProductAdapter/DROfficePreviewHook.h"
#include "ProductAdapter/DRRecycleBinHook.h"
#include "Scaner/DRDeepScanHooks.h"
#include "Scaner/DRLostVolumeHooks.h"
#include "SlotOverride.h"
#include "devicemac/CDeviceOpenThread.h"
#include "productadaptermac/DRSelectionTotalsHook.h"

namespace NORV {
namespace {

TEST(EngineWiring, FillsEverySlot)
{
    EXPECT_TRUE(GetApfsVolumeStartHook());
    EXPECT_TRUE(GetScanPartitionTaskFactory());
    const tagScannerServices scanner = GetScannerServices();
    EXPECT_TRUE(scanner.getScannerMgr && scanner.createScanner && scanner.addScanner && scanner.releaseScannerMgr);
    const tagDeepScanHooks deep = GetDeepScanHooks();
    EXPECT_TRUE(deep.createFilter && deep.groupFileNode);
    const tagLostVolumeGroupHooks group = GetLostVolumeGroupHooks();
    EXPECT_TRUE(group.hasDriver && group.clusterSizesAt);
    const tagAdapterScannerServices adapter = GetAdapterScannerServices();
    EXPECT_TRUE(adapter.scan && adapter.getDataInterface && adapter.getDeviceInterface && adapter.getScanFileSystem &&
                adapter.addRef && adapter.release);
    for (NORV_TASK_ID id : {kTaskRecover, kTaskRename, kTaskFindFile, kTaskFindFileNew}) {
        SCOPED_TRACE(static_cast<int>(id));
        EXPECT_TRUE(GetTaskKindCreate(id));
    }
    EXPECT_TRUE(GetRecycleBinReader());
    EXPECT_TRUE(GetOfficePreviewText());
    EXPECT_TRUE(GetFacadeAdapterLookup());
    EXPECT_TRUE(GetSelectionTotals());
}

// The scan driver installs the engine each time it is made: a slot a test
// replaced must stay replaced.
TEST(EngineWiring, InstallingAgainKeepsWhatATestPutIn)
{
    const CSlotOverride<DRSelectionTotals> none(&GetSelectionTotals, &SetSelectionTotals, nullptr);
    InstallEngine();
    EXPECT_EQ(GetSelectionTotals(), nullptr);
}

}  // namespace
}  // namespace NORV
