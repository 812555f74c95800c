// The file-system registry, a process-wide singleton: maps type codes to
// create functions and keeps one file system per file-system root.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "FileSystem/IDRFileSystemMgr.h"

namespace NORV {

class CDRFileSystemMgr : public IDRFileSystemMgr, public CDRReference {
public:
    // The singleton, made once; no reference added.
    static CDRFileSystemMgr* Instance();

    void* GetInterface(const char* name) override;
    void RegisterFileSystem(unsigned long long type, FileSystemCreateFunc create) override;
    FileSystemCreateFunc GetFileSystemCreateFunc(unsigned long long type) override;
    IDRFileSystem* GetFileSystem(IDRUnknown* device, IDRFileInfo* root) override;
    void ForgetFileSystems(IDRUnknown* device) override;

private:
    CDRFileSystemMgr();
    // Registers the file systems built into the engine.
    void InitInstance();
    CDRRefPtr<IDRFileSystem> CreateFromRoot(IDRUnknown* device, IDRFileInfo& root, const std::string& custom);

    std::mutex m_funcLock;
    std::unordered_map<unsigned long long, FileSystemCreateFunc> m_funcs;
    // Kept file systems by device and root description (custom data and size).
    std::mutex m_keptLock;
    std::map<std::pair<IDRUnknown*, std::string>, CDRRefPtr<IDRFileSystem>> m_kept;
};

}  // namespace NORV
