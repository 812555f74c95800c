/*
 * Stores the one installed desktop-folder reader atomically; it is null until set, and a later set
 * replaces it.
 */
#include "ProductAdapter/DRDesktopFolderHook.h"

#include <atomic>

namespace NORV {

namespace {

std::atomic<DRDesktopFolderReader> g_reader{nullptr};

}  // namespace

void SetDesktopFolderReader(DRDesktopFolderReader reader)
{
    g_reader.store(reader);
}

DRDesktopFolderReader GetDesktopFolderReader()
{
    return g_reader.load();
}

}  // namespace NORV
