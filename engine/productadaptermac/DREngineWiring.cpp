#include "productadaptermac/DREngineWiring.h"

#include <mutex>

#include "APFS/ApfsVolumeStart.h"
#include "Device/CDRDevice.h"
#include "DeviceManager/DRScannerServices.h"
#include "ProductAdapter/CRecycleBin4FileSys.h"
#include "ProductAdapter/DRAdapterScannerWiring.h"
#include "ProductAdapter/DRAdapterTaskKinds.h"
#include "ProductAdapter/DRFacadeAdapterHook.h"
#include "ProductAdapter/DROfficePreviewHook.h"
#include "ProductAdapter/DRPreviewFiles.h"
#include "ProductAdapter/DRRecycleBinHook.h"
#include "ProductAdapter/DRSelection.h"
#include "Scaner/DRScannerWiring.h"
#include "devicemac/CDeviceOpenThread.h"
#include "devicemac/CScanPartitionThread.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"
#include "productadaptermac/DRSelectionTotalsHook.h"

namespace NORV {

void InstallEngine()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Devices: the open task describes an APFS slice through its
        // container; ScanPartition starts the lost-partition search.
        SetApfsVolumeStartHook(&FindApfsVolumeStart);
        SetScanPartitionTaskFactory(&CScanPartitionThread::Start);
        // The device manager hands out the scanners of the scanning subsystem.
        SetScannerServices(MakeScannerServices());
        // The deep scan runs the filter thread, which groups the carved
        // structure nodes and answers the lost-volume tests about its groups.
        SetDeepScanHooks(MakeDeepScanHooks());
        SetLostVolumeGroupHooks(MakeLostVolumeGroupHooks());
        // The product adapter scans through the engine's scanner, starts its
        // recovery, rename and search tasks from the kind table, reads the
        // recycle bins while it rebuilds and previews Office documents.
        SetAdapterScannerServices(MakeAdapterScannerServices());
        InstallTaskKindTable();
        SetRecycleBinReader(&ReadRecycleBins);
        SetOfficePreviewText(&ReadOfficePreview);
        // The facade's plain functions reach the scan driver's adapter, and
        // the scan driver sizes a recovery's selection with the selection
        // functions.
        SetFacadeAdapterLookup(&CDataRecoveryScanDriver::InstanceAdapter);
        SetSelectionTotals(&GetFileSize);
        // The recovery's destination describer is not a link between parts:
        // it answers from the machine's disk catalog unless a test replaces it.
    });
}

}  // namespace NORV
