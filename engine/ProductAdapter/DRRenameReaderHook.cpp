/*
 * Keeps the installed rename function in one atomic; GetRenameByContent returns null until
 * SetRenameByContent runs.
 */
#include "ProductAdapter/DRRenameReaderHook.h"

#include <atomic>

namespace NORV {

namespace {

std::atomic<DRRenameByContent> g_rename{nullptr};

}  // namespace

void SetRenameByContent(DRRenameByContent rename)
{
    g_rename.store(rename);
}

DRRenameByContent GetRenameByContent()
{
    return g_rename.load();
}

}  // namespace NORV
