#include "productadaptermac/DRSelectionTotalsHook.h"

#include <atomic>

#include "ProductAdapter/DRSelection.h"

namespace NORV {

namespace {

// The selection functions' totals unless a test puts others in.
std::atomic<DRSelectionTotals> g_totals{&GetFileSize};

}  // namespace

void SetSelectionTotals(DRSelectionTotals totals)
{
    g_totals.store(totals);
}

DRSelectionTotals GetSelectionTotals()
{
    return g_totals.load();
}

}  // namespace NORV
