// The engine calls of a scan as the scanning page and its dialogs make them:
// choosing the drive, the file-type filter, starting, steering and ending the
// scan, the device's read record and the scan record file.
#pragma once

#include <cstdint>
#include <memory>

class CEngineTask;
class QListModelCommon;
class QString;
class QTreeItemModelEx;

namespace EngineLink {

// The models a scan fills.
struct ScanViews {
    QListModelCommon* list = nullptr;
    QTreeItemModelEx* pathTree = nullptr;
    QTreeItemModelEx* fileTypeTree = nullptr;
    QTreeItemModelEx* deletedTree = nullptr;
};

// The read record of the scanned device's handle, as the health check reads it.
struct DeviceReading {
    uint64_t deviceSizeBytes = 0;
    uint64_t lastOffset = 0;
    uint64_t lastLength = 0;
    uint64_t unreadableSectors = 0;
    uint64_t readTimeUs = 0;
};

// Makes the engine's driver if there is none yet.
void Prepare();
// The engine's choose index of a scan type (deep, lost partition, formatted
// or deleted files).
int ChooseIndexOfScanType(int scanType);
// Chooses the scan mode of the scan type and the drive lists the scan reads;
// false when the chosen row's drive is not there (removed or replaced).
bool SelectScanDrive(int scanType, QListModelCommon* first, QListModelCommon* second);
void SetFileTypeFilter(int code, int enabled, const char* name);
// Empties the result trees and hands them to the engine.
void InitTrees(const ScanViews& views);
// The name the user chose the scanned disk by, as its drive tile shows it:
// a question about the source names it so.
void NameScannedDisk(const QString& name);
// Starts the scan with name repair of deep-scan results on; the scan's run.
std::unique_ptr<CEngineTask> StartScan(const ScanViews& views, unsigned int fileSystem);
// False without a device.
bool ReadDevice(DeviceReading& reading);
// Writes the scan record of the path tree; false when it was not written.
bool ExportScanRecord(QTreeItemModelEx* pathTree, const char* path);
// The drive row the next record import loads into, taken while its list is
// there: a record of another drive is then refused. A null list lets the
// import find the record's own disk.
void ChooseRecordDrive(QListModelCommon* list, int row);
// How a record import ended: only an unsound record is the record's fault;
// a chosen drive that is gone, or did not answer, leaves the record as sound as it was.
enum class eRecordImport { Loaded, Failed, Unsound, DriveGone, DriveSilent };
// Loads a saved scan record into the trees, asking goOn while it reads.
eRecordImport ImportScanRecord(const ScanViews& views, const char* path, bool (*goOn)(void*), void* context);
// Starts the name repair over the path tree; the repair's run.
std::unique_ptr<CEngineTask> StartRenameFiles(QTreeItemModelEx* pathTree);

}  // namespace EngineLink
