// One disk, mounted volume or disk-image file as the engine sees it: its own
// description, the partitions its open found, the partitions the lost-partition
// search found, the file handle its sectors are read through, and objects that
// parsers attach to it.
#pragma once

#include "DataRecoveryCommon/IDRInformation.h"
#include "DataRecoveryCommon/IDRTaskCtrl.h"
#include "DataRecoveryCommon/IDRUnknown.h"
#include "Scaner/IDRFileHandle.h"
#include "devicemac/tagDevice_Information.h"

namespace NORV {

enum eOpenMode : int {
    kOpenWholeDisk = 0,  // named by its system name, "/dev/disk%d"
    kOpenVolume = 1,     // named by the path of a mounted volume
    kOpenImageFile = 2,  // a disk-image file, read with 512-byte sectors
};

// Asked between steps of a long operation with (caller, 0); false stops it.
typedef bool (*DRCancelCallback)(IDRUnknown* caller, int);
// Told on the search thread after each partition the lost-partition search
// records, with the number recorded so far in this run.
typedef bool (*ScanPartitionCallback)(IDRUnknown* device, void* userData, int foundCount);

class IDRDevice : public IDRUnknown {
public:
    // The device's own store; borrowed.
    virtual IDRInformation* GetDeviceInfo() = 0;
    // The 408-byte device record kept as the store's custom blob; false for a
    // null out or when no record of at most 408 bytes is stored.
    virtual bool GetDeviceInfoStruct(tagDevice_Information* out) = 0;
    virtual int GetPartitionCount() = 0;
    // Borrowed, valid while the device lives; null with 10021000 "Bad index".
    virtual IDRInformation* GetPartitionByIndex(int index) = 0;
    // Ends a search still running, empties the lost-partition list and starts
    // a new search. The task comes with one reference for the caller, who
    // releases it; the task holds the device until then.
    virtual IDRTaskCtrl* ScanPartition(ScanPartitionCallback callback, void* userData) = 0;
    // Readers on other threads than the search bracket their reading of the
    // lost-partition list with these two.
    virtual void LockScanPartition() = 0;
    virtual int GetScanPartitionCount() = 0;
    // Borrowed, valid while the device lives; null with 10021000 "Bad index".
    virtual IDRInformation* GetScanPartitionByIndex(int index) = 0;
    virtual void UnlockScanPartition() = 0;
    // One reference for the caller, or null.
    virtual IDRFileHandle* GetFileHandle() = 0;
    // Holds a first handle; later, moves a reconnected handle's descriptor
    // into the handle already held, so that its holders read the new one.
    virtual void SetFileHandle(IDRUnknown* handle) = 0;
    // The same store, or equal medium UUIDs (blob 17) and identifier texts (text 10).
    virtual bool IsSameDevice(IDRDevice* other) = 0;
    virtual bool IsDeviceOffLine() = 0;
    virtual void DeviceOffLine(bool offline) = 0;
    virtual bool SetDeviceId(long long id) = 0;
    // Attached objects are keyed by position (low 48 bits), type and group (8
    // bits each); APFS containers use type 5, group 1. One reference for the caller.
    virtual IDRUnknown* GetCustomParserNode(long long position, int type, int group) = 0;
    virtual void SetCustomParserNode(long long position, int type, int group, IDRUnknown* node) = 0;
    // The key at index, in the order keys were first set.
    virtual bool GetCustomParserNodeIndex(int index, long long& position, int& type, int& group) = 0;

protected:
    ~IDRDevice() override = default;
};

// A new device (count 1) for path; null with 10021003 "Bad pointer" for a null path.
extern "C" IDRDevice* CreateDevice(const char* path, int mode);
// Starts the device's open task (one reference for the caller); the task runs
// at once. owner and callback are not used.
extern "C" IDRTaskCtrl* OpenDevice(IDRDevice* device, IDRUnknown* owner, DRCancelCallback callback);

}  // namespace NORV
