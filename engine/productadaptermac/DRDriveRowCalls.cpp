// The facade's questions about the rows of a drive list. Rows name devices
// of the scan driver, so they are answered by the process-wide driver, as
// their answers were meant to be (the adapter alone knows no rows).
#include "Device/DRListedMedium.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"

namespace NORV {

// Each call here fetches the process-wide driver. When there is none, it returns a fixed fallback
// instead of asking; for the media type that fallback is 0.
int GetDeviceMediaType(void* list, unsigned int row)
{
    CDataRecoveryScanDriver* driver = CDataRecoveryScanDriver::Instance();
    // The untyped list handle is cast back to IListCtrl, and the unsigned row is passed on as an
    // int.
    return driver ? driver->GetDeviceMediaType(static_cast<IListCtrl*>(list), static_cast<int>(row)) : 0;
}

int IsDeviceRemovable(void* list, unsigned int row)
{
    CDataRecoveryScanDriver* driver = CDataRecoveryScanDriver::Instance();
    // Any nonzero answer from the driver is reported as 1, and a missing driver as 0, so callers
    // only ever see 0 or 1.
    return driver && driver->IsDeviceRemovable(static_cast<IListCtrl*>(list), static_cast<int>(row)) != 0 ? 1 : 0;
}

int GetDriveRowOfPath(void* list, const char* path)
{
    CDataRecoveryScanDriver* driver = CDataRecoveryScanDriver::Instance();
    // Without a driver the answer is -1, the same value the text-filling calls below return when
    // they cannot ask.
    return driver ? driver->GetDriveRowOfPath(static_cast<IListCtrl*>(list), path) : -1;
}

int GetScanRecordDisk(void* list, unsigned int row, const char* path)
{
    CDataRecoveryScanDriver* driver = CDataRecoveryScanDriver::Instance();
    // Without a driver the answer is kScanRecordDiskUnknown, so callers get the same value as for
    // a disk the driver cannot tell.
    return driver ? driver->GetScanRecordDisk(static_cast<IListCtrl*>(list), static_cast<int>(row), path)
                  : kScanRecordDiskUnknown;
}

int ChooseScanRecordDrive(void* list, int row)
{
    CDataRecoveryScanDriver* driver = CDataRecoveryScanDriver::Instance();
    // Unlike the other row calls, the row arrives as a signed int and is handed on unchanged; the
    // bool result becomes 1 or 0.
    return driver && driver->ChooseRecordDrive(static_cast<IListCtrl*>(list), row) ? 1 : 0;
}

int GetDriveNode(void* list, unsigned int row, char* text, int capacity)
{
    CDataRecoveryScanDriver* driver = CDataRecoveryScanDriver::Instance();
    // The driver fills text, which holds capacity bytes. Without a driver the buffer is left
    // untouched and -1 is returned; the two calls below behave the same way.
    return driver ? driver->GetDriveNode(static_cast<IListCtrl*>(list), static_cast<int>(row), text, capacity) : -1;
}

int GetDriveNodeName(void* list, unsigned int row, char* text, int capacity)
{
    CDataRecoveryScanDriver* driver = CDataRecoveryScanDriver::Instance();
    return driver ? driver->GetDriveNodeName(static_cast<IListCtrl*>(list), static_cast<int>(row), text, capacity) : -1;
}

int GetDriveIdentity(void* list, unsigned int row, char* text, int capacity)
{
    CDataRecoveryScanDriver* driver = CDataRecoveryScanDriver::Instance();
    return driver ? driver->GetDriveIdentity(static_cast<IListCtrl*>(list), static_cast<int>(row), text, capacity) : -1;
}

int IsDriveMediumThere(void* list, unsigned int row)
{
    CDataRecoveryScanDriver* driver = CDataRecoveryScanDriver::Instance();
    return driver && driver->IsDriveMediumThere(static_cast<IListCtrl*>(list), static_cast<int>(row)) ? 1 : 0;
}

int WasDriveListedUnanswered(void* list, unsigned int row)
{
    CDataRecoveryScanDriver* driver = CDataRecoveryScanDriver::Instance();
    return driver && driver->WasDriveListedUnanswered(static_cast<IListCtrl*>(list), static_cast<int>(row)) ? 1 : 0;
}

void NoteChosenDriveUnanswered()
{
    CDataRecoveryScanDriver* driver = CDataRecoveryScanDriver::Instance();
    // Marks the driver's current device as listed unanswered; nothing happens when no driver
    // exists.
    if (driver) NoteListedUnanswered(driver->GetCurrentDevice());
}

int IsDriveChosen()
{
    CDataRecoveryScanDriver* driver = CDataRecoveryScanDriver::Instance();
    // A drive counts as chosen exactly when the driver has a current device.
    return driver && driver->GetCurrentDevice() ? 1 : 0;
}

int IsDriveListingPending()
{
    CDataRecoveryScanDriver* driver = CDataRecoveryScanDriver::Instance();
    return driver && driver->IsDriveListingPending() ? 1 : 0;
}

int GetFoundPartitionFileSystem(void* rowData)
{
    CDataRecoveryScanDriver* driver = CDataRecoveryScanDriver::Instance();
    // rowData is passed through unchanged; without a driver the answer is -1.
    return driver ? driver->GetFoundPartitionFileSystem(rowData) : -1;
}

}  // namespace NORV
