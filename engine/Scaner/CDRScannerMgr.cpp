/*
 * Provides the one process-wide scanner manager, created on first use and never freed.
 * GetScannerMgr hands it out with a reference the caller must release.
 */
#include "Scaner/CDRScannerMgr.h"

#include <mutex>

#include "Common/CDRRefPtr.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

CDRScannerMgr& CDRScannerMgr::CreateInstance()
{
    // The once flag makes creation happen a single time, even when the first calls race on several
    // threads.
    static std::once_flag once;
    static CDRScannerMgr* instance = nullptr;
    // Never released: the manager lives until the process ends.
    std::call_once(once, [] { instance = new CDRScannerMgr(); });
    return *instance;
}

void* CDRScannerMgr::GetInterface(const char* name)
{
    IDRScannerMgr* self = this;
    return FindInterface(name, this, self, {{kIDRScannerMgrInterface, self}});
}

IDRScannerMgr* GetScannerMgr()
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRScannerMgr*>(nullptr), []() -> IDRScannerMgr* {
        IDRScannerMgr* manager = &CDRScannerMgr::CreateInstance();
        // The reference is counted on the shared instance, but releasing it never frees the
        // manager.
        return CDRRefPtr<IDRScannerMgr>::Share(manager).Detach();
    });
}

}  // namespace NORV
