/*
 * Drives the scan side of the engine for the pages: choosing the drive and scan kind, setting
 * filters and trees, starting the scan and the name repair as task handles, reading the device's
 * progress, and exporting or importing a scan record. Most calls go straight to the scan driver
 * from GetScanDrive or to NORV. ChooseIndexOfScanType maps a page's scan type to the driver's
 * choose button, which SelectScanDrive presses.
 */
#include "EngineScanCalls.h"

#include <memory>

#include "CEngineTask.h"
#include "CNoAnswerPrompt.h"
#include "EngineViews.h"
#include "ProductAdapter/DRExchangeRecords.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRSelection.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "WorkflowVocabulary.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace EngineLink {

// Calls GetScanDrive only for its effect and discards the driver; ChooseRecordDrive calls it
// before touching NORV.
void Prepare() { GetScanDrive(); }

int ChooseIndexOfScanType(int scanType)
{
    // Deep scan and whole-disk rescan share the deep button. Any type not listed, unknown ones
    // included, falls to the deleted-files button.
    switch (scanType) {
    case kScanDeep:
    case kScanWholeDiskRescan: return kChooseDeep;
    case kScanLostPartition: return kChooseLostPartition;
    case kScanFormatted: return kChooseFormatted;
    default: return kChooseDeleted;
    }
}

bool SelectScanDrive(int scanType, QListModelCommon* first, QListModelCommon* second)
{
    IDataRecoveryScanDriver* driver = GetScanDrive();
    const auto index = static_cast<E_CHOOSE_BUTTON_INDEX>(ChooseIndexOfScanType(scanType));
    driver->OnChooseButton(index);
    // The drive counts as chosen only when the step update answers exactly 1; the button is
    // pressed again afterwards whatever the update answered.
    const bool chosen = driver->UpdateFunctionStep(1, 2, first, second, nullptr, nullptr, nullptr) == 1;
    driver->OnChooseButton(index);
    return chosen;
}

void SetFileTypeFilter(int code, int enabled, const char* name) { NORV::SetFileTypeFilter(code, enabled, name); }

void InitTrees(const ScanViews& views)
{
    const tagTreeListInfo info = TreeListInfo(views);
    // Each of the three trees is set up from its root (a null node) with the same views.
    for (int type : {kTreeFileType, kTreeDeleted, kTreePath}) NORV::InitTree(nullptr, type, info);
}

void NameScannedDisk(const QString& name) { CNoAnswerPrompt::NameSource(name); }

std::unique_ptr<CEngineTask> StartScan(const ScanViews& views, unsigned int fileSystem)
{
    IDataRecoveryScanDriver* driver = GetScanDrive();
    // Set before the start, so the run begins with deep-scan renaming on.
    driver->SetSupportRename(kRenameDeepScanOn);
    const tagTreeListInfo info = TreeListInfo(views);
    // StartReading runs start on a thread of its own that may be left behind, so the lambda copies
    // driver, info and fileSystem instead of referring to this call's locals.
    return CEngineTask::StartReading(eEngineTask::Scan,
                                     [driver, info, fileSystem] { return driver->StartScan(info, fileSystem); });
}

bool ReadDevice(DeviceReading& reading)
{
    tagSCAN_DEVICE_READ_INFO read{};
    // An answer of -1 means no reading, and reading is left untouched.
    if (NORV::GetCurrentDeviceReadInfo(&read) == -1) return false;
    // A size of 0 or less reads as 0.
    reading.deviceSizeBytes = read.size > 0 ? static_cast<uint64_t>(read.size) : 0;
    reading.lastOffset = static_cast<uint64_t>(read.lastPosition);
    reading.lastLength = read.lastLength;
    // The handle counts unreadable sectors in its first word and neither
    // counts bytes nor times its reads.
    reading.unreadableSectors = read.statistics[0];
    reading.readTimeUs = read.statistics[1];
    return true;
}

bool ExportScanRecord(QTreeItemModelEx* pathTree, const char* path)
{
    return GetScanDrive()->ExportResult(pathTree, path) == 0;
}

void ChooseRecordDrive(QListModelCommon* list, int row)
{
    Prepare();
    // A null list is passed on as a null list control.
    NORV::ChooseScanRecordDrive(list ? static_cast<IListCtrl*>(list) : nullptr, row);
}

eRecordImport ImportScanRecord(const ScanViews& views, const char* path, bool (*goOn)(void*), void* context)
{
    // goOn and context go straight to the engine. Any code not listed, unknown ones included,
    // reads as Failed.
    switch (GetScanDrive()->ImportScanRst(views.pathTree, views.fileTypeTree, views.deletedTree, path, goOn, context)) {
    case NORV::kScanRecordImportLoaded: return eRecordImport::Loaded;
    case NORV::kScanRecordImportUnsound: return eRecordImport::Unsound;
    case NORV::kScanRecordImportDriveGone: return eRecordImport::DriveGone;
    case NORV::kScanRecordImportDriveSilent: return eRecordImport::DriveSilent;
    default: return eRecordImport::Failed;
    }
}

std::unique_ptr<CEngineTask> StartRenameFiles(QTreeItemModelEx* pathTree)
{
    return CEngineTask::Start(eEngineTask::Rename, [&] { return GetScanDrive()->StartRenameFiles(pathTree); });
}

}  // namespace EngineLink
