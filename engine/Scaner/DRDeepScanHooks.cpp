#include "Scaner/DRDeepScanHooks.h"

#include <mutex>

namespace NORV {

namespace {

std::mutex g_hooksLock;
tagDeepScanHooks g_hooks;

}  // namespace

void SetDeepScanHooks(const tagDeepScanHooks& hooks)
{
    std::lock_guard<std::mutex> lock(g_hooksLock);
    g_hooks = hooks;
}

tagDeepScanHooks GetDeepScanHooks()
{
    std::lock_guard<std::mutex> lock(g_hooksLock);
    return g_hooks;
}

}  // namespace NORV
