#include "Scaner/DRLostVolumeHooks.h"

#include <mutex>

namespace NORV {

namespace {

std::mutex g_hooksLock;
tagLostVolumeGroupHooks g_hooks;

}  // namespace

void SetLostVolumeGroupHooks(const tagLostVolumeGroupHooks& hooks)
{
    std::lock_guard<std::mutex> lock(g_hooksLock);
    g_hooks = hooks;
}

tagLostVolumeGroupHooks GetLostVolumeGroupHooks()
{
    std::lock_guard<std::mutex> lock(g_hooksLock);
    return g_hooks;
}

}  // namespace NORV
