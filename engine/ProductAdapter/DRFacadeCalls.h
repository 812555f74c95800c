// The facade's plain functions that pass a call of the pages on to the
// product adapter (DRFacadeAdapterHook.h), and its text and buffer helpers.
// Without an adapter each answers as listed.
#pragma once

#include "ProductAdapter/DRAdapterRecords.h"

namespace NORV {

// The adapter's file details (FileInfo2StdInfo); -1.
int FileInfoFdt2Std(tagSTD_FILEINFO* info, unsigned long long id);
// The details of a tree item, found as GetFdtFileInfo finds it; 0, or -1.
int GetStdFileInfo(void* data, tagSTD_FILEINFO& info, E_TREE_TYPE type, tagTreeListInfo views);
// The preview kind of a row or item; -1.
int InitPreView(int row, tagCALLFUNCTIONPARA para, tagTreeListInfo views);
// The preview data in a buffer the caller frees with FreeMemoryForExternal;
// -1, or a kPreview answer of DRPreviewText.h when the file's source
// changed since the scan, its data reads as zeros or its disk went.
int PrePareForPreview(int row, tagCALLFUNCTIONPARA para, tagTreeListInfo views, unsigned char*& buffer, int& kind,
                      int& length, void* stop, void* context);
// Icon cache of the adapter: 1 when the hook or icon was taken, else 0;
// without an adapter 0 / 0 / null.
int SetClearQtIconFunc(bool (*clear)(void*), bool force);
int SetQIconFromIndex(int code, void* icon, char* name, bool replace);
void* GetIconFromIndex(int code, void*& qtIcon, char* name);
// Drive questions of the pages: 0 / 0 / -1 / nothing / -1 / 0. The first
// three answer about the rows of a drive list through the scan driver
// (productadaptermac/DRDriveRowCalls.cpp).
int GetDeviceMediaType(void* list, unsigned int row);
int IsDeviceRemovable(void* list, unsigned int row);
// The row of the drive list whose partition holds the folder, or -1.
int GetDriveRowOfPath(void* list, const char* path);
// The file-system code of a row of the partition search's list, or -1.
int GetFoundPartitionFileSystem(void* rowData);
// Whether the saved scan record at path was made of the row's disk; unknown
// when the record or the row cannot be read.
enum eScanRecordDiskAnswer : int {
    kScanRecordDiskUnknown = -1,
    kScanRecordDiskOther = 0,
    kScanRecordDiskSame = 1,
    kScanRecordDiskUnnamed = 2,  // an older record that does not name its disk, of a disk alike
};
int GetScanRecordDisk(void* list, unsigned int row, const char* path);
// What ImportScanRst answers: loaded, or why not. Only an unsound record is
// the record's own fault; a drive that is gone leaves the record as sound as it was.
enum eScanRecordImport : int {
    kScanRecordImportLoaded = 0,
    kScanRecordImportFailed = -1,       // no trees, no scanner, no disk of the record attached
    kScanRecordImportUnsound = -2,      // the record cannot be read, is damaged or holds no file
    kScanRecordImportDriveGone = -3,    // the chosen drive's node no longer holds the medium it was listed with
    kScanRecordImportDriveSilent = -4,  // the chosen drive's node did not answer a look at what it holds
};
// The drive row the next record import loads into; a null list or a row of
// no drive leaves the import to find the record's own disk. 1 when a drive
// was kept, else 0.
int ChooseScanRecordDrive(void* list, int row);
// 1 when the last start (scan or partition search) found the drive of its row, else 0.
int IsDriveChosen();
// 1 while a drive listing is under way (the engine offers no device until it ends), else 0.
int IsDriveListingPending();
// What the row's disk is: its image file, or "dev MAJ:MIN"; -1 when unknown.
int GetDriveNode(void* list, unsigned int row, char* text, int capacity);
// The node the user knows the row's disk by ("/dev/sdb", "/dev/loop7", its
// image file); -1 when unknown.
int GetDriveNodeName(void* list, unsigned int row, char* text, int capacity);
// What the row's medium is, as it changes with the medium (a block device's
// number and disk sequence, an image's device and inode); -1 when unknown.
int GetDriveIdentity(void* list, unsigned int row, char* text, int capacity);
// 1 when the row's node still holds the medium it was listed with, else 0.
int IsDriveMediumThere(void* list, unsigned int row);
// 1 when the listing described the row's disk while it did not answer, else 0.
int WasDriveListedUnanswered(void* list, unsigned int row);
// A start of the chosen drive was left because its disk did not answer: the
// drive reads as one listed while it did not answer, to be listed again.
void NoteChosenDriveUnanswered();
void SetOfflineDriveCallBack(void* callback);
int GetCurrentDeviceReadInfo(tagSCAN_DEVICE_READ_INFO* info);
// Why a read already found the scanned drive lost (eSourceLossCause;
// kSourceLossNone while it is not); reads nothing.
int ScannedSourceKnownLoss();
int SetDeviceOfflineRetry(unsigned int retries, unsigned long long waitMilliseconds);

// A size as the lists show it ("1.5 MB").
void FileSize2String(unsigned long long size, char* text);
// Text converted between the local 8-bit encoding and UTF-8, in a new
// zero-terminated buffer for FreeMemoryForExternal; null when empty.
char* MBToUTF8(const char* text);
char* UTF8ToMB(const char* text);
// Frees a buffer of MBToUTF8, UTF8ToMB or the preview; null is ignored.
void FreeMemoryForExternal(void* buffer);
int GetChildFilesFolders();

}  // namespace NORV
