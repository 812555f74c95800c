// The file-system registry: creates file systems by type code, and gives the
// file system of a file-system root record of a result tree.
#pragma once

#include "DataRecoveryCommon/IDRUnknown.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

class IDRFileInfo;

class IDRFileSystemMgr : public IDRUnknown {
public:
    // Registers (or replaces) the create function of a type code. Create
    // functions are given directly; no code is ever loaded by a path.
    virtual void RegisterFileSystem(unsigned long long type, FileSystemCreateFunc create) = 0;
    virtual FileSystemCreateFunc GetFileSystemCreateFunc(unsigned long long type) = 0;
    // The file system described by a root record's custom data, one
    // reference for the caller. One file system is kept per root and device
    // and handed out again until ForgetFileSystems; null for a bad record.
    // A kept file system must not be given the device's data manager
    // (InitRawFileTypeIndex): each would then keep the other alive.
    virtual IDRFileSystem* GetFileSystem(IDRUnknown* device, IDRFileInfo* root) = 0;
    // Drops the file systems kept for a device (its store is going away).
    virtual void ForgetFileSystems(IDRUnknown* device) = 0;

protected:
    ~IDRFileSystemMgr() override = default;
};

// The process-wide registry with a reference added (the caller releases it);
// null when it cannot be made.
extern "C" IDRFileSystemMgr* GetFileSystemMgr();
// A new file system of `type` with one reference; null for a null device
// (10021003 "Bad pointer"), an unknown type or a failed creation.
extern "C" IDRFileSystem* CreateFileSystem(unsigned long long type, IDRUnknown* device, IDRInformation* partition,
                                           unsigned long long startSector, unsigned long long endSector,
                                           unsigned long long bootSector, void* bootImage, int bootLength);

}  // namespace NORV
