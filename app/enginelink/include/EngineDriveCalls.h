// The engine calls about drive lists as the mode pages, the drive page and
// the lost-partition page make them: what a row's drive is, and handing the
// rows back to the engine.
#pragma once

#include <memory>

#include "PageRecords.h"
#include "ScanRecordQuery.h"

class CEngineTask;
class QListModelCommon;

namespace EngineLink {

// The engine's driver is there (made by the first call).
bool EngineReady();
// Lists into the list the drives a mode page of the kind offers, asking goOn
// between the steps and while it waits; false without the engine or when
// goOn stopped it before the drives were listed.
bool ListDrives(QListModelCommon* list, int pageKind, bool (*goOn)(void*), void* context);
// A drive listing is under way: until it ends the engine offers no drive, so
// a start waits for it.
bool DriveListingPending();
// Gives the list's rows back to the engine.
void ClearList(QListModelCommon* list);
// Leaves the drive step over the list, then gives its rows back.
void ReleaseDriveList(QListModelCommon* list);
// The row's device is removable, as the drive tiles tell it.
bool IsDeviceRemovable(QListModelCommon* list, int row);
// The row's device is removable media, as the scan records it.
bool IsRemovableMedia(QListModelCommon* list, int row);
// The row's partition has a drive letter in its name; true for a row
// without data.
bool HasDriveLetter(QListModelCommon* list, int row);
// The partition of the row (found: of the partition search's list); false
// without the engine or the row.
bool ReadListRowInfo(QListModelCommon* list, int row, bool found, tagDiskPartitionInfo& info);
// The disk of the row as a scan of the scan type records it; -1 without the engine or list.
int ReadDiskInfo(QListModelCommon* list, int row, int scanType, tagSCAN_DISK_INFORMATION& info);
// The folder's drive row of the list, or -1; -1 too for a folder whose
// path, walked with its links, does not answer within seconds.
int DriveRowOfPath(QListModelCommon* list, const char* path);
// The file-system code of a row of the partition search's list, or -1.
int FoundPartitionFileSystem(QListModelCommon* found, int row);
// Whether the saved scan record at path was made of the row's disk; one
// that cannot be read is of no disk.
eRecordFit RecordFitOfRow(QListModelCommon* list, int row, const QString& path);
// What the row's disk reads: its image file, or its device ("dev 8:16");
// empty when not known.
QString DriveNodeOfRow(QListModelCommon* list, int row);
// The node the user knows the row's disk by ("/dev/sdb", "/dev/loop7", its
// image file); empty when not known.
QString DriveNodeNameOfRow(QListModelCommon* list, int row);
// What the row's medium is, as it changes with the medium (a block device's
// number and disk sequence, an image's device and inode); empty when not known.
QString DriveIdentityOfRow(QListModelCommon* list, int row);
// Whether the row's node still holds the medium it was listed with.
bool IsRowMediumThere(QListModelCommon* list, int row);
// Whether the listing described the row's disk while it did not answer (its
// volumes may be missing from the list).
bool WasRowListedUnanswered(QListModelCommon* list, int row);
// Searches the chosen row of the disk list for lost partitions, into found;
// the search's run, refused when the row's disk is not there (removed or
// replaced).
std::unique_ptr<CEngineTask> StartPartitionSearch(QListModelCommon* disks, QListModelCommon* found);

}  // namespace EngineLink
