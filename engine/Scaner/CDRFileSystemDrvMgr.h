// The driver registry, a process-wide singleton made and filled with the
// built-in drivers on first use.
#pragma once

#include <mutex>
#include <unordered_map>

#include "Common/CDRReference.h"
#include "Scaner/IDRFileSystemDrvMgr.h"

namespace NORV {

class CDRFileSystemDrvMgr : public IDRFileSystemDrvMgr, public CDRReference {
public:
    // The singleton, made once (std::call_once); no reference added.
    static CDRFileSystemDrvMgr* CreateInstance();
    ~CDRFileSystemDrvMgr() override;

    void* GetInterface(const char* name) override;
    int RegisterFileSystem(unsigned long long type, FileSystemDrvCreateFunc create,
                           FileSystemDrvTestFunc test) override;
    FileSystemDrvCreateFunc GetFileSystemDrvCreateFunc(int type) override;
    FileSystemDrvTestFunc GetFileSystemDrvTestFunc(int type) override;
    int GetAllRegisterFileSystems(unsigned long long* types, int capacity) override;

    // A copy of the registration of a type; false when there is none.
    bool GetFileSystemDrvFunc(unsigned long long type, FILE_SYSTEM_DRV_FUNC& out);
    // Adds a registration unless the type has one already (the first stays);
    // false then.
    bool RegisterFileSystemFunc(unsigned long long type, const FILE_SYSTEM_DRV_FUNC& func);
    // Registers the built-in drivers.
    void InitInstance();
    // Forgets every registration.
    void ExitInstance();

private:
    CDRFileSystemDrvMgr() = default;

    // Registrations may come after the first fill, on any thread.
    std::mutex m_lock;
    std::unordered_map<unsigned long long, FILE_SYSTEM_DRV_FUNC> m_funcs;
};

}  // namespace NORV
