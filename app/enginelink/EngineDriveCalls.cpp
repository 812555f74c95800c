/*
 * Free functions over the engine's scan driver and its NORV calls, which the drive page uses on
 * its list models. They list, clear and release the drive list, read facts about one row, map a
 * path to a row and start a partition search. Most of them hand the model to the engine as its
 * IListCtrl and guard a null list, answering false, -1, Other or an empty text. The calls that go
 * through the driver return early when GetScanDrive gives null. ListDrives and ReleaseDriveList
 * bracket the list's life with opposite UpdateFunctionStep calls.
 */
#include "EngineDriveCalls.h"

#include <QRegularExpression>
#include <QString>

#include <optional>
#include <string>

#include "CEngineTask.h"
#include "EngineScanCalls.h"
#include "EngineViews.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "QListModelCommon.h"
#include "WorkflowVocabulary.h"
#include "diskarb/PathWalk.h"
#include "productadaptermac/IDataRecoveryScanDriver.h"

namespace EngineLink {

namespace {

constexpr int kMediaRemovable = 7;

// A text the engine keeps of a row's disk; empty when not known.
QString DriveTextOfRow(int (*call)(void*, unsigned int, char*, int), QListModelCommon* list, int row)
{
    // Image paths are bounded by PATH_MAX; the other texts are shorter.
    char text[4096 + 1] = {};
    // A null list, a negative row or any nonzero return from the engine call all give an empty
    // text.
    if (!list || row < 0 || call(static_cast<IListCtrl*>(list), static_cast<unsigned>(row), text, sizeof(text)) != 0)
        return QString();
    return QString::fromUtf8(text);
}

}  // namespace

bool EngineReady() { return GetScanDrive() != nullptr; }

bool ListDrives(QListModelCommon* list, int pageKind, bool (*goOn)(void*), void* context)
{
    IDataRecoveryScanDriver* driver = GetScanDrive();
    if (!driver) return false;
    // Paired with the (1, 0) step in ReleaseDriveList, which also empties the list.
    driver->UpdateFunctionStep(0, 1, list, nullptr, nullptr, nullptr, nullptr);
    // goOn is asked between steps, so the caller can give up before the drives are enumerated;
    // GetDrives receives it as well. Once enumeration is reached, the result is true.
    if (!goOn(context)) return false;
    driver->OnChooseButton(static_cast<E_CHOOSE_BUTTON_INDEX>(ChooseIndexOfScanType(pageKind)));
    if (!goOn(context)) return false;
    driver->GetDrives(list, goOn, context);
    return true;
}

bool DriveListingPending() { return NORV::IsDriveListingPending() != 0; }

void ClearList(QListModelCommon* list)
{
    // Empties the list's file items without the step change that ReleaseDriveList makes.
    if (IDataRecoveryScanDriver* driver = GetScanDrive()) driver->DeleteAllListItems(list, 0, kListTypeFiles);
}

void ReleaseDriveList(QListModelCommon* list)
{
    IDataRecoveryScanDriver* driver = GetScanDrive();
    if (!driver) return;
    driver->UpdateFunctionStep(1, 0, list, nullptr, nullptr, nullptr, nullptr);
    driver->DeleteAllListItems(list, 0, kListTypeFiles);
}

bool IsDeviceRemovable(QListModelCommon* list, int row)
{
    return list && row >= 0 && NORV::IsDeviceRemovable(static_cast<IListCtrl*>(list), static_cast<unsigned>(row)) != 0;
}

bool IsRemovableMedia(QListModelCommon* list, int row)
{
    return list &&
           NORV::GetDeviceMediaType(static_cast<IListCtrl*>(list), static_cast<unsigned>(row)) == kMediaRemovable;
}

bool HasDriveLetter(QListModelCommon* list, int row)
{
    tagDiskPartitionInfo info{};
    // A row whose info cannot be read counts as having a letter. Any capital letter followed by a
    // colon matches, so "Data (E:)" gives true.
    if (!ReadListRowInfo(list, row, false, info)) return true;
    static const QRegularExpression letter("([A-Z]:)");
    return QString::fromUtf8(info.name).contains(letter);
}

bool ReadListRowInfo(QListModelCommon* list, int row, bool found, tagDiskPartitionInfo& info)
{
    IDataRecoveryScanDriver* driver = GetScanDrive();
    void* data = list ? list->GetItemData(row) : nullptr;
    if (!driver || !data) return false;
    // The info is reset and its indexes and free space are set to unknown before the driver fills
    // it, so any field the driver leaves alone reads as unknown.
    info = tagDiskPartitionInfo{};
    info.freeSpace = kFreeSpaceUnknown;
    info.deviceIndex = -1;
    info.partitionIndex = -1;
    driver->GetDiskPartitionInfo(data, &info, found);
    return true;
}

int ReadDiskInfo(QListModelCommon* list, int row, int scanType, tagSCAN_DISK_INFORMATION& info)
{
    IDataRecoveryScanDriver* driver = GetScanDrive();
    // Returns -1 without a driver or list; otherwise returns the driver's own result.
    if (!driver || !list) return -1;
    const auto index = static_cast<E_CHOOSE_BUTTON_INDEX>(ChooseIndexOfScanType(scanType));
    return driver->GetDiskInfo(list, row, index, &info);
}

int DriveRowOfPath(QListModelCommon* list, const char* path)
{
    // A folder reached through a link into a mount that does not answer
    // (her Desktop on a share that stopped) would hold the window in the
    // engine's look: walked first, each look bounded, it lies on no drive.
    const std::optional<std::string> resolved = diskarb::ResolveAnswering(path ? path : "");
    // A null path is walked as an empty string; a path that does not resolve lies on no row.
    if (!resolved) return -1;
    return NORV::GetDriveRowOfPath(static_cast<IListCtrl*>(list), resolved->c_str());
}

int FoundPartitionFileSystem(QListModelCommon* found, int row)
{
    // Unlike its neighbours, this call has no guard on the list or the row.
    return NORV::GetFoundPartitionFileSystem(found->GetItemData(row));
}

eRecordFit RecordFitOfRow(QListModelCommon* list, int row, const QString& path)
{
    if (!list || row < 0) return eRecordFit::Other;
    // The path goes to the engine as UTF-8; any answer other than same or unnamed reads as Other.
    switch (
        NORV::GetScanRecordDisk(static_cast<IListCtrl*>(list), static_cast<unsigned>(row), path.toUtf8().constData())) {
    case NORV::kScanRecordDiskSame: return eRecordFit::Same;
    case NORV::kScanRecordDiskUnnamed: return eRecordFit::Unnamed;
    default: return eRecordFit::Other;
    }
}

QString DriveNodeOfRow(QListModelCommon* list, int row) { return DriveTextOfRow(&NORV::GetDriveNode, list, row); }

QString DriveNodeNameOfRow(QListModelCommon* list, int row)
{
    return DriveTextOfRow(&NORV::GetDriveNodeName, list, row);
}

QString DriveIdentityOfRow(QListModelCommon* list, int row)
{
    return DriveTextOfRow(&NORV::GetDriveIdentity, list, row);
}

bool IsRowMediumThere(QListModelCommon* list, int row)
{
    return list && row >= 0 && NORV::IsDriveMediumThere(static_cast<IListCtrl*>(list), static_cast<unsigned>(row)) != 0;
}

bool WasRowListedUnanswered(QListModelCommon* list, int row)
{
    return list && row >= 0 &&
           NORV::WasDriveListedUnanswered(static_cast<IListCtrl*>(list), static_cast<unsigned>(row)) != 0;
}

// PartitionSearchInfo is built now and held in the lambda. mutable lets its address be passed to
// StartFindPartition as a non-const pointer.
std::unique_ptr<CEngineTask> StartPartitionSearch(QListModelCommon* disks, QListModelCommon* found)
{
    // The engine takes no search of a disk that is no longer there.
    return CEngineTask::StartReading(
        eEngineTask::PartitionSearch,
        [views = PartitionSearchInfo(disks, found)]() mutable { return GetScanDrive()->StartFindPartition(&views); });
}

}  // namespace EngineLink
